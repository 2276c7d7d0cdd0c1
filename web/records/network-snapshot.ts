// The collaboration network as it enters the page. Devices describe themselves, and any nearby
// device, paired or not, can send any shape: the fields every view relies on are checked here once,
// so no view meets a device whose id is no text, whose icon is an object or whose hardware report
// has no GPU list. A record that is already sound keeps its identity.
import type { HardwareReport, Node, NodeWorker, NetworkSnapshot } from './network';

type Fields = Record<string, unknown>;

const isFields = (value: unknown): value is Fields => typeof value === 'object' && value !== null && !Array.isArray(value);
const isText = (value: unknown): value is string => typeof value === 'string';
const listOf = <T>(value: unknown, read: (each: unknown) => T | null): T[] | null => {
  if (!Array.isArray(value)) return null;
  const entries = value.map(read);
  return entries.every((each, index) => each === value[index]) ? (value as T[]) : entries.filter((each): each is T => each !== null);
};

const namedEntry = (value: unknown): { id: string; name: string } | null =>
  isFields(value) && isText(value.id) && isText(value.name) ? (value as { id: string; name: string }) : null;

const gpuEntry = (value: unknown): HardwareReport['gpus'][number] | null =>
  isFields(value) && isText(value.name) && (value.memoryBytes === null || typeof value.memoryBytes === 'number')
    ? (value as HardwareReport['gpus'][number])
    : null;

function readHardware(value: unknown): HardwareReport | undefined {
  if (!isFields(value)) return undefined;
  const gpus = listOf(value.gpus, gpuEntry) ?? [];
  return gpus === value.gpus ? (value as unknown as HardwareReport) : ({ ...value, gpus } as unknown as HardwareReport);
}

function readWorker(value: unknown): NodeWorker | undefined {
  if (!isFields(value)) return undefined;
  const projects = listOf(value.projects, namedEntry) ?? [];
  const hardware = readHardware(value.hardware);
  const load = isFields(value.load) ? value.load : undefined;
  if (projects === value.projects && hardware === value.hardware && load === value.load) return value as unknown as NodeWorker;
  return { ...value, projects, hardware, load } as unknown as NodeWorker;
}

const FLAGS = ['online', 'channelReady', 'trusted'] as const;

/** A device record with the fields the views read made sound, or null when it has no id. */
export function readNode(value: unknown): Node | null {
  if (!isFields(value) || !isText(value.id) || value.id === '') return null;
  const fixes: Fields = {};
  if (!isText(value.name)) fixes.name = '';
  if (value.icon !== undefined && !isText(value.icon)) fixes.icon = undefined;
  if (value.remark !== undefined && value.remark !== null && !isText(value.remark)) fixes.remark = null;
  for (const flag of FLAGS) if (typeof value[flag] !== 'boolean') fixes[flag] = false;
  for (const flag of ['local', 'verified'] as const) if (value[flag] !== undefined && typeof value[flag] !== 'boolean') fixes[flag] = false;
  for (const list of ['addresses', 'capabilities'] as const)
    if (value[list] !== undefined) {
      const texts = listOf(value[list], (each) => (isText(each) ? each : null));
      if (texts === null || texts !== value[list]) fixes[list] = texts ?? [];
    }
  if (value.brains !== undefined) {
    const brains = listOf(value.brains, namedEntry);
    if (brains === null || brains !== value.brains) fixes.brains = brains ?? [];
  }
  if (value.worker !== undefined) {
    const worker = readWorker(value.worker);
    if (worker !== value.worker) fixes.worker = worker;
  }
  if (value.nodeQueue !== undefined && !isFields(value.nodeQueue)) fixes.nodeQueue = undefined;
  return Object.keys(fixes).length === 0 ? (value as unknown as Node) : ({ ...value, ...fixes } as unknown as Node);
}

/** The network part of a snapshot as the views may read it; what is not a list becomes an empty one. */
export function readNetworkSnapshot(value: unknown): NetworkSnapshot {
  const network: Fields = isFields(value) ? value : {};
  const fixes: Fields = {};
  if (network.local !== undefined && network.local !== null) {
    const local = readNode(network.local);
    if (local !== network.local) fixes.local = local;
  }
  for (const list of ['nearby', 'paired'] as const) {
    if (list === 'paired' && network.paired === undefined) continue;
    const nodes = listOf(network[list], readNode);
    if (nodes === null || nodes !== network[list]) fixes[list] = nodes ?? [];
  }
  for (const list of ['pairings', 'brains', 'remoteTasks', 'brainTasks'] as const) {
    if (list === 'pairings' && network.pairings === undefined) continue;
    const records = listOf(network[list], (each) => (isFields(each) ? each : null));
    if (records === null || records !== network[list]) fixes[list] = records ?? [];
  }
  return Object.keys(fixes).length === 0 && network === value ? (network as unknown as NetworkSnapshot) : ({ ...network, ...fixes } as unknown as NetworkSnapshot);
}
