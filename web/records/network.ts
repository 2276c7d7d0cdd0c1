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

export interface Node {
  id: string;
  name: string;
  remark?: string;
  icon?: string;
  local?: boolean;
  online: boolean;
  channelReady: boolean;
  trusted: boolean;
  lastUsedAt?: string;
  lastSeen?: string;
  worker?: { projects: { id: string; name: string }[] };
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
  createdAt: string;
  updatedAt: string;
}

export interface NetworkSnapshot {
  local?: Node;
  paired?: Node[];
  nearby: Node[];
  brains: { id: string; name: string }[];
  remoteTasks: RemoteTask[];
  brainTasks: BrainTask[];
}

export interface NodeQueueEntry {
  id: string;
  version: number;
  state: 'waiting' | 'held' | 'admitted' | 'ended' | (string & {});
  position: number | null;
  blockReason?: string | null;
  endReason?: QueueReason;
  localTaskID?: string;
  source: { kind: 'local'; taskID: string } | { kind: 'remote'; remoteTaskID: string };
  updatedAt: string;
}
