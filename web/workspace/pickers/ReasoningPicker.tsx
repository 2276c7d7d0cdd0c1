// The reasoning level for a model: the model's own levels, "automatic" first, and a stored level
// the model no longer offers shown as unavailable so that it is never sent unnoticed.
import { Check, ChevronDown } from 'lucide-react';
import { type KeyboardEvent as ReactKeyboardEvent, useId, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';

import type { EngineModel } from '../../records/bootstrap';
import { t } from '../../shell/messages';
import { isUsableLevel, modelReasoningLevels, reasoningLevelLabel } from './reasoning-levels';
import { type PanelRule, placePanelElement, useFloatingPanel, viewportBounds } from './use-floating-panel';
import './pickers.css';

export interface ReasoningPickerProps {
  model: Pick<EngineModel, 'reasoningEfforts'> | null | undefined;
  value: string | null;
  onChange: (level: string | null) => void;
  disabled?: boolean;
}

interface ReasoningOption {
  value: string | null;
  label: string;
  disabled: boolean;
}

/** The list: automatic, then an unavailable stored level, then the model's levels. */
export function reasoningOptions(model: ReasoningPickerProps['model'], value: string | null): { options: ReasoningOption[]; invalid: boolean } {
  const levels = modelReasoningLevels(model);
  const invalid = !isUsableLevel(model, value);
  const options: ReasoningOption[] = [{ value: null, label: reasoningLevelLabel(null), disabled: false }];
  if (invalid && value !== null && !levels.includes(value)) {
    options.push({ value, label: t('不可用：{{value}}', { value: reasoningLevelLabel(value) }), disabled: true });
  }
  for (const level of levels) options.push({ value: level, label: reasoningLevelLabel(level), disabled: !isUsableLevel(model, level) });
  return { options, invalid };
}

/** Opens above only when its content does not fit below; as tall as the room allows, up to 360 px; lined up with the trigger's right edge. */
const REASONING_PANEL: PanelRule = { margin: 14, tallest: 360, openAboveUnder: 360, align: 'right' };

const HELP = '自动使用模型与运行时的默认思考策略；不会切换模型。手动等级越高，通常耗时和用量越多。此设置只影响后续发送的消息。';

export function ReasoningPicker({ model, value, onChange, disabled = false }: ReasoningPickerProps) {
  const trigger = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const { options, invalid } = reasoningOptions(model, value);
  const hasLevels = options.length > 1;
  const { open, show, hide } = useFloatingPanel(trigger, panel, disabled || !hasLevels, true);
  const [active, setActive] = useState<number>(0);
  const idPrefix = useId();
  const enabled = options.flatMap((option, index) => (option.disabled ? [] : [index]));

  useLayoutEffect(() => {
    const element = panel.current;
    const anchor = trigger.current;
    if (!open || !element || !anchor) return;
    // The content's height with the panel's borders chooses the side only; the height is capped by the room.
    const content = element.scrollHeight + element.offsetHeight - element.clientHeight;
    placePanelElement(element, anchor, viewportBounds(true), { ...REASONING_PANEL, openAboveUnder: Math.min(REASONING_PANEL.tallest, content) });
    element.focus({ preventScroll: true });
  }, [open]);
  useLayoutEffect(() => {
    if (open) panel.current?.querySelector<HTMLElement>(`[data-index="${active}"]`)?.scrollIntoView?.({ block: 'nearest' });
  }, [open, active]);

  if (!hasLevels && !invalid) return null;

  const openAt = (index: number) => {
    setActive(index);
    show();
  };
  const current = invalid ? 0 : Math.max(0, options.findIndex((option) => option.value === value));
  const choose = (index: number) => {
    const option = options[index];
    if (!option || option.disabled) return;
    onChange(option.value);
    hide(true);
  };
  const move = (by: number) => {
    const position = enabled.indexOf(active);
    setActive(enabled[(position + by + enabled.length) % enabled.length] ?? 0);
  };
  const onTriggerKey = (event: ReactKeyboardEvent) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    const keys: Record<string, () => void> = {
      Enter: () => openAt(current),
      ' ': () => openAt(current),
      ArrowDown: () => openAt(current),
      ArrowUp: () => openAt(current),
      Home: () => openAt(enabled[0] ?? 0),
      End: () => openAt(enabled.at(-1) ?? 0),
    };
    const action = keys[event.key];
    if (action) {
      event.preventDefault();
      action();
    }
  };
  const onPanelKey = (event: ReactKeyboardEvent) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    const keys: Record<string, () => void> = {
      Tab: () => hide(true),
      Escape: () => hide(true),
      ArrowDown: () => move(1),
      ArrowUp: () => move(-1),
      Home: () => setActive(enabled[0] ?? 0),
      End: () => setActive(enabled.at(-1) ?? 0),
      Enter: () => choose(active),
      ' ': () => choose(active),
    };
    const action = keys[event.key];
    if (action) {
      event.preventDefault();
      action();
    }
  };
  const shown = invalid ? t('不可用：{{value}}', { value: reasoningLevelLabel(value) }) : value === null ? t('自动') : reasoningLevelLabel(value);

  return (
    <>
      <button
        ref={trigger}
        type="button"
        className={`composer-select reasoning-picker${invalid ? ' needs-setup' : ''}`}
        aria-label={`${t('思考等级')}：${invalid ? shown : reasoningLevelLabel(value)}`}
        aria-haspopup="listbox"
        aria-expanded={open}
        title={t(HELP)}
        disabled={disabled}
        onClick={() => (open ? hide(false) : openAt(current))}
        onKeyDown={onTriggerKey}
      >
        <span>{shown}</span>
        <ChevronDown size={12} aria-hidden />
      </button>
      {open
        ? createPortal(
            <div
              ref={panel}
              className="reasoning-picker-panel"
              role="listbox"
              aria-label={t('思考等级')}
              tabIndex={-1}
              aria-activedescendant={`${idPrefix}-${active}`}
              onKeyDown={onPanelKey}
            >
              {options.map((option, index) => (
                <div
                  key={`${option.value ?? ''}:${index}`}
                  id={`${idPrefix}-${index}`}
                  data-index={index}
                  role="option"
                  aria-selected={!invalid && option.value === value}
                  aria-disabled={option.disabled || undefined}
                  className={`reasoning-picker-option${index === active ? ' active' : ''}`}
                  onPointerMove={() => !option.disabled && setActive(index)}
                  onClick={() => choose(index)}
                >
                  <span>{option.label}</span>
                  {!invalid && option.value === value ? <Check size={12} aria-hidden /> : null}
                </div>
              ))}
            </div>,
            document.body,
          )
        : null}
    </>
  );
}
