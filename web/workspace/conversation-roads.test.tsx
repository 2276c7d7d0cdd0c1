// Every road into a conversation opens it as the history row does: the press's own task leaves the
// view as it was (the conversation is drawn after it, in slices, the page answering meanwhile), and
// a key pressed before it is drawn first finishes the opening, so it acts on the conversation
// pressed. Outside act, as in the page.
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Bootstrap } from '../records/bootstrap';
import { makeTask, uuid } from '../records/test-support/records';
import { outsideAct } from '../shell/test-support/outside-act';
import { type WorkspaceMounts, WorkspaceMountsProvider } from './mounts/mounts';
import { useWorkspaceOperationsOptional, type WorkspaceOperations } from './operations/workspace-operations';
import { workspaceBootstrap } from './records/test-support/test-fixtures';
import { stubWorkspaceBrowser } from './records/test-support/workspace-stubs';
import { Workspace } from './Workspace';

const said = (id: string, text: string) => [{ id, role: 'assistant' as const, text, requestID: '', inputFiles: [], truncated: false }];
const notes = makeTask({ id: uuid(760), title: 'Garden notes', state: 'review', creatorID: 'u1', messages: said('n1', 'The roses need water.') });
const checklist = makeTask({ id: uuid(761), title: 'Release checklist', state: 'review', creatorID: 'u1', messages: said('c1', 'We freeze the branch on Friday.') });
const CHECKLIST_KEY = `local:${checklist.id}`;
const LEFT = 'The roses need water.';
const PRESSED = 'We freeze the branch on Friday.';

const transcript = () => document.getElementById('conversation-transcript')?.textContent ?? '';
const findBox = () => screen.queryByRole('searchbox', { name: '在当前会话中查找' });

interface Reached {
  attentionTarget?: (target: string) => void;
  operations?: WorkspaceOperations | null;
}

function draw(reached: Reached, data = { ...workspaceBootstrap(true), tasks: [notes, checklist] } as Bootstrap) {
  const mounts: WorkspaceMounts = {
    AttentionPage: ({ open }) => (
      <button type="button" data-attention-key="review:checklist" onClick={() => open(CHECKLIST_KEY, 'review:checklist')}>
        Release checklist needs a look
      </button>
    ),
    // The activity rail stands in here; it is drawn inside the workspace, so it reaches its operations.
    NodeActivityPanel: () => {
      reached.operations = useWorkspaceOperationsOptional();
      return null;
    },
    useAttention: (_key, open) => {
      reached.attentionTarget = open;
      return { snapshot: { items: [] } };
    },
  };
  render(
    <WorkspaceMountsProvider value={mounts}>
      <Workspace data={data} refresh={async () => undefined} connected connectionError="" />
    </WorkspaceMountsProvider>,
  );
}

async function openFromHistory(title: string, text: string) {
  screen.getByRole('button', { name: new RegExp(`^${title} · `) }).click();
  await vi.waitFor(() => expect(transcript()).toContain(text));
}

async function openPalette() {
  fireEvent.keyDown(document, { key: 'k', ctrlKey: true });
  return screen.findByRole('listbox', { name: '快速访问结果' });
}

async function choose(option: RegExp) {
  within(await openPalette()).getByRole('option', { name: option }).click();
}

const queueEntry = () => within(screen.getByRole('dialog', { name: '本机执行队列' })).getByRole('button', { name: /^Release checklist/ });
const returnButton = () => within(document.querySelector<HTMLElement>('.model-setup-return')!).getByRole('button', { name: '返回会话' });

interface Road {
  /** Brings the page to the moment before the press; gives a text the view shows until the conversation does. */
  before: (reached: Reached) => Promise<string>;
  press: (reached: Reached) => void;
}

