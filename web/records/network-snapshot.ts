// The collaboration network as it enters the page. Devices describe themselves, and any nearby
// device, paired or not, can send any shape: the fields every view relies on are checked here once,
// so no view meets a device or a Brain's worker whose id is no text, whose icon is an object or
// whose hardware report has no GPU list. A record that is already sound keeps its identity.
import type { Brain, BrainWorker, HardwareReport, Node, NodeWorker, NetworkSnapshot } from './network';

type Fields = Record<string, unknown>;

const isFields = (value: unknown): value is Fields => typeof value === 'object' && value !== null && !Array.isArray(value);
const isText = (value: unknown): value is string => typeof value === 'string';
const isNumber = (value: unknown): value is number => typeof value === 'number';
const listOf = <T>(value: unknown, read: (each: unknown) => T | null): T[] | null => {
  if (!Array.isArray(value)) return null;
  const entries = value.map(read);
  return entries.every((each, index) => each === value[index]) ? (value as T[]) : entries.filter((each): each is T => each !== null);
};
/** The record itself when nothing needed mending, else a copy with the mended fields. */
const mended = <T>(value: Fields, fixes: Fields): T => (Object.keys(fixes).length === 0 ? value : { ...value, ...fixes }) as unknown as T;

const namedEntry = (value: unknown): { id: string; name: string } | null =>
  isFields(value) && isText(value.id) && isText(value.name) ? (value as { id: string; name: string }) : null;

const gpuEntry = (value: unknown): HardwareReport['gpus'][number] | null =>
  isFields(value) && isText(value.name) && (value.memoryBytes === null || typeof value.memoryBytes === 'number')
    ? (value as HardwareReport['gpus'][number])
    : null;

// The hardware report's drawn fields by type; one of another type is left out, as if not reported.
const HARDWARE_TEXTS = ['cpuModel', 'platform', 'release', 'architecture', 'collectedAt'] as const;
const HARDWARE_NUMBERS = ['logicalCores', 'physicalCores', 'memoryBytes', 'diskBytes'] as const;

function readHardware(value: unknown): HardwareReport | undefined {
  if (!isFields(value)) return undefined;
  const fixes: Fields = {};
  const gpus = listOf(value.gpus, gpuEntry) ?? [];
  if (gpus !== value.gpus) fixes.gpus = gpus;
  for (const name of HARDWARE_TEXTS) if (value[name] !== undefined && !isText(value[name])) fixes[name] = undefined;
  for (const name of HARDWARE_NUMBERS) if (value[name] !== undefined && value[name] !== null && !isNumber(value[name])) fixes[name] = undefined;
  return mended(value, fixes);
}

/** A load report counts only with its slot counts as numbers; the views add and compare them. */
const readLoad = (value: unknown): Fields | undefined =>
  isFields(value) && isNumber(value.availableSlots) && isNumber(value.runningTasks) ? value : undefined;

function readWorker(value: unknown): NodeWorker | undefined {
  if (!isFields(value)) return undefined;
  const projects = listOf(value.projects, namedEntry) ?? [];
  const hardware = readHardware(value.hardware);
  const load = readLoad(value.load);
  if (projects === value.projects && hardware === value.hardware && load === value.load) return value as unknown as NodeWorker;
  return { ...value, projects, hardware, load } as unknown as NodeWorker;
}

/** A Brain's worker: a device's worker report under the device's id. */
const readBrainWorker = (value: unknown): BrainWorker | null =>
  isFields(value) && isText(value.nodeID) ? (readWorker(value) as unknown as BrainWorker) : null;

/** A Brain with the fields its card draws made sound, or null when it has no id. */
function readBrain(value: unknown): Brain | null {
  if (!isFields(value) || !isText(value.id)) return null;
  const fixes: Fields = {};
  if (!isText(value.name)) fixes.name = '';
  if (value.masterNodeID !== undefined && !isText(value.masterNodeID)) fixes.masterNodeID = undefined;
  if (value.queueDepth !== undefined && !isNumber(value.queueDepth)) fixes.queueDepth = undefined;
  if (value.workers !== undefined) {
    const workers = listOf(value.workers, readBrainWorker);
    if (workers === null || workers !== value.workers) fixes.workers = workers ?? [];
  }
  return mended(value, fixes);
}

const FLAGS = ['online', 'channelReady', 'trusted'] as const;

/** A device record with the fields the views read made sound, or null when it has no id. */
export function readNode(value: unknown): Node | null {
  if (!isFields(value) || !isText(value.id) || value.id === '') return null;
  const fixes: Fields = {};
  if (!isText(value.name)) fixes.name = '';
  if (value.icon !== undefined && !isText(value.icon)) fixes.icon = undefined;
  if (value.remark !== undefined && value.remark !== null && !isText(value.remark)) fixes.remark = null;
  if (value.fingerprint !== undefined && !isText(value.fingerprint)) fixes.fingerprint = undefined;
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
  // A queue report counts only with its waiting count as a number: the views add it to the slots.
  if (value.nodeQueue !== undefined && !(isFields(value.nodeQueue) && isNumber(value.nodeQueue.waitingCount))) fixes.nodeQueue = undefined;
  return mended(value, fixes);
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
    const records = listOf<unknown>(network[list], list === 'brains' ? readBrain : (each) => (isFields(each) ? each : null));
    if (records === null || records !== network[list]) fixes[list] = records ?? [];
  }
  return Object.keys(fixes).length === 0 && network === value ? (network as unknown as NetworkSnapshot) : ({ ...network, ...fixes } as unknown as NetworkSnapshot);
}
