// The message box under the transcript: the draft of the selected conversation (or of the new
// one), its counters, chips and hints, the send button and the stop button.
import { LoaderCircle, Send, Square, X } from 'lucide-react';
import { type FormEvent, type ReactNode, type RefObject, useCallback, useLayoutEffect, useMemo, useRef } from 'react';

import { currentLanguage, t } from '../../shell/messages';
import type { Node } from '../../records/network';
import { APPLY_FAILURE_TEXTS } from '../drafts/draft-edits';
import { menuAria, menusOpen } from '../mentions/menu-aria';
// The menus' rules, and those of the composer's surface, quotes and the find bar beside them.
import '../mentions/menus.css';
import { insertionRefusal } from '../mentions/insert-check';
import type { SlashAction } from '../mentions/slash-commands';
import { useComposerMenus } from '../mentions/use-composer-menus';
import { QuoteCard } from '../messages/QuoteCard';
import { ComposerTools } from './ComposerTools';
import { isSendKey } from './send-key';
import { useTextareaHeight } from './use-textarea-height';
import { playEntrance } from '../../shell/view-transition';
import type { ConversationSubject } from '../requests/conversation-access';
import { type StopControl, type StopPhase, stopButtonLabel, stopButtonTitle } from '../requests/stop-control';
import { attachmentsReady } from '../drafts/attachment-descriptor';
import { type DraftPatch, draftLength, signatureMarksLocalTaskMessage } from '../drafts/draft-edits';
import type { AttachmentEntry, ContextReference, ConversationDraft, DraftRouting } from '../drafts/draft-model';
import { useWorkspaceMounts } from '../mounts/mounts';
import {
  composerHint,
  composerPlaceholder,
  sendButtonDisabled,
  sendButtonShown,
  sendKeyHint,
  usageLine,
} from './composer-rules';
import { FileName, visibleName } from '../../shell/file-name';
import { lazyView } from '../../shell/lazy-view';
import type { NoticeSetter } from '../requests/use-perform';

// Drawn only while a menu is open, so their module loads with the first one (or the idle prefetch).
const ComposerMenus = lazyView(() => import('../mentions/ComposerMenus').then((module) => module.ComposerMenus), 'none');

export interface ComposerProps {
  draft: ConversationDraft;
  subject: ConversationSubject | undefined;
  selected: boolean;
  canWrite: boolean;
  rejected: boolean;
  busy: boolean;
  stopControl: StopControl | null;
  stopPhase: StopPhase | null;
  sendMode: 'enter' | 'ctrl-enter';
  /** Changes with every selection of a conversation (the completion menus close). */
  selection: number;
  /** Changes with each text put into the draft from outside the text box (the device and file menu closes). */
  mentionReset?: number;
  /** The send stops for a model first; the button's title says so. */
  modelGuideRequired?: (draft: ConversationDraft) => boolean;
  /** The model, reasoning and routing choices beside the send button. */
  choices?: (draft: ConversationDraft) => ReactNode;
  /** The routing target's chip among the composer's chips. */
  targetChip?: (draft: ConversationDraft) => ReactNode;
  /** The note under the composer on the model a message runs with. */
  modelNote?: (draft: ConversationDraft) => ReactNode;
  saveFailed: boolean;
  textareaRef: RefObject<HTMLTextAreaElement | null>;
  onEdit: (patch: DraftPatch) => void;
  /** The attachment picker's changes of the draft's attachments, each building on the last. */
  onChangeFiles?: (update: (files: AttachmentEntry[]) => AttachmentEntry[]) => void;
  onSubmit: (event?: FormEvent) => void;
  onStop: () => void;
  onRemoveReference: (reference: ContextReference) => void;
  completion: ComposerCompletion;
}

/** What the completion menus need from the workspace. */
export interface ComposerCompletion {
  scopeKey: string;
  owner: boolean;
  peers: readonly Node[];
  localNodeID: string | undefined;
  /** The live connection to the local service is up. */
  connected: boolean;
  /** The conversation's registered project, for the file mention. */
  project: { id: string; name: string } | null;
  workbenchAvailable: boolean;
  addReference: (reference: ContextReference, text?: string) => boolean;
  runSlashAction: (action: SlashAction) => void;
  setNotice: NoticeSetter;
}

