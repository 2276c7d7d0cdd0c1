// A workflow's rounds: each queued message that starts, or is sent into a finished workflow,
// opens a new round and keeps the previous one for the record.
import { makeStep } from '../store/records.mjs';

/** Moves the current round into `rounds` and opens a new one for a queued message. */
export function openRound(workflow, message, now) {
  workflow.rounds = workflow.rounds ?? [];
  workflow.rounds.push({
    requestID: workflow.roundRequestID || workflow.requestID,
    description: workflow.description, planVersion: workflow.planVersion, planner: workflow.planner,
    steps: workflow.steps, summary: workflow.summary, state: workflow.state, error: workflow.error,
    handoffs: workflow.handoffs, events: workflow.events, originNodeID: workflow.originNodeID,
    placementPolicy: workflow.placementPolicy,
  });
  message.state = 'started';
  workflow.roundRequestID = message.requestID;
  workflow.description = message.text;
  if (message.model !== undefined) workflow.model = message.model;
  if (message.reasoningEffort !== undefined) workflow.reasoningEffort = message.reasoningEffort;
  workflow.planVersion = 0;
  workflow.planner = makeStep({ id: 'planner', title: '规划任务', state: 'running' });
  workflow.steps = [];
  workflow.summary = '';
  workflow.state = 'planning';
  workflow.error = null;
  workflow.handoffs = [];
  workflow.events = [];
  workflow.updatedAt = now;
}

/** The files attached to the request of the workflow's current round. */
export function roundInputFiles(workflow) {
  const requestID = workflow.roundRequestID || workflow.requestID;
  const message = workflow.messages.find((candidate) => candidate.requestID === requestID);
  if (message) return message.inputFiles ?? [];
  return requestID === workflow.requestID ? workflow.inputFiles ?? [] : [];
}
