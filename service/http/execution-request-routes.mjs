// A task's approvals and questions: a local task's are answered here, a remote task's through its
// control request (see answerRemoteRequest). An answered or unknown request is refused, so a
// double click or a stale card can never answer twice.
import { LIVE_REMOTE } from '../engine/simulated-engine.mjs';
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { fillText, texts } from './texts.mjs';
import { isoTime } from '../store/records.mjs';

const REPLIES = new Set(['reject', 'once']);
const ANSWER_LIMIT = 4000;

function readableTask(app, user, id) {
  const task = app.workspace.task(id);
  if (!task) throw new HttpError(404, texts.conversationMissing);
  if (!user.owner && task.creatorID !== user.id && task.assigneeID !== user.id && task.approverID !== user.id) {
    throw new HttpError(403, texts.conversationReadOnly);
  }
  return task;
}

function takeRequest(list, id) {
  const index = list.findIndex((request) => request.id === id);
  if (index < 0) throw new HttpError(409, texts.requestAnswered);
  return list.splice(index, 1)[0];
}

/**
 * The answers to a question set, one list of a single text per question in order, each with its
 * question ({question, answer}): what the run's reply takes up.
 */
function heardAnswers(question, value) {
  if (!Array.isArray(value) || value.length !== question.questions.length) throw field.invalid();
  return value.map((answer, index) => {
    if (!Array.isArray(answer) || answer.length !== 1) throw field.invalid();
    return { question: String(question.questions[index]?.question ?? ''), answer: field.text(answer[0], { max: ANSWER_LIMIT }) };
  });
}

function record(app, task, text) {
  task.activities = [...(task.activities ?? []), { id: `${task.id}:${(task.activities ?? []).length + 1}`, text, at: isoTime(app.now()) }];
}

export function addExecutionRequestRoutes(router) {
  router.add('GET', '/tasks/{id}', ({ app, user, params }) => {
    const task = readableTask(app, user, params.id);
    return { task, activities: task.activities ?? [] };
  });

  router.add('POST', '/tasks/{id}/permissions/{approvalID}', ({ app, user, body, params }) => {
    field.objectBody(body);
    if (!REPLIES.has(body.reply)) throw field.invalid();
    const task = readableTask(app, user, params.id);
    if (task.approverID !== user.id) throw new HttpError(403, texts.approverOnly);
    const approval = takeRequest(task.approvals, params.approvalID);
    const refused = body.reply === 'reject';
    record(app, task, fillText(refused ? texts.approvalRefused : texts.approvalAllowedOnce, { value1: approval.permission }));
    if (refused) app.engine.requestRefused(task.id, approval);
    else app.engine.requestAnswered(task.id);
    return {};
  });

  router.add('POST', '/tasks/{id}/questions/{questionID}', ({ app, user, body, params }) => {
    field.objectBody(body);
    const task = readableTask(app, user, params.id);
    if (task.creatorID !== user.id && task.assigneeID !== user.id) throw new HttpError(403, texts.conversationReadOnly);
    const question = task.questions.find((candidate) => candidate.id === params.questionID);
    if (!question) throw new HttpError(409, texts.requestAnswered);
    const heard = heardAnswers(question, body.answers);
    takeRequest(task.questions, question.id);
    record(app, task, fillText(texts.questionAnswered, { value1: heard.map((each) => each.answer).join(' / ') }));
    app.engine.requestAnswered(task.id, heard);
    return {};
  });
}

/**
 * Answers an approval or the questions of a task sent to another device. The answer travels to
 * that device, so the task shows `controlPending` until the device has taken it. What an
 * execution that has ended still lists is answered by nobody, as a local run's requests end with it.
 */
export function answerRemoteRequest(app, task, action) {
  if (task.controlPending) throw new HttpError(409, texts.remoteControlPending);
  const list = action.kind === 'permission' ? task.remoteApprovals : task.remoteQuestions;
  const request = list.find((candidate) => candidate.id === action.requestID);
  if (!request || !LIVE_REMOTE.has(task.executionState)) throw new HttpError(409, texts.requestAnswered);
  if (action.kind === 'permission' && !REPLIES.has(action.reply)) throw field.invalid();
  const heard = action.kind === 'question' ? heardAnswers(request, action.answers) : [];
  task.controlPending = true;
  task.updatedAt = isoTime(app.now());
  app.commit('network');
  app.engine.deliverRemoteAnswer(task.id, { kind: action.kind, requestID: request.id, reply: action.reply, heard });
}