// The action icons as constant elements: React skips an element it has already drawn, so a
// keystroke, which redraws the composer, leaves the icons be.
const SENDING_ICON = <LoaderCircle className="spin" size={15} aria-hidden />;
const SEND_ICON = <Send size={15} aria-hidden />;
const STOPPING_ICON = <LoaderCircle className="spin" size={14} aria-hidden />;
const STOP_ICON = <Square size={12} fill="currentColor" aria-hidden />;

function mentionScopes(devices: boolean, files: boolean): 'both' | 'devices' | 'files' | null {
  if (devices && files) return 'both';
  return devices ? 'devices' : files ? 'files' : null;
}

function hasTargetDevice(routing: DraftRouting): boolean {
  return routing.kind === 'node' || (routing.kind === 'workflow' && routing.target.mode !== 'automatic');
}

function referenceName(reference: ContextReference): string {
  return reference.kind === 'file' ? reference.path : reference.name;
}

function ReferenceChip({ reference, disabled, remove }: { reference: ContextReference; disabled: boolean; remove: () => void }) {
  const title =
    reference.kind === 'file'
      ? `${visibleName(reference.projectName)} / ${visibleName(reference.path)}`
      : `${reference.category}${reference.description ? ` · ${reference.description}` : ''}`;
  const slash = reference.kind === 'file' ? reference.path.lastIndexOf('/') : -1;
  return (
    <span className={`composer-context-chip is-${reference.kind}`} title={title}>
      <small>{reference.kind === 'file' ? <FileName name={reference.path.slice(0, slash + 1)} /> : reference.kind === 'skill' ? 'Skill' : t('记忆')}</small>
      <strong>{reference.kind === 'file' ? <FileName name={reference.path.slice(slash + 1)} /> : reference.name}</strong>
      <button type="button" aria-label={t('移除引用 {{name}}', { name: visibleName(referenceName(reference)) })} disabled={disabled} onClick={remove}>
        <X size={12} aria-hidden />
      </button>
    </span>
  );
}

// The composer's own padding: the boxes that lay out its parts, not the parts. A press anywhere
// else (a control, the text box, a quote's text that the reader may want to select) is its own.
const COMPOSER_PADDING = '.conversation-composer, .attachment-picker, .composer-surface, .composer-chips, .composer-toolbar, .composer-choices, .composer-input-usage';

