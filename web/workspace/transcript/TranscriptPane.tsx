// The chat area above the composer: the scrolling transcript of the selected conversation with
// its receipt, messages, requests, run button and execution record, and the button that returns
// to the newest message. It decides when the transcript follows new content.
import { ArrowDown } from 'lucide-react';
import { type RefObject, useLayoutEffect, useMemo, useRef } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { NodeQueueEntry } from '../../records/network';
import { t, translateServiceText } from '../../shell/messages';
import { playEntrance } from '../../shell/view-transition';
import { useLanguage } from '../../shell/use-language';
import type { ConversationItem } from '../records/conversation-items';
import { messageSource } from '../records/conversation-origin';
import { conversationItemStateText } from '../records/conversation-status';
import { searchHits } from '../search/search-hits';
import { searchIndex } from '../search/search-segments';
import { SearchResultBar } from '../search/SearchResultBar';
import { BlankConversation, type BlankConversationProps } from './BlankConversation';
import type { CaptureKnowledge } from '../messages/capture-source';
import { ExecutionRequests } from '../messages/ExecutionRequests';
import { LocalConversationMessages } from './LocalConversationMessages';
import { RunButton } from '../messages/RunButton';
import { SupportBlock } from './SupportBlock';
import { TaskReceipt } from './TaskReceipt';
import type { ActiveSearchMatch } from '../search/search-match';
import { useSearchMatchScroll } from './use-search-match-scroll';
import { useTaskActivities } from './use-task-activities';
import { useTranscriptFollow } from './use-transcript-follow';
import type { RecoveryView } from '../workflow/WorkflowRecovery';
import { WorkflowRounds } from './WorkflowRounds';
import './transcript.css';

export interface TranscriptPaneProps {
  data: Bootstrap;
  item: ConversationItem | undefined;
  selectedKey: string | null;
  view: string;
  busy: boolean;
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
  canWrite: boolean;
  rejected: boolean;
  /** The event stream is connected and the last load did not fail. */
  connected: boolean;
  nodeName: (id: string) => string;
  queueEntry?: NodeQueueEntry;
  queueConfirmed: boolean;
  /** Counts the messages the user sent from the composer. */
  sent: number;
  focusComposer: () => void;
  onCaptureKnowledge?: CaptureKnowledge;
  openDiagnostics?: (nodeID: string) => void;
  /** Opens the diagnostics (of a device), the model settings or this device's queue. */
  navigateDiagnostics?: (view: RecoveryView, nodeID?: string) => void;
  /** The stop with confirmation of the selected conversation. */
  stopControl?: { confirming: boolean; stop: () => void };
  searchMatch?: ActiveSearchMatch | null;
  clearSearchMatch?: () => void;
  /** Moves the active hit to another hit of the same query. */
  selectSearchMatch?: (id: string) => void;
  findBarOpen?: boolean;
  /** The start page shown without a selected conversation. */
  blank: BlankConversationProps;
}

const noSearch = () => undefined;

/** The streamed state of a workflow's step tasks, as one text that changes only when they do. */
function executionSignature(item: ConversationItem | undefined, tasks: Bootstrap['tasks']): string {
  const workflow = item?.workflow;
  if (!workflow) return '';
  return tasks
    .filter((task) => task.collaboration?.workflowID === workflow.id)
    .map((task) => `${task.id}:${task.version}:${task.messages.map((message) => message.streamVersion ?? message.text.length).join(',')}`)
    .join('|');
}

/** The tasks whose streamed messages the conversation shows: its local task, or its workflow's step tasks. */
function streamedTaskIDs(item: ConversationItem | undefined, tasks: Bootstrap['tasks']): string[] {
  if (item?.localTask) return [item.localTask.id];
  const workflow = item?.workflow;
  return workflow ? tasks.filter((task) => task.collaboration?.workflowID === workflow.id).map((task) => task.id) : [];
}

/** Moving from one conversation to another fades the new one in; a newer move cancels it. */
function useSwitchAnimation(transcript: RefObject<HTMLElement | null>, key: string | null): void {
  const last = useRef(key);
  useLayoutEffect(() => {
    const previous = last.current;
    last.current = key;
    if (previous === null || key === null || previous === key) return undefined;
    const content = transcript.current?.firstElementChild;
    if (!content?.classList.contains('transcript-content')) return undefined;
    const animation = playEntrance(content, [{ opacity: 0.45 }, { opacity: 1 }], { id: 'conversation-switch', duration: 180 });
    return () => animation?.cancel();
  }, [transcript, key]);
}

