// The result files of each round of a workflow, for the inspector's files view.

import { t } from '../../shell/messages';
import type { AttachmentDescriptor } from '../../records/attachment';
import type { Workflow, WorkflowRound, WorkflowStep } from '../../records/workflow';
import { lastAttempt } from './workflow-rules';

export interface RoundFileGroup {
  key: string;
  round: number;
  stepTitle: string;
  scope: 'local' | 'remote';
  taskID: string;
  files: AttachmentDescriptor[];
}

export interface RoundFiles {
  round: number;
  latest: boolean;
  label: string;
  prompt: string;
  fileCount: number;
  groups: RoundFileGroup[];
}

const promptLength = 60;

function roundSteps(round: Pick<WorkflowRound, 'planVersion' | 'planner' | 'steps'>): WorkflowStep[] {
  return round.planVersion > 0 ? round.steps : [round.planner];
}

export function workflowRoundFiles(workflow: Workflow): RoundFiles[] {
  const rounds = [...(workflow.rounds ?? []), workflow];
  const taken = new Set<string>();
  return rounds.map((round, index) => {
    const number = index + 1;
    const latest = index === rounds.length - 1;
    const groups: RoundFileGroup[] = [];
    for (const step of roundSteps(round)) {
      const attempt = lastAttempt(step);
      if (!attempt || attempt.outputFiles.length === 0) continue;
      const key = `${attempt.kind}:${attempt.executionID}`;
      if (taken.has(key)) continue;
      taken.add(key);
      groups.push({ key, round: number, stepTitle: step.title, scope: attempt.kind, taskID: attempt.executionID, files: attempt.outputFiles });
    }
    const firstLine = round.description.trim().split('\n')[0] ?? '';
    return {
      round: number,
      latest,
      label: latest && rounds.length > 1 ? t('第 {{n}} 轮 · 最新', { n: number }) : t('第 {{n}} 轮', { n: number }),
      prompt: Array.from(firstLine).slice(0, promptLength).join(''),
      fileCount: groups.reduce((sum, group) => sum + group.files.length, 0),
      groups,
    };
  });
}
