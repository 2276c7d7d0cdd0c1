// The header's heading: in the conversation view the conversation's place, title and state with
// its origin and model below; in a settings view the view's icon and title.
import { Activity, LibraryBig, ListChecks, MessageSquare, MonitorCog, Trash2, type LucideIcon } from 'lucide-react';
import type { RefObject } from 'react';

import { t } from '../../shell/messages';
import { InlineTitleEditor } from './InlineTitleEditor';
import { useWorkspaceMounts } from '../mounts/mounts';
import type { ConversationOriginKind } from '../records/conversation-origin';
import type { SettingsView } from '../view/workspace-view';

const VIEW_ICONS: Readonly<Record<SettingsView, LucideIcon>> = {
  knowledge: LibraryBig,
  trash: Trash2,
  attention: ListChecks,
  diagnostics: Activity,
  models: MonitorCog,
  execution: MonitorCog,
  network: MonitorCog,
};

/** What the heading shows of the selected conversation. */
export interface HeadingConversation {
  /** The working directory, when the conversation has a known one. */
  directory: { name: string; label: string } | null;
  renaming: string | null;
  startRename: () => void;
  commitRename: (text: string) => void;
  cancelRename: () => void;
  state: { text: string; failed: boolean; openTopology: (() => void) | null };
  origin: { kind: ConversationOriginKind; text: string; source: string; icon: string | undefined };
  /** The model the local task or the workflow names. */
  model: { id: string; name: string } | null;
}

export interface HeaderHeadingProps {
  headingRef: RefObject<HTMLHeadingElement | null>;
  title: string;
  /** The settings view shown, or null in the conversation view. */
  settingsView: SettingsView | null;
  conversation: HeadingConversation | null;
}

function OriginChip({ origin }: { origin: HeadingConversation['origin'] }) {
  const { NodeAvatar } = useWorkspaceMounts();
  const label = origin.source ? `${origin.text} · ${origin.source}` : origin.text;
  return (
    <span className={`origin-chip ${origin.kind}`} title={origin.source || undefined}>
      {origin.kind === 'delegated' && NodeAvatar ? <NodeAvatar icon={origin.icon} name={origin.source} small /> : <MessageSquare size={12} aria-hidden />}
      <span>{label}</span>
    </span>
  );
}

function ConversationHeading({ title, conversation }: { title: string; conversation: HeadingConversation }) {
  const { directory, state, model } = conversation;
  const stateClass = `conversation-state${state.failed ? ' failed' : ''}`;
  return (
    <>
      <span className="title-row">
        <span className="identity-mark" aria-hidden />
        <span className={`title-path${directory ? ' has-directory' : ''}`}>
          {directory ? (
            <>
              <span className="directory-name" title={directory.label}>
                {directory.name}
              </span>
              <span className="directory-separator" aria-hidden>
                /
              </span>
            </>
          ) : null}
          {conversation.renaming !== null ? (
            <InlineTitleEditor initialTitle={conversation.renaming} commit={conversation.commitRename} cancel={conversation.cancelRename} />
          ) : (
            <button type="button" className="title-button" title={`${title} · ${t('点击原地重命名')}`} onClick={conversation.startRename}>
              {title}
            </button>
          )}
        </span>
        {state.openTopology ? (
          <button type="button" className={stateClass} title={`${state.text} · ${t('查看多设备拓扑与轨迹')}`} onClick={state.openTopology}>
            {state.text}
          </button>
        ) : (
          <small className={stateClass}>{state.text}</small>
        )}
      </span>
      <span className="context-row">
        <OriginChip origin={conversation.origin} />
        {model ? (
          <span className="model-chip" title={`${t('模型')} · ${model.id}`}>
            {model.name}
          </span>
        ) : null}
      </span>
    </>
  );
}

export function HeaderHeading({ headingRef, title, settingsView, conversation }: HeaderHeadingProps) {
  const Icon = settingsView ? VIEW_ICONS[settingsView] : null;
  return (
    <h1 ref={headingRef} tabIndex={-1} className="header-heading">
      {conversation ? (
        <ConversationHeading title={title} conversation={conversation} />
      ) : (
        <span className="title-row">
          {Icon ? <Icon size={16} aria-hidden /> : null}
          <span className="heading-title">{title}</span>
        </span>
      )}
    </h1>
  );
}