export function TranscriptPane(props: TranscriptPaneProps) {
  const { data, item, selectedKey, view, busy, perform, canWrite, connected, nodeName, searchMatch = null } = props;
  const locale = useLanguage();
  const transcript = useRef<HTMLElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const workflow = item?.workflow;
  const signature = executionSignature(item, data.tasks);
  const searchActive = searchMatch !== null;
  // One object while it holds the same values, so the earlier rounds' views are not drawn again.
  const workflowReuse = useMemo(() => ({ disabled: busy || !canWrite }), [busy, canWrite]);
  const streamedTasks = useMemo(() => streamedTaskIDs(item, data.tasks), [item, data.tasks]);
  const emptyWorkflow = Boolean(workflow && signature === '' && (workflow.rounds?.length ?? 0) === 0 && workflow.messages.length === 0);
  const follow = useTranscriptFollow({
    transcript,
    content,
    placeKey: `${view}\n${selectedKey ?? ''}`,
    contentKey: [
      item?.localTask?.messages,
      item?.localTask?.state,
      signature,
      workflow?.version,
      workflow?.roundRequestID,
      workflow?.messages.length,
      item?.brainTask?.executionSummary,
      item?.remote?.executionSummary,
    ],
    fromTop: !item || emptyWorkflow,
    blank: !item,
    workflow: Boolean(workflow),
    searchActive,
    clearSearchMatch: props.clearSearchMatch ?? noSearch,
    sent: props.sent,
    streamedTasks,
  });
  useSearchMatchScroll({ transcript, match: searchMatch, findBarOpen: props.findBarOpen ?? false, followLatest: follow.followLatest, setShowReturn: follow.setShowReturn });
  useSwitchAnimation(transcript, view === 'chat' ? selectedKey : null);
  const task = item?.localTask;
  const activities = useTaskActivities(task?.id, task?.version);
  const searchQuery = searchActive ? searchMatch.query : '';
  const barMatches = useMemo(
    () => (item && searchQuery !== '' ? (searchHits(searchIndex([item]), searchQuery).get(item.key) ?? []) : []),
    [item, searchQuery],
  );
  const showBar = searchMatch !== null && !props.findBarOpen && props.selectSearchMatch !== undefined;
  // Its buttons go with the bar; the reader's place is the transcript it was showing the hits in.
  const closeSearchBar = () => {
    (props.clearSearchMatch ?? noSearch)();
    transcript.current?.focus({ preventScroll: true });
  };
  const peerReachable = (nodeID: string) =>
    (data.network.paired ?? []).some((node) => node.id === nodeID && node.online && node.channelReady);

  return (
    <div className="transcript-pane">
      {showBar ? (
        <SearchResultBar
          query={searchQuery}
          matches={barMatches}
          activeID={searchMatch.id}
          select={props.selectSearchMatch!}
          close={closeSearchBar}
        />
      ) : null}
      <section
        id="conversation-transcript"
        ref={transcript}
        role="region"
        aria-label={t('会话消息')}
        tabIndex={0}
        className={`conversation-body${item ? '' : ' blank'}`}
      >
        <div ref={content} className="transcript-content">
          {/* Screen readers hear the conversation's state changes, not every streamed chunk. */}
          <p className="visually-hidden" role="status" data-testid="conversation-status">
            {item ? conversationItemStateText(item) : ''}
          </p>
          {!item ? (
            <BlankConversation awaitingCreatedConversation={selectedKey !== null} {...props.blank} />
          ) : workflow ? (
            <WorkflowRounds
              key={workflow.id}
              value={workflow}
              data={data}
              busy={busy}
              perform={perform}
              nodeName={nodeName}
              navigateDiagnostics={props.navigateDiagnostics}
              stopControl={props.stopControl}
              reuse={workflowReuse}
              searchMatch={searchMatch}
              searchRevision={searchMatch?.revision}
              searchQuery={searchQuery}
              connected={connected}
              canEdit={canWrite}
              onCaptureKnowledge={data.user.owner ? props.onCaptureKnowledge : undefined}
            />
          ) : (
            <>
              <TaskReceipt
                item={item}
                connected={connected}
                peerReachable={peerReachable}
                queueEntry={props.queueEntry}
                queueConfirmed={props.queueConfirmed}
                openDiagnostics={props.openDiagnostics}
              />
              {/* Each conversation's messages are drawn anew: nothing drawn for another one stays. */}
              <LocalConversationMessages
                key={item.key}
                item={item}
                source={messageSource(item, data, nodeName)}
                locale={locale}
                searchQuery={searchQuery}
                reuseDisabled={busy || !canWrite}
                nodeName={nodeName}
                connected={connected}
                localNodeID={data.network.local?.id}
                projects={data.projects}
                onCaptureKnowledge={data.user.owner ? props.onCaptureKnowledge : undefined}
              />
              {task?.error ? <p className="error">{translateServiceText(task.error)}</p> : null}
              <ExecutionRequests local={task} remote={task ? undefined : item.remote} data={data} busy={busy} perform={perform} canWrite={canWrite} />
              <RunButton
                task={task}
                user={data.user}
                rejected={props.rejected}
                queueEntry={props.queueEntry}
                busy={busy}
                engineReady={data.engine.ready}
                perform={perform}
                focusComposer={props.focusComposer}
              />
              <SupportBlock item={item} nodeName={nodeName} projects={data.projects} activities={activities} />
            </>
          )}
        </div>
      </section>
      {item && follow.showReturn ? (
        <button type="button" className="return-to-latest" aria-controls="conversation-transcript" onClick={follow.returnToLatest}>
          <ArrowDown size={14} aria-hidden="true" />
          {t('回到最新消息')}
        </button>
      ) : null}
    </div>
  );
}
