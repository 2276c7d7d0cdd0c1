// Who may answer an execution's approvals and questions. A remote task's requests are answered by
// whoever controls it from this device (it was sent from here, by the owner, and has started),
// which is also what the remote control request itself requires.
import type { RemoteTask } from '../../records/network';
import type { ExecutionApproval, ExecutionQuestion, Task } from '../../records/task';
import { controlsRemoteTask, type Viewer } from '../requests/conversation-access';

export interface ExecutionSubject {
  local?: Task;
  remote?: RemoteTask;
}

export interface RequestRights {
  approve: boolean;
  answer: boolean;
}

export function requestRights({ local, remote }: ExecutionSubject, user: Viewer): RequestRights {
  if (local) {
    return { approve: local.approverID === user.id, answer: local.creatorID === user.id || local.assigneeID === user.id };
  }
  const controls = controlsRemoteTask(remote, user);
  return { approve: controls, answer: controls };
}

export function executionApprovals({ local, remote }: ExecutionSubject): ExecutionApproval[] {
  return local ? local.approvals : (remote?.remoteApprovals ?? []);
}

export function executionQuestions({ local, remote }: ExecutionSubject): ExecutionQuestion[] {
  return local ? local.questions : (remote?.remoteQuestions ?? []);
}

/** Every question of a set answered with the one text entered for it, in order. */
export function questionAnswers(form: HTMLFormElement, question: ExecutionQuestion): string[][] {
  return question.questions.map((_, index) => {
    const input = form.elements.namedItem(`answer-${index}`);
    return [input instanceof HTMLInputElement ? input.value : ''];
  });
}
