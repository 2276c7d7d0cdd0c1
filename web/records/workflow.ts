// Planned conversations: a request that the service plans into steps and runs on one or more
// devices, round after round.

import type { AttachmentDescriptor } from './attachment';

export type WorkflowState = 'planning' | 'running' | 'paused' | 'stopping' | 'stopped' | 'completed' | 'failed';

/** A workflow in one of these states runs no more until a new request starts a round. */
export const finishedWorkflowStates: readonly string[] = ['completed', 'failed', 'stopped'];

export function isWorkflowFinished(workflow: Pick<Workflow, 'state'>): boolean {
  return finishedWorkflowStates.includes(workflow.state);
}
export type StepState = 'waiting' | 'ready' | 'running' | 'completed' | 'failed' | 'cancelled' | 'blocked';
export type AttemptPhase = 'intent' | 'queued' | 'waiting' | 'unknown' | 'running' | 'completed' | 'failed' | 'stopped';

export interface AttemptOutcome {
  kind: 'completed' | 'handoff' | (string & {});
  summary?: string;
  checkpoint?: string;
}

export interface StepAttempt {
  number: number;
  kind: 'local' | 'remote';
  executionID: string;
  nodeID: string;
  phase: AttemptPhase | (string & {});
  handled: boolean;
  outcome?: AttemptOutcome;
  summary: string;
  error: string | null;
  inputFiles: AttachmentDescriptor[];
  outputFiles: AttachmentDescriptor[];
  localConfig?: { projectID: string | null };
  updatedAt: string;
}

export interface WorkflowStep {
  id: string;
  title: string;
  instructions: string;
  state: StepState | (string & {});
  dependsOn: string[];
  nodeID: string | null;
  checkpoint: string;
  attempts: StepAttempt[];
  retries: unknown[];
  resources?: unknown;
  software?: unknown;
  requirements?: unknown;
}

export interface WorkflowHandoff {
  id: string;
  stepID: string;
  fromAttempt: number;
  toAttempt: number;
  fromNodeID: string;
  toNodeID: string;
  phase: string;
  reason: string;
}

export interface WorkflowEvent {
  id: string;
  kind: string;
  text: string;
}

export interface QueuedWorkflowMessage {
  requestID: string;
  state: 'queued' | (string & {});
  text: string;
  model?: string | null;
  reasoningEffort?: string;
  inputFiles: AttachmentDescriptor[];
}

export type WorkflowTarget = { mode: 'automatic' } | { mode: 'preferred' | 'locked'; nodeID: string };

export interface WorkflowRound {
  requestID: string;
  description: string;
  planVersion: number;
  planner: WorkflowStep;
  steps: WorkflowStep[];
  summary?: string;
  state?: WorkflowState | (string & {});
  error?: string | null;
  handoffs?: WorkflowHandoff[];
  events?: WorkflowEvent[];
  originNodeID?: string;
  placementPolicy?: unknown;
}

export interface Workflow {
  id: string;
  title: string;
  description: string;
  summary?: string;
  state: WorkflowState | (string & {});
  version: number;
  planVersion: number;
  planner: WorkflowStep;
  steps: WorkflowStep[];
  requestID: string;
  roundRequestID?: string;
  rounds?: WorkflowRound[];
  messages: QueuedWorkflowMessage[];
  queuePaused: boolean;
  queueError: string | null;
  pendingConfirmation: { nodeID: string; waitingCount: number } | null;
  target: WorkflowTarget;
  handoffs: WorkflowHandoff[];
  events: WorkflowEvent[];
  inputFiles: AttachmentDescriptor[];
  creatorID: string;
  projectID: string | null;
  model: string | null;
  reasoningEffort?: string;
  originNodeID?: string;
  placementPolicy?: unknown;
  error: string | null;
  createdAt: string;
  updatedAt: string;
}

export type PlacementReason =
  | { code: string; software?: string }
  | {
      hardware: {
        requirement: string;
        required: null | boolean | number | string;
        reported: null | boolean | number | string;
      };
    };

export interface StepDiagnostics {
  stepID: string;
  phase: string;
  recovery?: string;
  nodeID?: string;
  nodes: { nodeID: string; reasons: PlacementReason[] }[];
  dependencies: string[];
  queue?: { code: string; reason: string; local: boolean };
}

export interface WorkflowDiagnostics {
  workflowID: string;
  roundRequestID: string;
  workflowVersion: number;
  steps: StepDiagnostics[];
}