const roads: [string, Road][] = [
  [
    'the palette',
    {
      before: async () => {
        await openFromHistory('Garden notes', LEFT);
        await openPalette();
        return LEFT;
      },
      press: () => within(screen.getByRole('listbox', { name: '快速访问结果' })).getByRole('option', { name: /Release checklist/ }).click(),
    },
  ],
  [
    "a draft's entry in the palette",
    {
      before: async () => {
        await openFromHistory('Release checklist', PRESSED);
        const box = screen.getByRole('textbox', { name: '会话消息' });
        fireEvent.change(box, { target: { value: 'Ship it on Monday' } });
        await openFromHistory('Garden notes', LEFT);
        await openPalette();
        return LEFT;
      },
      press: () => within(screen.getByRole('listbox', { name: '快速访问结果' })).getByRole('option', { name: /Release checklist.*草稿/ }).click(),
    },
  ],
  [
    'an attention card',
    {
      before: async () => {
        await openFromHistory('Garden notes', LEFT);
        await choose(/待办中心/);
        await screen.findByRole('button', { name: 'Release checklist needs a look' });
        return 'Release checklist needs a look';
      },
      press: () => screen.getByRole('button', { name: 'Release checklist needs a look' }).click(),
    },
  ],
  [
    'the queue rail',
    {
      before: async () => {
        await openFromHistory('Garden notes', LEFT);
        await choose(/本机执行队列/);
        await vi.waitFor(() => expect(queueEntry()).toBeTruthy());
        return LEFT;
      },
      press: () => queueEntry().click(),
    },
  ],
  [
    'the return from a model set-up',
    {
      before: async (reached) => {
        await openFromHistory('Release checklist', PRESSED);
        await act(async () => reached.operations!.openModelSetup('model'));
        await vi.waitFor(() => expect(returnButton()).toBeTruthy());
        return '草稿已保留。完成设置后，返回会话选择模型并发送。';
      },
      press: () => returnButton().click(),
    },
  ],
];

/** A key pressed in the press's own task, a quick hand's Ctrl+F, finds in the conversation pressed, also once `settled`. */
async function keyRightAfter({ before, press }: Road, settled: () => Promise<unknown> = async () => undefined) {
  const reached: Reached = {};
  draw(reached);
  await before(reached);
  press(reached);
  fireEvent.keyDown(document.activeElement ?? document.body, { key: 'f', ctrlKey: true });
  expect(transcript()).toContain(PRESSED);
  await settled();
  await vi.waitFor(() => expect(findBox()).toBeTruthy());
  expect(transcript()).toContain(PRESSED);
}

const queueOfChecklist = {
  version: 2,
  paused: false,
  entries: [{ id: 'entry-checklist', version: 1, state: 'admitted', position: null, source: { kind: 'local', taskID: checklist.id }, localTaskID: checklist.id, updatedAt: '' }],
};

beforeEach(() => {
  localStorage.clear();
  stubWorkspaceBrowser();
  vi.stubGlobal('fetch', vi.fn(async (url: string) => {
    const path = String(url).replace(/^\/api/, '');
    return new Response(JSON.stringify(path === '/node-queue' ? queueOfChecklist : {}), { status: 200 });
  }));
});
afterEach(() => vi.unstubAllGlobals());

describe('a conversation opened by each road', () => {
  outsideAct();

  it.each(roads)('from %s is drawn after the task of the press', async (_road, { before, press }) => {
    const reached: Reached = {};
    draw(reached);
    const shownBefore = await before(reached);
    press(reached);
    // The press's own task, its microtasks included, leaves the view as it was.
    for (let turn = 0; turn < 20; turn += 1) await Promise.resolve();
    expect(document.body.textContent).toContain(shownBefore);
    expect(transcript()).not.toContain(PRESSED);
    await vi.waitFor(() => expect(transcript()).toContain(PRESSED));
    expect(document.querySelector('.conversation-row[aria-current="page"]')?.textContent).toContain('Release checklist');
  });

  it.each(roads)('from %s is shown at once for a key pressed before it is drawn, and the key acts on it', (_road, road) => keyRightAfter(road));
});

