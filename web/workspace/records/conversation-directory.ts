// The working directory a conversation runs in, which groups the history and names the
// conversation's place in the header.
import type { Bootstrap } from '../../records/bootstrap';
import { t } from '../../shell/messages';
import type { Node } from '../../records/network';
import type { ConversationItem } from './conversation-items';
import { ownValue } from '../../shell/own-key';

export interface ConversationDirectory {
  key: string;
  /** A folder's path, or a text in the language current when it was worked out. */
  label: string;
}

export const UNSPECIFIED_DIRECTORY_KEY = 'unspecified';
const MISSING_DIRECTORY = '工作目录已不可用';
const REMOTE_DEVICE = '远端设备';
const UNSPECIFIED_LABEL = '未指定工作目录';

const ALIAS_LIMIT = 64;
const CONTROL = /[\u0000-\u001f\u007f]/;
const ALIASABLE_KEY = /^(local:|local-project:|remote:)[^\u0000-\u001f\u007f]/;

export function isValidDirectoryAlias(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '' && value.length <= ALIAS_LIMIT && !CONTROL.test(value);
}

export function mayCarryAlias(key: string): boolean {
  return key.length <= 4_096 && ALIASABLE_KEY.test(key);
}

function projectIDOf(item: ConversationItem): string | null {
  const workflow = item.workflow;
  if (workflow?.projectID) return workflow.projectID;
  if (item.localTask?.projectID) return item.localTask.projectID;
  if (item.remote?.direction === 'incoming' && item.remote.localProjectID) return item.remote.localProjectID;
  if (workflow) {
    for (const step of [workflow.planner, ...workflow.steps]) {
      const found = step.attempts.find((attempt) => attempt.localConfig?.projectID);
      if (found?.localConfig?.projectID) return found.localConfig.projectID;
    }
  }
  return null;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

export function conversationDirectory(item: ConversationItem, data: Pick<Bootstrap, 'projects' | 'network'>): ConversationDirectory {
  const projectID = projectIDOf(item);
  if (projectID) {
    const project = data.projects.find((candidate) => candidate.id === projectID);
    const directory = text(project?.directory);
    if (!project || directory === '') return { key: `local-project:${projectID}`, label: t(MISSING_DIRECTORY) };
    return { key: `local:${directory.replaceAll('\\', '/').replace(/\/$/, '').toLowerCase()}`, label: directory };
  }
  const lastAttempt = item.attempts.at(-1);
  const outgoing = item.remote?.direction === 'outgoing' ? item.remote : lastAttempt?.direction === 'outgoing' ? lastAttempt : undefined;
  const requested = outgoing?.requestedProjectID || outgoing?.localProjectID || item.brainTask?.requestedProjectID;
  if (outgoing && requested) {
    const network = data.network;
    const nodes = [network.local, ...(network.paired ?? []), ...(network.nearby ?? [])].filter((node): node is Node => Boolean(node));
    const target = nodes.find((node) => node.id === outgoing.targetNodeID);
    const project = target?.worker?.projects.find((candidate) => candidate.id === requested);
    return {
      key: `remote:${outgoing.targetNodeID}:${requested}`,
      label: `${target?.name || t(REMOTE_DEVICE)} / ${project?.name || t(MISSING_DIRECTORY)}`,
    };
  }
  return { key: UNSPECIFIED_DIRECTORY_KEY, label: t(UNSPECIFIED_LABEL) };
}

/**
 * The name a directory goes by: its alias, else for a folder here the last non-empty segment of its
 * path (so "C:\P\X\" is "X"), else the label.
 */
export function directoryDisplayName(directory: ConversationDirectory, aliases: Readonly<Record<string, unknown>>): string {
  const alias = ownValue(aliases, directory.key);
  if (isValidDirectoryAlias(alias)) return alias;
  if (directory.key.startsWith('local:')) {
    const segments = directory.label.split(/[/\\]/).filter((segment) => segment !== '');
    return segments.at(-1) ?? directory.label;
  }
  return directory.label;
}
