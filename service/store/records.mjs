// Builders of the records the page reads (tasks, messages, workflows, steps, attempts, devices),
// with every field the page expects, so the seed, the scenarios and the simulated engine all make
// records of the same shape.
import { randomBytes, randomUUID } from 'node:crypto';

// The acceptance criteria a request carries when its sender wrote none: the page sends this text
// with a new conversation, so every task the service makes from a request carries it too.
export const DEFAULT_CRITERIA = '完成会话要求，说明结果、验证情况和仍需处理的问题。';

/** The criteria of a request: those its sender wrote, else the default. */
export function criteriaOf(request) {
  return typeof request?.criteria === 'string' && request.criteria.trim() !== '' ? request.criteria : DEFAULT_CRITERIA;
}

export function isoTime(milliseconds) {
  return new Date(milliseconds).toISOString();
}

/** A device id: 32 characters of A-Z, a-z, 0-9, "_" and "-". */
export function newNodeID() {
  return randomBytes(24).toString('base64url');
}

export function makeMessage({ id = randomUUID(), role, text, requestID = '', createdMs, completedMs, inputFiles = [] }) {
  const message = { id, role, text, requestID, inputFiles, truncated: false };
  // A reply of text alone carries it once: a message without parts is shown from its text.
  if (role === 'assistant') message.tools = [];
  if (createdMs !== undefined) {
    message.timing = { created: createdMs };
    if (completedMs !== undefined) {
      Object.assign(message.timing, { completed: completedMs, outputTokens: Math.ceil(text.length / 2), reasoningTokens: 0 });
    }
  }
  return message;
}

export function makeTask({
  id = randomUUID(), title, description = title, criteria = DEFAULT_CRITERIA, state = 'ready', creatorID, assigneeID = creatorID,
  approverID = creatorID, messages = [], model = null, reasoningEffort = null, projectID = null, sessionID = '',
  runAfter = 0, collaboration, remoteOrigin, atMs, approvalMode = 'ask',
}) {
  const task = {
    id, title, description, criteria, state, version: 1, sessionID, runAfter, messages,
    approvals: [], questions: [], creatorID, assigneeID, approverID, approvalMode, model, reasoningEffort,
    projectID, inputFiles: [], artifacts: [], error: null, createdAt: isoTime(atMs), updatedAt: isoTime(atMs),
  };
  if (collaboration) task.collaboration = collaboration;
  if (remoteOrigin) task.remoteOrigin = remoteOrigin;
  return task;
}

export function makeAttempt({ number = 1, executionID, nodeID, phase, summary = '', outcome, atMs }) {
  const attempt = {
    number, kind: 'local', executionID, nodeID, phase,
    handled: ['completed', 'failed', 'stopped'].includes(phase),
    summary, error: null, inputFiles: [], outputFiles: [], updatedAt: isoTime(atMs),
  };
  if (outcome) attempt.outcome = outcome;
  return attempt;
}

export function makeStep({ id, title, instructions = title, state = 'waiting', dependsOn = [], nodeID = null, checkpoint = '', attempts = [] }) {
  return {
    id, title, instructions, state, dependsOn, nodeID, checkpoint, attempts, retries: [],
    resources: [], software: [], requirements: {},
  };
}

export function makeWorkflow({
  id = randomUUID(), title, description = title, criteria = DEFAULT_CRITERIA, summary = '', state = 'planning', planVersion = 0, planner,
  steps = [], requestID = randomUUID(), creatorID, originNodeID, model = null, reasoningEffort = null,
  projectID = null, inputFiles = [], atMs,
}) {
  return {
    id, title, description, criteria, summary, state, version: 1, planVersion,
    planner: planner ?? makeStep({ id: 'planner', title: '规划任务', state: 'running' }),
    steps, requestID, roundRequestID: '', rounds: [], messages: [], queuePaused: false, queueError: null,
    pendingConfirmation: null, target: { mode: 'automatic' }, handoffs: [], events: [], inputFiles,
    creatorID, projectID, model, reasoningEffort, originNodeID, placementPolicy: {}, error: null,
    createdAt: isoTime(atMs), updatedAt: isoTime(atMs),
  };
}

/** A task handed to another device, as this side records it before the device has taken it. */
export function makeRemoteTask({
  id = randomUUID(), title, description, criteria = DEFAULT_CRITERIA, direction = 'outgoing', ownerNodeID, targetNodeID,
  requestedProjectID = null, atMs,
}) {
  const at = isoTime(atMs);
  return {
    id, title, description, criteria, createdAt: at, updatedAt: at, direction, ownerNodeID, targetNodeID,
    brainTaskID: null, localTaskID: null, status: 'pending', executionState: 'not_started', executionSequence: 0,
    executionSummary: '', requestedProjectID, localProjectID: null,
    remoteApprovals: [], remoteQuestions: [], remoteArtifacts: [], controlPending: false, deliveryPending: true,
    deliveryError: null, deliveredAt: null, transmissionState: 'sending', queueReceipt: null, inputFiles: [],
  };
}

/**
 * A device as this side knows it. `load` is its latest sample: how busy its processor is and how
 * much of its memory is in use, in percent.
 */
export function makeNode({
  id = newNodeID(), name, local = false, icon = 'monitor', online = true, trusted = !local, nowMs, cores = 8, memoryGiB = 32,
  projects = [], load = { cpuPercent: 12, memoryUsedPercent: 41 },
}) {
  const at = isoTime(nowMs);
  return {
    id, name, icon, remark: null, local, online, verified: online, trusted, channelReady: online && !local,
    port: 47800, addresses: local ? ['127.0.0.1'] : [], fingerprint: randomBytes(8).toString('hex').toUpperCase().match(/.{4}/g).join(':'),
    protocolVersion: 1, brains: [], capabilities: ['task-files-v1', 'remote-results-v1'], lastContactAt: online ? at : null,
    worker: {
      accepting: online,
      hardware: {
        cpuModel: 'Generic x86-64', logicalCores: cores, physicalCores: cores / 2, memoryBytes: memoryGiB * 1024 ** 3,
        diskBytes: 512 * 1024 ** 3, platform: 'win32', release: '10.0.22631', architecture: 'x64', gpus: [], collectedAt: at,
      },
      load: {
        sampledAt: at, availableSlots: 3, runningTasks: 0, cpuPercent: load.cpuPercent, gpuPercent: null, memoryUsedPercent: load.memoryUsedPercent,
        memoryAvailableBytes: Math.round(memoryGiB * (1 - load.memoryUsedPercent / 100) * 1024 ** 3), gpuMemoryAvailableBytes: null, diskAvailableBytes: 300 * 1024 ** 3,
      },
      projects,
    },
    nodeQueue: { sampledAt: at, waitingCount: 0, paused: false, health: 'normal' },
  };
}
