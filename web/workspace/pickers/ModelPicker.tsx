// The model picker: a trigger showing the model in use (or what keeps one from being used) and a
// panel with a search and the models grouped by provider, driven by keys from the search box.
import { AlertTriangle, Check, ChevronDown, ChevronRight, Cpu, Image as ImageIcon } from 'lucide-react';
import { type KeyboardEvent as ReactKeyboardEvent, useId, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';

import type { EngineModel } from '../../records/bootstrap';
import { currentLanguage, t } from '../../shell/messages';
import { contextWindowLabel, groupModels, modelNaming } from './model-catalogue';
import { type ModelIssue, modelIssue, modelIssueText } from './model-issue';
import { type PanelRule, placePanelElement, useFloatingPanel, viewportBounds } from './use-floating-panel';
import './pickers.css';

export interface ModelPickerProps {
  models: readonly EngineModel[];
  value: string;
  onChange: (modelID: string) => void;
  disabled?: boolean;
  engineReady: boolean;
  engineError: string | null;
  owner: boolean;
  onSetup?: (issue: ModelIssue) => void;
  onManage?: () => void;
}

/** Opens above when less than 360 px is left below; up to 460 px tall; lined up with the trigger's left edge. */
const MODEL_PANEL: PanelRule = { margin: 16, tallest: 460, openAboveUnder: 360, align: 'left' };

type Row = { kind: 'group'; key: string; groupID: string } | { kind: 'model'; key: string; groupID: string; model: EngineModel };

function setupLabel(issue: ModelIssue, owner: boolean): string {
  if (issue === 'engine') return '连接诊断';
  if (!owner) return '查看模型';
  return issue === 'empty' ? '添加模型' : '管理模型';
}

export function ModelPicker(props: ModelPickerProps) {
  const { models, value, owner, disabled = false } = props;
  const trigger = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const search = useRef<HTMLInputElement>(null);
  const { open, show, hide } = useFloatingPanel(trigger, panel, disabled);
  const [query, setQuery] = useState('');
  const [activeKey, setActiveKey] = useState<string | null>(null);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const idPrefix = useId();
  const issue = modelIssue({ ready: props.engineReady, error: props.engineError }, models, value);
  const issueText = issue ? modelIssueText(issue, owner) : null;
  const current = models.find((model) => model.id === value);

  const groups = useMemo(() => groupModels(models, query), [models, query]);
  const searching = query.trim() !== '';
  const rows = useMemo<Row[]>(
    () =>
      groups.flatMap((group) => [
        { kind: 'group' as const, key: `@${group.id}`, groupID: group.id },
        ...(searching || expanded.has(group.id) ? group.models.map((model) => ({ kind: 'model' as const, key: model.id, groupID: group.id, model })) : []),
      ]),
    [groups, searching, expanded],
  );
  const activeRow = rows.find((row) => row.key === activeKey) ?? rows.find((row) => row.kind === 'model') ?? rows[0];

  const openPanel = () => {
    const home = current ?? models[0];
    setQuery('');
    setActiveKey(current?.id ?? null);
    setExpanded(new Set(home ? [modelNaming(home).providerID] : []));
    show();
  };
  useLayoutEffect(() => {
    const element = panel.current;
    const anchor = trigger.current;
    if (!open || !element || !anchor) return;
    placePanelElement(element, anchor, viewportBounds(false), MODEL_PANEL);
    (search.current ?? element).focus({ preventScroll: true });
  }, [open]);
  useLayoutEffect(() => {
    if (!open || !activeRow) return;
    const rowElements = panel.current?.querySelectorAll<HTMLElement>('[data-row-key]') ?? [];
    [...rowElements].find((element) => element.dataset.rowKey === activeRow.key)?.scrollIntoView?.({ block: 'nearest' });
  }, [open, activeRow]);

  const choose = (modelID: string) => {
    props.onChange(modelID);
    hide(true);
  };
  const toggleGroup = (groupID: string) =>
    setExpanded((currentSet) => {
      const next = new Set(currentSet);
      if (!next.delete(groupID)) next.add(groupID);
      return next;
    });

  const onPanelKey = (event: ReactKeyboardEvent) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      hide(true);
      return;
    }
    if (event.target !== search.current || !activeRow) return;
    const index = rows.indexOf(activeRow);
    const step = (by: number) => setActiveKey(rows[(index + by + rows.length) % rows.length]!.key);
    const handled: Record<string, () => void> = {
      ArrowDown: () => step(1),
      ArrowUp: () => step(-1),
      Enter: () => (activeRow.kind === 'model' ? choose(activeRow.model.id) : toggleGroup(activeRow.groupID)),
    };
    if (!searching) {
      handled.ArrowLeft = () => {
        if (activeRow.kind === 'model') setActiveKey(`@${activeRow.groupID}`);
        else if (expanded.has(activeRow.groupID)) toggleGroup(activeRow.groupID);
      };
      handled.ArrowRight = () => {
        if (activeRow.kind !== 'group') return;
        if (!expanded.has(activeRow.groupID)) toggleGroup(activeRow.groupID);
        else {
          const first = rows[index + 1];
          if (first?.kind === 'model') setActiveKey(first.key);
        }
      };
    }
    const action = handled[event.key];
    if (action) {
      event.preventDefault();
      action();
    }
  };

  const allExpanded = groups.length > 0 && groups.every((group) => expanded.has(group.id));
  const triggerText = current ? current.name : issue === 'engine' ? t('模型服务尚未就绪') : models.length > 0 ? t('选择模型') : owner ? t('添加模型') : t('暂无可选模型');
  const triggerTitle = issueText ? `${t(issueText.title)}\n${t(issueText.description)}` : current ? `${current.name}\n${current.id}` : t('选择模型');
  const numberFormat = new Intl.NumberFormat(currentLanguage());

  return (
    <>
      <button
        ref={trigger}
        type="button"
        className={`composer-select model-picker-trigger${issue ? ' needs-setup' : ''}`}
        aria-label={issueText ? t('执行模型：{{status}}', { status: t(issueText.title) }) : t('执行模型')}
        aria-haspopup="tree"
        aria-expanded={open}
        title={triggerTitle}
        disabled={disabled}
        onClick={() => (open ? hide(false) : openPanel())}
        onKeyDown={(event) => {
          if (event.nativeEvent.isComposing || event.keyCode === 229) return;
          if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && !open) {
            event.preventDefault();
            openPanel();
          }
        }}
      >
        {issue ? <AlertTriangle size={13} aria-hidden /> : <Cpu size={13} aria-hidden />}
        <span>{triggerText}</span>
        <ChevronDown size={12} aria-hidden />
      </button>
      {open
        ? createPortal(
            <div ref={panel} className="model-picker-panel" onKeyDown={onPanelKey}>
              {issue && issueText ? (
                <div className="model-picker-notice" role="status">
                  <strong>{t(issueText.title)}</strong>
                  <p>{t(issueText.description)}</p>
                  {props.onSetup ? (
                    <button className="text-button"
                      type="button"
                      onClick={() => {
                        hide(false);
                        props.onSetup?.(issue);
                      }}
                    >
                      {t(setupLabel(issue, owner))}
                    </button>
                  ) : null}
                </div>
              ) : null}
              {models.length > 0 ? (
                <>
                  <input
                    ref={search}
                    className="model-picker-search"
                    role="combobox"
                    aria-label={t('搜索模型')}
                    aria-expanded="true"
                    aria-controls={`${idPrefix}-tree`}
                    aria-activedescendant={activeRow ? `${idPrefix}-${activeRow.key}` : undefined}
                    placeholder={t('搜索模型、厂商或账号…')}
                    value={query}
                    onChange={(event) => {
                      setQuery(event.target.value);
                      setActiveKey(null);
                    }}
                  />
                  <div className="model-picker-toolbar">
                    <span>{t('按服务商和账号分组')}</span>
                    <button className="text-button"
                      type="button"
                      disabled={groups.length === 0 || searching}
                      onClick={() => {
                        setExpanded(allExpanded ? new Set() : new Set(groups.map((group) => group.id)));
                        setActiveKey(groups[0] ? `@${groups[0].id}` : null);
                      }}
                    >
                      {allExpanded ? t('收起全部') : t('展开全部')}
                    </button>
                  </div>
                  <div id={`${idPrefix}-tree`} className="model-picker-list" role="tree" aria-label={t('执行模型')}>
                    {rows.length === 0 ? <p className="model-picker-empty">{t('没有匹配的模型')}</p> : null}
                    {rows.map((row) => {
                      const active = row.key === activeRow?.key;
                      if (row.kind === 'group') {
                        const group = groups.find((candidate) => candidate.id === row.groupID)!;
                        const open = searching || expanded.has(group.id);
                        return (
                          <div
                            key={row.key}
                            id={`${idPrefix}-${row.key}`}
                            data-row-key={row.key}
                            role="treeitem"
                            aria-level={1}
                            aria-expanded={open}
                            aria-selected={false}
                            className={`model-picker-group${active ? ' active' : ''}`}
                            onClick={() => !searching && toggleGroup(group.id)}
                          >
                            {open ? <ChevronDown size={12} aria-hidden /> : <ChevronRight size={12} aria-hidden />}
                            <strong>{group.name || t('其他模型')}</strong>
                            {group.account ? <small>{group.account}</small> : null}
                            {group.models.some((model) => model.id === value) ? <Check size={12} aria-label={t('当前选择')} /> : null}
                            <span aria-label={t('{{count}} 个模型', { count: group.models.length })}>{group.models.length}</span>
                          </div>
                        );
                      }
                      const window = contextWindowLabel(row.model.contextWindow);
                      return (
                        <div
                          key={row.key}
                          id={`${idPrefix}-${row.key}`}
                          data-row-key={row.key}
                          data-model-id={row.model.id}
                          role="treeitem"
                          aria-level={2}
                          aria-selected={row.model.id === value}
                          title={row.model.id}
                          className={`model-picker-option${active ? ' active' : ''}`}
                          onPointerMove={() => setActiveKey(row.key)}
                          onClick={() => choose(row.model.id)}
                        >
                          <span>{modelNaming(row.model).modelName}</span>
                          {window ? (
                            <span className="model-picker-badge" title={t('上下文：{{count}} Token', { count: numberFormat.format(row.model.contextWindow!) })}>
                              {window}
                            </span>
                          ) : null}
                          {row.model.supportsImages === true ? (
                            <span className="model-picker-badge" title={t('支持图片输入')}>
                              <ImageIcon size={10} aria-hidden /> {t('图片')}
                            </span>
                          ) : null}
                          {row.model.id === value ? <Check size={12} aria-hidden /> : null}
                        </div>
                      );
                    })}
                  </div>
                </>
              ) : null}
              {owner && props.onManage ? (
                <button
                  type="button"
                  className="model-picker-manage"
                  onClick={() => {
                    hide(false);
                    props.onManage?.();
                  }}
                >
                  {t('管理连接')}
                </button>
              ) : null}
            </div>,
            document.body,
          )
        : null}
    </>
  );
}