export function Composer(props: ComposerProps) {
  const { draft, subject, selected, canWrite, busy, stopControl, stopPhase, textareaRef } = props;
  const length = draftLength(draft, selected);
  const usage = usageLine(length);
  const textBlank = draft.text.trim() === '';
  const signedLocal = signatureMarksLocalTaskMessage(draft);
  const hint = composerHint({ subject, canWrite, stopPhase, signedAsLocalTaskMessage: signedLocal });
  const keyHint = sendKeyHint(props.sendMode, 'Ctrl + Enter');
  const keyHintText = t(keyHint.text, keyHint.values);
  const caution = !textBlank && hint?.kind === 'caution';
  const attachmentsCount = !subject || Boolean(subject.workflow);
  const disabledSend = sendButtonDisabled({
    busy,
    stopPhase,
    textBlank,
    overLimit: length.overLimit,
    attachmentsPending: attachmentsCount && !attachmentsReady(draft.files),
    canWrite,
    remoteControlPending: Boolean(subject?.remote?.controlPending),
    stopShown: stopControl !== null,
  });
  const language = currentLanguage();
  // Built once per language rather than on every keystroke.
  const number = useMemo(() => new Intl.NumberFormat(language), [language]);

  useTextareaHeight(textareaRef, draft.text, subject?.key);

  const completion = props.completion;
  const menus = useComposerMenus({
    textareaRef,
    selection: props.selection,
    mentionReset: props.mentionReset ?? 0,
    text: draft.text,
    routing: draft.routing,
    scopeKey: completion.scopeKey,
    busy,
    rights: {
      devices: !selected && completion.owner,
      files: completion.owner && completion.project !== null && canWrite,
      knowledge: completion.owner && canWrite,
      slash: canWrite,
    },
    peers: completion.peers,
    localNodeID: completion.localNodeID,
    project: completion.project,
    workbenchAvailable: completion.workbenchAvailable,
    canClearTarget: !selected && hasTargetDevice(draft.routing),
    setText: (text) => {
      const refused = insertionRefusal(draft, text, selected);
      if (refused) {
        completion.setNotice(APPLY_FAILURE_TEXTS['too-long'], refused);
        return false;
      }
      props.onEdit({ text });
      return true;
    },
    addReference: completion.addReference,
    setRouting: (routing) => props.onEdit({ routing }),
    runSlashAction: completion.runSlashAction,
  });
  const composing = useRef(false);
  const onKeyDown = (event: React.KeyboardEvent<HTMLTextAreaElement>) => {
    if (menus.open && menus.onKeyDown(event)) return;
    if (!isSendKey(event.nativeEvent, props.sendMode, { composing: composing.current, menuOpen: menus.open, disabled: disabledSend })) return;
    event.preventDefault();
    event.currentTarget.form?.requestSubmit();
  };
  const aria = menuAria(menus);
  // The toolbar's toggle stays one function, so the memoised toolbar is not redrawn per keystroke.
  const toggleToolbarRef = useRef(menus.toggleToolbar);
  toggleToolbarRef.current = menus.toggleToolbar;
  const toggleToolbar = useCallback((kind: 'mention' | 'knowledge') => toggleToolbarRef.current(kind), []);

  // When the stop control of the same conversation shows or hides, the now visible action's icon
  // settles in, so the switch under the pointer is noticed.
  const actionsRef = useRef<HTMLDivElement>(null);
  const stopShown = stopControl !== null;
  const shownAction = useRef({ key: subject?.key, stop: stopShown });
  useLayoutEffect(() => {
    const before = shownAction.current;
    const now = { key: subject?.key, stop: stopShown };
    shownAction.current = now;
    if (before.key !== now.key || before.stop === now.stop) return undefined;
    const icon = actionsRef.current?.querySelector(now.stop ? '.stop-message svg' : '.send-message:not(.stop-message) svg') ?? null;
    const animation = playEntrance(icon, [{ opacity: 0.4, transform: 'scale(0.76)' }, { opacity: 1, transform: 'none' }], {
      id: 'composer-action-switch',
      duration: 160,
    });
    return () => animation?.cancel();
  }, [subject?.key, stopShown]);

  const stopBusy = stopPhase === 'waiting' || stopPhase === 'confirming';
  // The choices read only the draft's routing, model, level and signature, so typing leaves them be.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const choiceDraft = useMemo(() => draft, [draft.routing, draft.model, draft.reasoningEffort, draft.requestSignature]);
  const targetChip = useMemo(() => props.targetChip?.(choiceDraft) ?? null, [props.targetChip, choiceDraft]);
  const choices = useMemo(() => props.choices?.(choiceDraft), [props.choices, choiceDraft]);
  const modelNote = useMemo(() => props.modelNote?.(choiceDraft), [props.modelNote, choiceDraft]);
  const guideRequired = useMemo(() => props.modelGuideRequired?.(choiceDraft) ?? false, [props.modelGuideRequired, choiceDraft]);
  const { AttachmentPicker } = useWorkspaceMounts();
  const surface = (attachButton: ReactNode) => (
    <div className="composer-surface">
      {menusOpen(menus) && <ComposerMenus menus={menus} projectName={completion.project?.name ?? ''} switchable={!selected && completion.owner && completion.project !== null && canWrite} connected={completion.connected} />}
      {draft.quote ? (
        <QuoteCard
          quote={draft.quote}
          disabled={busy || !canWrite}
          remove={() => {
            props.onEdit({ quote: null });
            textareaRef.current?.focus();
          }}
        />
      ) : null}
      {(draft.references?.length ?? 0) > 0 || targetChip ? (
        <div className="composer-chips">
          {targetChip}
          {(draft.references ?? []).map((reference) => (
            <ReferenceChip key={reference.id} reference={reference} disabled={busy || !canWrite} remove={() => props.onRemoveReference(reference)} />
          ))}
        </div>
      ) : null}
      <textarea
        ref={textareaRef}
        rows={1}
        aria-label={t('会话消息')}
        maxLength={length.limit}
        disabled={!canWrite || busy}
        aria-describedby={canWrite ? 'conversation-input-usage conversation-composer-hint' : undefined}
        aria-invalid={length.overLimit || undefined}
        placeholder={t(composerPlaceholder({ subject, selected, canWrite, rejected: props.rejected }))}
        aria-controls={aria.controls}
        aria-activedescendant={aria.activeDescendant}
        value={draft.text}
        onChange={(event) => {
          props.onEdit({ text: event.target.value });
          if (!composing.current) menus.recognise();
        }}
        onSelect={() => {
          if (!composing.current) menus.recognise();
        }}
        onCompositionStart={() => {
          composing.current = true;
        }}
        onCompositionEnd={() => {
          composing.current = false;
          menus.recognise();
        }}
        onKeyDown={onKeyDown}
      />
      {canWrite ? (
        <div id="conversation-input-usage" className={`composer-input-usage ${usage.tone}`}>
          <span className="composer-input-warning" role="status" aria-live="polite">
            {usage.warning ? t(usage.warning) : ''}
          </span>
          <span className="composer-input-count">
            {t('{{used}} / {{limit}} 字符', { used: number.format(length.length), limit: number.format(length.limit) })}
          </span>
        </div>
      ) : null}
      <div className="composer-toolbar" ref={actionsRef}>
        {attachButton}
        <div className={`composer-choices${selected ? ' continuing' : ''}`}>
          {completion.owner ? (
            <ComposerTools
              menu={menus.menu?.kind ?? null}
              mention={mentionScopes(!selected, completion.project !== null && canWrite)}
              knowledge={canWrite}
              hasTarget={hasTargetDevice(draft.routing)}
              disabled={busy || !canWrite}
              toggle={toggleToolbar}
            />
          ) : null}
          {choices}
        </div>
        {sendButtonShown({ stopShown: stopControl !== null, textBlank }) ? (
          <button
            type="submit"
            className={`send-message${stopControl ? ' alongside-stop' : ''}`}
            aria-label={t('发送消息')}
            title={guideRequired ? t('先完善模型设置，已输入的内容会保留。') : keyHintText}
            disabled={disabledSend}
          >
            {busy ? SENDING_ICON : SEND_ICON}
            <span>{t('发送')}</span>
          </button>
        ) : null}
        {stopControl ? (
          <button
            type="button"
            className="send-message stop-message"
            title={t(stopButtonTitle(stopPhase))}
            disabled={busy || stopBusy}
            aria-busy={stopBusy || undefined}
            onClick={props.onStop}
          >
            {stopBusy ? STOPPING_ICON : STOP_ICON}
            <span>{t(stopButtonLabel(stopPhase))}</span>
          </button>
        ) : null}
      </div>
    </div>
  );
  return (
    <div className="composer-area">
      <form
        className={`conversation-composer${canWrite ? '' : ' read-only'}`}
        onMouseDown={(event) => {
          // A press on the composer's own padding (around the count line, the gaps around the
          // chips) puts the caret into the text box, so that what is typed next lands there.
          const textarea = textareaRef.current;
          if (event.button !== 0 || !textarea || textarea.disabled || !(event.target instanceof Element)) return;
          if (!event.target.matches(COMPOSER_PADDING)) return;
          event.preventDefault();
          textarea.focus();
        }}
        onSubmit={(event) => {
          event.preventDefault();
          props.onSubmit(event);
        }}
      >
        {AttachmentPicker ? (
          <AttachmentPicker
            key={subject?.key ?? 'new'}
            files={draft.files}
            composer
            disabled={busy || !canWrite}
            unavailableReason={subject && !subject.workflow ? t('此旧版会话不支持消息附件，请新建会话后添加。') : undefined}
            onChange={(update) => props.onChangeFiles?.(update)}
            renderComposerBody={surface}
          />
        ) : (
          surface(null)
        )}
      </form>
      {props.saveFailed ? (
        <p className="file-error" role="alert">
          {t('草稿暂时无法保存，请保留此窗口。')}
        </p>
      ) : null}
      <div className="composer-footer">
        <div
          id="conversation-composer-hint"
          className={`composer-hint${caution ? ' caution' : ''}`}
          title={subject?.workflow ? t('新要求会排队接续；模型的问题请在问题卡片中直接回答。') : undefined}
        >
          {hint ? t(hint.text) : keyHintText}
        </div>
        {modelNote}
      </div>
    </div>
  );
}