// Where the browser runs view transitions, it runs the change in the transition's callback a frame
// after the press, and draws what the callback leaves at once.
describe('a conversation opened in a view transition', () => {
  outsideAct();
  type Doc = { startViewTransition?: (callback: () => void) => { finished: Promise<void> } };
  // What each opening's callback left drawn. A callback of another test may still be due: each
  // test reads the list its own stub fills.
  let drawnInCallback: { groups: number; room: number }[];

  beforeEach(() => {
    const drawn: { groups: number; room: number }[] = [];
    drawnInCallback = drawn;
    // A long reply is drawn a frame at a time: frames come after the task, as in the page.
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => setTimeout(() => callback(performance.now()), 0));
    vi.stubGlobal('cancelAnimationFrame', (frame: number) => clearTimeout(frame));
    (document as unknown as Doc).startViewTransition = (callback) => ({
      finished: new Promise<void>((resolve) =>
        setTimeout(() => {
          const opening = document.documentElement.getAttribute('data-view-transition') === 'attention-open';
          callback();
          const groups = [...document.querySelectorAll<HTMLElement>('#conversation-transcript .markdown-group')];
          if (opening) drawn.push({ groups: groups.length, room: parseFloat(groups[0]?.style.height ?? '0') });
          resolve();
        }, 0),
      ),
    });
  });
  afterEach(() => {
    delete (document as unknown as Doc).startViewTransition;
  });

  const viewTransitionRoads = roads.filter(([road]) => road === 'an attention card');
  viewTransitionRoads.push([
    'a notification',
    {
      before: async () => {
        await openFromHistory('Garden notes', LEFT);
        return LEFT;
      },
      press: (reached) => reached.attentionTarget!(CHECKLIST_KEY),
    },
  ]);

  it.each(viewTransitionRoads)('from %s is shown at once for a key pressed before the transition draws it, and the key acts on it', (_road, road) =>
    keyRightAfter(road, () => vi.waitFor(() => expect(drawnInCallback).toHaveLength(1))),
  );

  it("draws a long reply as the room it will hold in the callback, and its groups after it", async () => {
    const reply = Array.from({ length: 1_100 }, (_, index) => `Paragraph ${index + 1}: the tide stays.`).join('\n\n');
    const reached: Reached = {};
    const data = { ...workspaceBootstrap(true), tasks: [notes, { ...checklist, messages: said('c1', `${PRESSED}\n\n${reply}`) }] } as Bootstrap;
    draw(reached, data);
    await openFromHistory('Garden notes', LEFT);
    await vi.waitFor(() => expect(document.querySelector('#conversation-transcript .message-markdown:not(.message-markdown-pending)')).not.toBeNull());
    reached.attentionTarget!(CHECKLIST_KEY);
    await vi.waitFor(() => expect(drawnInCallback).toHaveLength(1));
    const { groups, room } = drawnInCallback[0]!;
    expect(groups).toBe(1);
    // The rest comes in slices of a thousand paragraphs' drawing: in jsdom, on a loaded machine,
    // that takes seconds, longer than a wait's default second.
    const slices = { timeout: 10_000 };
    await vi.waitFor(() => expect(document.querySelectorAll('#conversation-transcript .markdown-group').length).toBeGreaterThan(3), slices);
    await vi.waitFor(() => expect(document.querySelector('#conversation-transcript .message-markdown > [aria-busy="true"]')).toBeNull(), slices);
    // Each group not drawn holds its height; those drawn, the room they take out of view.
    const heights = [...document.querySelectorAll<HTMLElement>('#conversation-transcript .markdown-group')].map((group) => parseFloat(group.style.height || group.style.containIntrinsicSize.replace('auto', '')));
    const whole = heights.reduce((sum, height) => sum + height, 0);
    expect(Math.abs(room - whole) / whole).toBeLessThan(0.02);
  });
});
