// The quick-access palette (Ctrl+K): a searchable list of the workspace's actions, drafts and
// conversations. It exists only while open; choosing or closing happens once, after the focus has
// gone back to where the user was.
import { Command, FilePen, MessageSquare, X } from 'lucide-react';
import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import './palette.css';

import { t } from '../../shell/messages';
import { announceMenuOpen } from '../../shell/widgets';
import { type PaletteEntry, isAdmittedEntry, paletteEntryKey, paletteResults } from './palette-results';

export interface QuickAccessPaletteProps {
  commands: readonly PaletteEntry[];
  owner: boolean;
  onClose: () => void;
}

function EntryIcon({ entry }: { entry: PaletteEntry }) {
  if (entry.kind === 'draft') return <FilePen size={15} aria-hidden />;
  if (entry.kind === 'conversation') return <MessageSquare size={15} aria-hidden />;
  return <Command size={15} aria-hidden data-action={entry.id} />;
}

export function QuickAccessPalette({ commands, owner, onClose }: QuickAccessPaletteProps) {
  const dialogRef = useRef<HTMLDialogElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const remembered = useRef<HTMLElement | null>(null);
  const finished = useRef(false);
  const [query, setQuery] = useState('');
  const [activeKey, setActiveKey] = useState<string | null>(null);
  const headingID = useId();
  const hintID = useId();
  const listID = useId();
  const results = useMemo(() => paletteResults(commands, query, owner), [commands, query, owner]);
  const enabled = results.filter((entry) => !entry.disabled);
  const active = enabled.find((entry) => paletteEntryKey(entry) === activeKey) ?? enabled[0];
  const latest = useRef({ onClose, owner });
  latest.current = { onClose, owner };

  const finish = (entry?: PaletteEntry) => {
    if (entry?.disabled || finished.current) return;
    finished.current = true;
    const dialog = dialogRef.current;
    if (dialog?.open) dialog.close();
    const back = remembered.current;
    if (back?.isConnected) back.focus({ preventScroll: true });
    latest.current.onClose();
    if (entry && isAdmittedEntry(entry, latest.current.owner)) entry.run();
  };
  const finishRef = useRef(finish);
  finishRef.current = finish;

  useLayoutEffect(() => {
    const focused = document.activeElement;
    remembered.current = focused instanceof HTMLElement ? focused : null;
    announceMenuOpen();
    const dialog = dialogRef.current;
    if (dialog && !dialog.open) dialog.showModal();
    inputRef.current?.focus();
    return () => {
      if (finished.current) return;
      // Removed while open: give the focus back if it was inside the palette or nowhere.
      const inside = dialog?.contains(document.activeElement) || document.activeElement === document.body;
      if (dialog?.open) dialog.close();
      if (inside && remembered.current?.isConnected) remembered.current.focus({ preventScroll: true });
    };
  }, []);

  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return undefined;
    let composing = false;
    const onStart = () => {
      composing = true;
    };
    const onEnd = () => {
      composing = false;
    };
    const onCancel = (event: Event) => {
      event.preventDefault();
      if (!composing) finishRef.current();
    };
    dialog.addEventListener('compositionstart', onStart);
    dialog.addEventListener('compositionend', onEnd);
    dialog.addEventListener('cancel', onCancel);
    return () => {
      dialog.removeEventListener('compositionstart', onStart);
      dialog.removeEventListener('compositionend', onEnd);
      dialog.removeEventListener('cancel', onCancel);
    };
  }, []);

  const activeDomID = active ? `${listID}-${enabled.indexOf(active)}` : undefined;
  useEffect(() => {
    if (!activeDomID) return;
    const option = document.getElementById(activeDomID);
    option?.scrollIntoView?.({ block: 'nearest' });
  }, [activeDomID]);

  const move = (step: number) => {
    if (enabled.length === 0) return;
    const index = active ? enabled.indexOf(active) : -1;
    const next = enabled[(index + step + enabled.length) % enabled.length]!;
    setActiveKey(paletteEntryKey(next));
  };

  const onKeyDown = (event: React.KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229 || event.defaultPrevented) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      move(event.key === 'ArrowDown' ? 1 : -1);
    } else if (event.key === 'Enter') {
      if (event.repeat) return;
      event.preventDefault();
      if (active) finish(active);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      finish();
    }
  };

  return createPortal(
    <dialog
      ref={dialogRef}
      className="workspace-command-palette"
      aria-labelledby={headingID}
      aria-describedby={hintID}
      onClick={(event) => {
        const box = dialogRef.current?.getBoundingClientRect();
        if (event.target !== dialogRef.current || !box) return;
        const outside = event.clientX < box.left || event.clientX > box.right || event.clientY < box.top || event.clientY > box.bottom;
        if (outside) finish();
      }}
    >
      <div className="command-palette-heading">
        <h2 id={headingID}>{t('快速访问')}</h2>
        <button type="button" className="icon-button" aria-label={t('关闭')} onClick={() => finish()}>
          <X size={16} aria-hidden />
        </button>
      </div>
      <div className="command-palette-search">
        <input
          ref={inputRef}
          role="combobox"
          aria-expanded
          aria-controls={listID}
          aria-activedescendant={activeDomID}
          aria-label={t('搜索操作、会话或草稿')}
          placeholder={t('搜索操作、会话或草稿…')}
          maxLength={200}
          autoComplete="off"
          spellCheck={false}
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setActiveKey(null);
          }}
          onKeyDown={onKeyDown}
        />
      </div>
      <div ref={listRef} id={listID} className="command-palette-results" role="listbox" aria-label={t('快速访问结果')}>
        {results.length === 0 ? <p className="command-palette-empty">{t('没有匹配的操作或会话')}</p> : null}
        {results.map((entry) => {
          const key = paletteEntryKey(entry);
          const isActive = entry === active;
          return (
            <button
              key={key}
              id={entry.disabled ? undefined : `${listID}-${enabled.indexOf(entry)}`}
              type="button"
              role="option"
              tabIndex={-1}
              aria-selected={isActive}
              aria-disabled={entry.disabled || undefined}
              className={`command-palette-option${isActive ? ' active' : ''}`}
              onPointerEnter={() => {
                if (!entry.disabled) setActiveKey(key);
              }}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => finish(entry)}
            >
              <span className="command-palette-icon">
                <EntryIcon entry={entry} />
              </span>
              <span className="command-palette-copy">
                <strong>{entry.label}</strong>
                {entry.detail ? <small>{entry.detail}</small> : null}
              </span>
              {entry.kind === 'draft' ? <span className="command-palette-badge">{t('草稿')}</span> : null}
              {entry.shortcut ? <kbd>{entry.shortcut}</kbd> : null}
            </button>
          );
        })}
      </div>
      <div className="command-palette-footer">
        <span role="status">{t('{{count}} 项结果', { count: results.length })}</span>
        <span id={hintID}>{t('↑ ↓ 选择 · Enter 打开 · Esc 关闭')}</span>
      </div>
    </dialog>,
    document.body,
  );
}
