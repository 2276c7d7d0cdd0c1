// The local task records as the service hands them to the page. The page only reads them: every
// change goes through a request, and the next snapshot carries the result.

import type { AttachmentDescriptor } from './attachment';

/** The states in which streamed messages are merged and a task counts as live. */
export const liveTaskStates: readonly string[] = ['running', 'waiting_approval', 'waiting_input', 'stopping'];

export function isLiveTaskState(state: string): boolean {
  return liveTaskStates.includes(state);
}

export type TaskState =
  | 'open'
  | 'ready'
  | 'running'
  | 'waiting_approval'
  | 'waiting_input'
  | 'stopping'
  | 'stopped'
  | 'interrupted'
  | 'failed'
  | 'review'
  | 'accepted';

export type ApprovalMode = 'ask' | 'auto' | 'full';

export interface MessagePart {
  id: string;
  type: 'text' | 'reasoning' | 'tool' | (string & {});
  text?: string;
  truncated?: boolean;
  endedAt?: string | number | null;
  name?: string;
  title?: string;
  status?: string;
  input?: string;
  output?: string;
}

export interface MessageTool {
  name: string;
  title?: string;
  status?: string;
  output?: string;
  truncated?: boolean;
}

export interface MessageTiming {
  created?: number;
  completed?: number;
  outputTokens?: number;
  reasoningTokens?: number;
}

export interface TaskMessage {
  id: string;
  role: 'user' | 'assistant' | (string & {});
  text: string;
  requestID?: string;
  inputFiles?: AttachmentDescriptor[];
  truncated?: boolean;
  parts?: MessagePart[];
  tools?: MessageTool[];
  timing?: MessageTiming;
  /** Present on copies that arrived by the task stream; grows with every streamed version. */
  streamVersion?: number;
}

export interface ExecutionApproval {
  id: string;
  permission: string;
  metadata?: { command?: string; diff?: string };
  patterns?: string[];
}

export interface QuestionOption {
  label: string;
  description?: string;
}

export interface ExecutionQuestion {
  id: string;
  questions: { question: string; options?: QuestionOption[] }[];
}

export interface TaskArtifact {
  file: string;
  additions: number;
  deletions: number;
  patch: string;
}

export interface TokenUsage {
  input: number | null;
  output: number | null;
  reasoning: number | null;
  cacheRead: number | null;
  cacheWrite: number | null;
  total: number | null;
}

export interface TodoItem {
  status: 'pending' | 'in_progress' | 'completed' | 'cancelled' | (string & {});
  content: string;
}

export interface TaskTelemetry {
  sessionID: string;
  runAfter: number;
  usage: { tokens: TokenUsage; cost: number | null; assistantMessages: number } | null;
  todos?: { state: string; items: TodoItem[]; truncated: boolean };
}

export interface Task {
  id: string;
  title: string;
  description: string;
  criteria: string;
  state: TaskState | (string & {});
  version: number;
  sessionID: string;
  runAfter: number;
  messages: TaskMessage[];
  approvals: ExecutionApproval[];
  questions: ExecutionQuestion[];
  creatorID: string;
  assigneeID: string;
  approverID: string;
  approvalMode: ApprovalMode;
  model: string | null;
  reasoningEffort?: string;
  projectID: string | null;
  inputFiles: AttachmentDescriptor[];
  artifacts: TaskArtifact[];
  error: string | null;
  remoteOrigin?: { ownerNodeID: string; remoteTaskID: string };
  collaboration?: { workflowID: string };
  telemetry?: TaskTelemetry;
  createdAt: string;
  updatedAt: string;
}

export interface TaskActivity {
  id: string;
  text: string;
  at: string;
}

/** What an approval request asks for: the command, else the diff, else the path patterns. */
export function approvalDetail(approval: ExecutionApproval): string {
  return approval.metadata?.command ?? approval.metadata?.diff ?? (approval.patterns ?? []).join('\n');
}

const todoStates: readonly string[] = ['running', 'waiting_approval', 'waiting_input', 'accepted', 'review'];

/** The task's telemetry, or null when it belongs to another engine session. */
export function currentTelemetry(task: Task): TaskTelemetry | null {
  const telemetry = task.telemetry;
  return telemetry && telemetry.sessionID === task.sessionID ? telemetry : null;
}

/** The todo list of the current run, or null when it is from an earlier run or the task is idle. */
export function currentTodos(task: Task): TaskTelemetry['todos'] | null {
  const telemetry = currentTelemetry(task);
  if (!telemetry?.todos || telemetry.runAfter !== task.runAfter || !todoStates.includes(task.state)) return null;
  return telemetry.todos;
}
