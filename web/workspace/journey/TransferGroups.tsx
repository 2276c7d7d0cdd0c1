// The file transfers of a journey, one card per route, peer and direction. A group that needs
// attention opens by itself; what the user opened or closed stays so, and rows once shown stay.
import { AlertCircle, ArrowDownToLine, ArrowUpFromLine, Check, ChevronRight, Dot } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { formatFileSize } from '../../records/file-size';
import { t } from '../../shell/messages';
import type { Journey } from './journey';
import { stageStateText } from './stage-texts';
import type { FileRoute, FileTransfer, TransferGroup } from './transfers';
import { FileName } from '../../shell/file-name';

export interface TransferGroupsProps {
  files: readonly FileTransfer[];
  journey: Journey;
  nodeName: (id: string) => string;
  routeName?: (route: FileRoute) => string | undefined;
}

const GROUP_PAGE = 8;
const FILE_FIRST = 8;
const FILE_MORE = 12;

const troubled = (group: TransferGroup) => group.state === 'failed' || group.state === 'unknown';

/** Keys shown once stay shown for the life of the component. */
function useSticky(keys: readonly string[]): Set<string> {
  const shown = useRef(new Set<string>());
  for (const key of keys) shown.current.add(key);
  return shown.current;
}

export function TransferGroups({ files, journey, nodeName, routeName }: TransferGroupsProps) {
  const [limit, setLimit] = useState(GROUP_PAGE);
  const keys = new Set(files.map((file) => file.key));
  const groups = journey.groups.filter((group) => group.transferKeys.some((key) => keys.has(key)));
  const shown = useSticky([...groups.slice(0, limit), ...groups.filter(troubled)].map((group) => group.key));
  if (groups.length === 0) return null;
  return (
    <div className="journey-transfer-groups">
      {groups
        .filter((group) => shown.has(group.key))
        .map((group) => (
          <TransferGroupCard
            key={group.key}
            group={group}
            files={files.filter((file) => group.transferKeys.includes(file.key))}
            nodeName={nodeName}
            owner={routeName?.(group.route)}
          />
        ))}
      {groups.some((group) => !shown.has(group.key)) ? (
        <button type="button" className="activity-show-more" onClick={() => setLimit((count) => count + GROUP_PAGE)}>
          {t('显示更多路径')}
        </button>
      ) : null}
    </div>
  );
}

function fileNote(file: FileTransfer, unavailable: boolean): string {
  if (unavailable) return t('状态待更新');
  if (file.state === 'failed') return t('传输失败');
  if (file.state === 'waiting') return t('等待传输');
  if (file.state === 'complete') return t('已完成');
  return file.direction === 'send' ? t('发送中') : t('接收中');
}

function groupStateText(group: TransferGroup): string {
  if (group.state === 'unknown') return t('状态待更新');
  if (group.state === 'failed') return t('传输失败');
  if (group.state === 'active') return group.direction === 'send' ? t('发送中') : t('接收中');
  if (group.state === 'waiting') return t('等待传输');
  return stageStateText(group.state);
}

/** Where the files go or come from. */
function directionText(sending: boolean, peer: string | null): string {
  if (sending) return t('向 {{node}} 发送', { node: peer ?? t('目标待确认') });
  return t('从 {{node}} 接收', { node: peer ?? t('来源待确认') });
}

export interface TransferGroupCardProps {
  group: TransferGroup;
  files: readonly FileTransfer[];
  nodeName: (id: string) => string;
  owner?: string;
}

export function TransferGroupCard({ group, files, nodeName, owner }: TransferGroupCardProps) {
  const needsAttention = troubled(group) || files.some((file) => !file.fresh || file.state === 'failed');
  const [choice, setChoice] = useState<boolean | null>(null);
  const [attentionOpened, setAttentionOpened] = useState(false);
  const [reveal, setReveal] = useState(false);
  const [more, setMore] = useState(0);
  const hadAttention = useRef(needsAttention);
  useEffect(() => {
    // Gaining attention opens the card even over the user's earlier choice; losing it changes nothing.
    if (needsAttention && !hadAttention.current) {
      setChoice(null);
      setAttentionOpened(true);
    }
    hadAttention.current = needsAttention;
  }, [needsAttention]);
  const open = choice ?? (group.fileCount === 1 || needsAttention || attentionOpened);
  const problem = (file: FileTransfer) => !file.fresh || file.state === 'failed';
  const shown = useSticky(
    open ? [...files.slice(0, FILE_FIRST + more), ...files.filter(problem).slice(0, FILE_FIRST + more)].map((file) => file.key) : [],
  );
  const groupUnknown = group.state === 'unknown';
  const peer = group.peerNodeID ? nodeName(group.peerNodeID) : null;
  const sending = group.direction === 'send';
  return (
    <section className="transfer-group" data-state={group.state} data-open={open}>
      <button
        type="button"
        className="transfer-group-summary"
        aria-expanded={open}
        onClick={() => {
          setChoice(!open);
          if (!open) setReveal(true);
        }}
      >
        {sending ? <ArrowUpFromLine size={13} aria-hidden="true" /> : <ArrowDownToLine size={13} aria-hidden="true" />}
        <span className="transfer-group-title">
          {directionText(sending, peer)}
          {' · '}
          {t('{{count}} 个文件', { count: group.fileCount })}
          {owner ? ` · ${owner}` : ''}
        </span>
        <span className="transfer-group-state">{groupStateText(group)}</span>
        <ChevronRight size={13} aria-hidden="true" className="activity-chevron" />
      </button>
      {open ? (
        <ul className="transfer-group-files" aria-label={t('文件传输')} data-reveal={reveal}>
          {files
            .filter((file) => shown.has(file.key))
            .map((file) => {
              const unavailable = !file.fresh || groupUnknown;
              const state = unavailable ? 'unavailable' : file.state;
              const noted = unavailable || file.state === 'failed' || file.state === 'waiting';
              const moving = !unavailable && (file.state === 'sending' || file.state === 'receiving') && file.total > 0;
              return (
                <li key={file.key} className="activity-file" data-state={state}>
                  <span className="activity-file-mark">
                    {state === 'complete' ? <Check size={12} aria-hidden="true" /> : state === 'unavailable' || state === 'failed' ? <AlertCircle size={12} aria-hidden="true" /> : <Dot size={12} aria-hidden="true" />}
                  </span>
                  <FileName name={file.name} className="activity-file-name" />
                  {noted ? <span className="activity-file-note">{fileNote(file, unavailable)}</span> : null}
                  <span className="activity-file-size">{`${formatFileSize(file.bytes)} / ${formatFileSize(file.total)}`}</span>
                  {moving ? (
                    <span className="activity-file-meter" aria-hidden="true">
                      <span style={{ transform: `scaleX(${file.bytes / file.total})` }} />
                    </span>
                  ) : null}
                </li>
              );
            })}
          {files.some((file) => !shown.has(file.key)) ? (
            <li>
              <button type="button" className="activity-show-more" onClick={() => setMore((count) => count + FILE_MORE)}>
                {t('显示更多传输')}
              </button>
            </li>
          ) : null}
        </ul>
      ) : null}
    </section>
  );
}
