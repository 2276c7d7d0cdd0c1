// A conversation's messages in runs of a few each. A run out of view costs no layout, paint or hit
// testing (transcript.css), so a frame drawn for a growing reply walks the runs, not every message
// above it: in a flat list each of a thousand messages added to every frame's layout.
// A message's run follows its place among the task's messages, which a growing task, a search that
// shows more of them or a message that gains its first text never changes: no message moves to
// another run, which would draw it afresh.
import type { TaskMessage } from '../../records/task';
import { estimatedTextLines } from '../markdown/text-steps';

/** The most messages a run holds. */
export const RUN_MESSAGES = 16;

/** A shown message and its place among the task's messages (the request, drawn first, is 0). */
export interface ShownMessage {
  message: TaskMessage;
  place: number;
}

export interface MessageRun {
  /** Which run of the task's messages it is: the same for the life of the conversation. */
  key: number;
  /** The index of its first message in the shown list. */
  from: number;
  shown: readonly ShownMessage[];
  /** A guess at its height in em, for the room it holds until it is first drawn. */
  height: number;
}

/** A message's lines, worked out once for each version a run is cut with. */
const linesOf = new WeakMap<TaskMessage, number>();

function messageLines(message: TaskMessage): number {
  let lines = linesOf.get(message);
  if (lines === undefined) {
    lines = estimatedTextLines(message.text);
    linesOf.set(message, lines);
  }
  return lines;
}

/** The room around a message's text: its actions' row and the gaps between entries, in em. */
const MESSAGE_ROOM_EM = 4;
const LINE_EM = 1.6;

/** The shown messages [from, to) in runs, in order. */
export function messageRuns(shown: readonly ShownMessage[], from: number, to: number): MessageRun[] {
  const runs: MessageRun[] = [];
  for (let index = from; index < to; index += 1) {
    const entry = shown[index]!;
    const key = Math.floor(entry.place / RUN_MESSAGES);
    let run = runs.at(-1);
    if (run?.key !== key) {
      run = { key, from: index, shown: [], height: 0 };
      runs.push(run);
    }
    (run.shown as ShownMessage[]).push(entry);
    run.height += messageLines(entry.message) * LINE_EM + MESSAGE_ROOM_EM;
  }
  return runs;
}
