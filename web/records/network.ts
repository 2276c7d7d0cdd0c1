// The parts of the collaboration network's records that the conversation list and its status
// texts read; the devices views own the rest.

import type { AttachmentDescriptor } from './attachment';
import type { ExecutionApproval, ExecutionQuestion } from './task';

export interface QueueReason {
  code: string;
  message?: string;
}

export interface QueueReceipt {
  state: 'queued' | 'held' | 'admitted' | 'rejected' | (string & {});
  position: number | null;
  /** A reason code, a coded reason, or the rejecting device's free text. */
  reason?: string | QueueReason | null;
  updatedAt: string;
}

export interface HardwareReport {
  cpuModel: string;
  logicalCores: number;
  physicalCores?: number | null;
  memoryBytes: number;
  diskBytes?: number;
  platform?: string;
  release?: string;
  architecture?: string;
  gpus: { name: string; memoryBytes: number | null }[];
  collectedAt?: string;
}

export interface LoadReport {
  sampledAt: string;
  availableSlots: number;
  runningTasks: number;
  cpuPercent?: number | null;
  gpuPercent?: number | null;
  memoryUsedPercent?: number | null;
  memoryAvailableBytes?: number | null;
  gpuMemoryAvailableBytes?: number | null;
  diskAvailableBytes?: number | null;
}

export interface ConcurrencyReport {
  localOccupied: number;
  remoteOccupied: number;
  localExecuting: number;
  remoteExecuting: number;
  remoteLimit: number;
}

export interface WorkloadReport {
  occupiedSlots: number;
  totalSlots: number;
  executingCount: number;
}

export interface NodeQueueReport {
  sampledAt: string;
  waitingCount: number;
  paused: boolean;
  health: 'normal' | 'unknown' | 'congested' | 'resource_anomaly' | 'stalled' | (string & {});
  /** Checked before use: a peer may send anything here. */
  concurrency?: unknown;
  workload?: unknown;
}

export interface NodeWorker {
  accepting?: boolean;
  hardware?: HardwareReport;
  load?: LoadReport;
  projects: { id: string; name: string }[];
}

export interface Node {
  id: string;
  name: string;
  remark?: string | null;
  icon?: string;
  local?: boolean;
  online: boolean;
  verified?: boolean;
  channelReady: boolean;
  trusted: boolean;
  port?: number;
  addresses?: string[];
  fingerprint?: string;
  protocolVersion?: number;
  brains?: { id: string; name: string }[];
  capabilities?: string[];
  lastContactAt?: string | null;
  lastUsedAt?: string;
  lastSeen?: string;
  worker?: NodeWorker;
  nodeQueue?: NodeQueueReport;
}

export interface Pairing {
  id: string;
  nodeID: string;
  direction: 'incoming' | 'outgoing' | (string & {});
  code: string;
  expiresAt: string;
  localConfirmed: boolean;
  remoteConfirmed: boolean;
}

export interface BrainWorker {
  nodeID: string;
  accepting: boolean;
  hardware?: HardwareReport;
  load?: LoadReport;
  projects: { id: string; name: string }[];
}

export interface Brain {
  id: string;
  name: string;
  state?: 'provisional' | 'established' | (string & {});
  online?: boolean;
  hosted?: boolean;
  masterNodeID?: string;
  queueDepth?: number;
  workers?: BrainWorker[];
}

export interface NetworkDiagnostics {
  lastProbe?: { at: string; stage: 'verified' | 'transport_failed' | (string & {}) } | null;
  mdnsActive?: boolean;
  udpActive?: boolean;
  incompatibleAnnouncementAt?: string | null;
}

export interface RemoteTask {
  id: string;
  title: string;
  description: string;
  direction: 'outgoing' | 'incoming';
  status: 'pending' | 'accepted' | 'declined' | 'cancelled' | 'expired' | (string & {});
  executionState: string;
  executionSequence: number;
  executionSummary?: string;
  ownerNodeID: string;
  targetNodeID: string;
  brainTaskID?: string;
  requestedProjectID?: string | null;
  localProjectID?: string | null;
  localTaskID?: string;
  inputFiles?: AttachmentDescriptor[];
  remoteArtifacts?: unknown[];
  remoteApprovals?: ExecutionApproval[];
  remoteQuestions?: ExecutionQuestion[];
  criteria?: string;
  controlPending?: boolean;
  deliveryPending?: boolean;
  deliveryError?: string;
  deliveredAt?: string;
  transmissionState?: string;
  queueReceipt?: QueueReceipt;
  createdAt: string;
  updatedAt: string;
}

export interface BrainTask {
  id: string;
  title: string;
  description: string;
  status: 'submitting' | 'queued' | 'assigned' | 'running' | 'waiting' | 'review' | 'completed' | 'failed' | (string & {});
  brainID: string;
  selectedWorkerID?: string | null;
  submitterNodeID: string;
  requestedProjectID?: string | null;
  executionID?: string | null;
  executionAttempt?: number;
  executions?: { executionID: string; attempt: number; workerNodeID: string; status: string; summary?: string }[];
  executionSummary?: string;
  inputFiles?: AttachmentDescriptor[];
  criteria?: string;
  deliveryPending?: boolean;
  deliveryError?: string;
  queueReceipt?: QueueReceipt;
  retryNotBefore?: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface NetworkSnapshot {
  local?: Node | null;
  paired?: Node[];
  nearby: Node[];
  pairings?: Pairing[];
  brains: Brain[];
  remoteTasks: RemoteTask[];
  brainTasks: BrainTask[];
  status?: 'online' | 'disabled' | 'starting' | (string & {});
  error?: string | null;
  serviceType?: string;
  diagnostics?: NetworkDiagnostics;
}

export interface NodeQueueEntry {
  id: string;
  version: number;
  state: 'waiting' | 'held' | 'admitted' | 'ended' | (string & {});
  position: number | null;
  blockReason?: string | null;
  endReason?: QueueReason;
  localTaskID?: string;
  source: { kind: 'local'; taskID: string } | { kind: 'remote'; remoteTaskID: string; ownerNodeID?: string };
  updatedAt: string;
}
