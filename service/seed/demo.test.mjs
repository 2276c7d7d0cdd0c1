// The demonstration a newcomer meets on the first start: each part the README promises is there
// without a scenario.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startServer } from '../http/server.mjs';
import { startTestServer, TestClient } from '../http/test-support.mjs';
import { SHOWCASE_TITLES } from './demo-showcase.mjs';

describe('the seeded demonstration', () => {
  let service;
  let client;
  let snapshot;
  const byTitle = (title) => snapshot.tasks.find((task) => task.title === title) ?? snapshot.workflows.find((workflow) => workflow.title === title);

  before(async () => {
    service = await startTestServer();
    client = new TestClient(service.port);
    await client.signInDesktop();
    snapshot = (await client.api('/bootstrap')).json;
  });
  after(() => service.close());

  test('the diffs count the lines their patches add and remove', () => {
    const artifacts = snapshot.tasks.flatMap((task) => task.artifacts ?? []);
    assert.ok(artifacts.length > 0);
    for (const artifact of artifacts) {
      const lines = artifact.patch.split('\n');
      const added = lines.filter((line) => line.startsWith('+') && !line.startsWith('+++')).length;
      const removed = lines.filter((line) => line.startsWith('-') && !line.startsWith('---')).length;
      assert.deepEqual({ additions: artifact.additions, deletions: artifact.deletions }, { additions: added, deletions: removed }, artifact.file);
    }
  });

  test('a finished conversation replies in markdown with headings, a table, a task list and a code block, after reasoning and tool calls', () => {
    const task = byTitle(SHOWCASE_TITLES.markdown);
    assert.equal(task.state, 'accepted');
    const reply = task.messages.at(-1);
    assert.equal(reply.role, 'assistant');
    assert.ok(reply.timing.completed > reply.timing.created);
    for (const [name, pattern] of [['heading', /^##+ \S/m], ['table', /^\|---/m], ['task list', /^- \[x\] /m], ['open task', /^- \[ \] /m], ['code block', /^```ts\n[\s\S]+?\n```$/m]]) {
      assert.match(reply.text, pattern, name);
    }
    assert.deepEqual(reply.parts.map((part) => part.type), ['reasoning', 'tool', 'tool', 'text']);
    assert.equal(reply.parts.at(-1).text, reply.text);
    assert.ok(reply.parts[0].text.length > 0 && reply.parts[0].endedAt > 0);
    for (const tool of reply.parts.filter((part) => part.type === 'tool')) {
      assert.equal(tool.status, 'completed');
      assert.doesNotThrow(() => JSON.parse(tool.input));
      assert.ok(tool.output.length > 0);
    }
  });

  test('one task waits for an approval and one for an answer, and the attention centre counts both', async () => {
    const approval = byTitle(SHOWCASE_TITLES.approval);
    assert.equal(approval.state, 'waiting_approval');
    assert.equal(approval.approvals.length, 1);
    assert.ok(approval.approvals[0].metadata.command);
    const question = byTitle(SHOWCASE_TITLES.question);
    assert.equal(question.state, 'waiting_input');
    assert.ok(question.questions[0].questions[0].options.length >= 2);
    const attention = (await client.api('/attention/check', {})).json;
    const kinds = attention.items.map((item) => `${item.kind}:${item.title}`);
    assert.ok(kinds.includes(`approval:${SHOWCASE_TITLES.approval}`), kinds.join());
    assert.ok(kinds.includes(`input:${SHOWCASE_TITLES.question}`), kinds.join());
  });

  test('a collaborative workflow finished its round with a handoff to the paired device and result files on both', async () => {
    const workflow = byTitle(SHOWCASE_TITLES.workflow);
    assert.equal(workflow.state, 'completed');
    assert.ok(workflow.steps.length >= 3);
    assert.ok(workflow.steps.every((step) => step.state === 'completed'));
    const peer = snapshot.network.paired.find((node) => node.online);
    const [handoff] = workflow.handoffs;
    assert.deepEqual([handoff.fromNodeID, handoff.toNodeID, handoff.phase], [snapshot.network.local.id, peer.id, 'completed']);
    const moved = workflow.steps.find((step) => step.id === handoff.stepID);
    assert.deepEqual(moved.attempts.map((attempt) => [attempt.kind, attempt.outcome.kind]), [['local', 'handoff'], ['remote', 'completed']]);
    assert.ok(snapshot.network.remoteTasks.some((remote) => remote.id === moved.attempts[1].executionID && remote.targetNodeID === peer.id));
    assert.ok(workflow.events.some((event) => event.kind === 'query'));
    // Every local execution is a task of this device's; the final step's summary is the round's answer.
    const localIDs = [workflow.planner, ...workflow.steps].flatMap((step) => step.attempts.filter((attempt) => attempt.kind === 'local').map((attempt) => attempt.executionID));
    for (const id of localIDs) assert.ok(snapshot.tasks.some((task) => task.id === id && task.collaboration?.workflowID === workflow.id));
    const files = [];
    for (const step of workflow.steps) {
      for (const attempt of step.attempts) {
        for (const file of attempt.outputFiles) files.push({ route: `/task-files/${attempt.kind}/${attempt.executionID}`, file });
      }
    }
    assert.ok(files.length >= 2);
    for (const { route, file } of files) {
      const listed = (await client.api(route)).json.results.find((entry) => entry.id === file.id);
      assert.ok(listed, `${file.name} is listed`);
      assert.ok(['complete', 'remote'].includes(listed.state));
    }
  });

  test('the project folder is a Git working tree with files and uncommitted changes', async () => {
    const project = snapshot.projects[0];
    const changes = (await client.api(`/projects/${project.id}/changes`)).json;
    assert.equal(changes.state, 'ready');
    const kinds = new Set(changes.files.map((file) => (file.untracked ? 'new' : file.worktree)));
    assert.deepEqual([...kinds].sort(), ['D', 'M', 'new']);
    const diff = (await client.api(`/projects/${project.id}/changes/diff`, { path: 'src/import/csv.ts', area: 'working' })).json;
    assert.equal(diff.state, 'ready');
    assert.match(diff.text, /^\+.*readRows/m);
    // A file the working tree deleted shows its removal.
    const removed = (await client.api(`/projects/${project.id}/changes/diff`, { path: 'docs/legacy-import.md', area: 'working' })).json;
    assert.deepEqual([removed.state, removed.kind], ['ready', 'patch']);
    assert.match(removed.text, /^-The old importer/m);
    const top = (await client.api(`/projects/${project.id}/files?path=&search=`)).json.entries.map((entry) => entry.path);
    assert.ok(['README.md', 'src', 'docs', 'package.json'].every((path) => top.includes(path)), top.join());
  });

  test('the knowledge library holds entries', async () => {
    const { entries } = (await client.api('/knowledge')).json;
    assert.ok(entries.length >= 2);
    assert.ok(entries.every((entry) => entry.kind === 'memory' && entry.name !== ''));
  });

  test('the history has conversations of both people, in many states and folders, to search and filter', () => {
    const conversations = [...snapshot.tasks.filter((task) => !task.collaboration), ...snapshot.workflows];
    assert.ok(conversations.length >= 12, String(conversations.length));
    assert.ok(new Set(conversations.map((each) => each.state)).size >= 6);
    assert.equal(new Set(conversations.map((each) => each.creatorID)).size, 2);
    assert.ok(conversations.some((each) => each.projectID === null) && conversations.some((each) => each.projectID === snapshot.projects[0].id));
    const days = new Set(conversations.map((each) => each.updatedAt.slice(0, 10)));
    assert.ok(days.size >= 3, 'spread over several days');
  });

  test('every finished conversation is accepted, none waits for a review, and the peer finished its work', () => {
    const conversations = [...snapshot.tasks, ...snapshot.workflows];
    assert.deepEqual(conversations.filter((each) => each.state === 'review').map((each) => each.title), []);
    assert.ok(conversations.filter((each) => each.state === 'accepted').length >= 5);
    assert.deepEqual(snapshot.network.remoteTasks.filter((remote) => remote.executionState !== 'accepted'), []);
  });

  test('every conversation of this device runs with a model the engine offers', () => {
    const offered = new Set(snapshot.engine.models.map((model) => model.id));
    const unknown = snapshot.tasks.filter((task) => !offered.has(task.model)).map((task) => task.title);
    assert.deepEqual(unknown, []);
  });

  test('the execution settings name a model the engine offers, in the demonstration and in an empty workspace', async () => {
    const empty = await startTestServer({ scenario: { seed: 'empty' } });
    try {
      const other = new TestClient(empty.port);
      await other.signInDesktop();
      for (const { engine, executionPolicy } of [snapshot, (await other.api('/bootstrap')).json]) {
        assert.ok(engine.models.some((model) => model.id === executionPolicy.model), String(executionPolicy.model));
      }
    } finally {
      await empty.close();
    }
  });

  test('every local attempt of a workflow names a task of that workflow, whose knowledge reads answer', async () => {
    const attempts = snapshot.workflows.flatMap((workflow) => [workflow.planner, ...workflow.steps]
      .flatMap((step) => step.attempts.filter((attempt) => attempt.kind === 'local').map((attempt) => ({ workflow, attempt }))));
    assert.ok(attempts.length >= 8);
    for (const { workflow, attempt } of attempts) {
      const task = snapshot.tasks.find((each) => each.id === attempt.executionID);
      assert.equal(task?.collaboration?.workflowID, workflow.id, `${workflow.title}: ${attempt.executionID}`);
      const reads = await client.api(`/tasks/${attempt.executionID}/context/knowledge`);
      assert.equal(reads.status, 200, `${workflow.title}: ${task.title}`);
      assert.ok(Array.isArray(reads.json.entries));
    }
  });

  test('every knowledge read names an entry of the library, by its name and current revision', async () => {
    const { entries } = (await client.api('/knowledge')).json;
    const reads = [];
    for (const task of snapshot.tasks) reads.push(...(await client.api(`/tasks/${task.id}/context/knowledge`)).json.entries);
    assert.ok(reads.length >= 3);
    for (const read of reads) {
      const entry = entries.find((each) => each.id === read.reference.id);
      assert.deepEqual(
        entry && { name: entry.name, revision: entry.revision, kind: entry.kind, nodeID: entry.nodeID },
        { name: read.name, revision: read.revision, kind: read.kind, nodeID: read.reference.nodeID },
        read.name,
      );
    }
  });

  test('each paired device, online or not, is found nearby as itself, so both pages that list devices show it alike', () => {
    const { paired, nearby } = snapshot.network;
    assert.ok(paired.some((node) => node.online) && paired.some((node) => !node.online));
    const shown = (node) => node && { id: node.id, name: node.name, online: node.online, trusted: node.trusted, channelReady: node.channelReady };
    assert.deepEqual(paired.map((node) => shown(nearby.find((each) => each.id === node.id))), paired.map(shown));
  });

  test('each device reports a load of its own', () => {
    const { local, paired, nearby } = snapshot.network;
    const devices = [local, ...paired, ...nearby.filter((node) => !paired.some((each) => each.id === node.id))];
    assert.ok(devices.length >= 4);
    const loads = devices.map((node) => `${node.worker.load.cpuPercent}/${node.worker.load.memoryUsedPercent}`);
    assert.equal(new Set(loads).size, devices.length, loads.join());
  });

  test('every task and every step carries the criteria of its request', () => {
    const blank = [...snapshot.tasks, ...snapshot.workflows, ...snapshot.network.remoteTasks]
      .filter((each) => typeof each.criteria !== 'string' || each.criteria.trim() === '').map((each) => each.title);
    assert.deepEqual(blank, []);
  });

  test('the table the peer left for the feedback round holds the feedback by theme, adding up to its reported totals', () => {
    const workflow = byTitle(SHOWCASE_TITLES.workflow);
    const peerRun = workflow.steps.flatMap((step) => step.attempts).find((attempt) => attempt.kind === 'remote');
    const [table] = peerRun.outputFiles;
    const stored = join(service.dataDir, 'task-files', 'routes', Buffer.from(`remote:${peerRun.executionID}`).toString('hex'), Buffer.from(table.id).toString('hex'));
    const [header, ...rows] = readFileSync(stored, 'utf8').trim().split('\n').map((line) => line.split(','));
    assert.equal(header[0], '主题');
    const totals = Object.fromEntries(rows.map(([theme, ...counts]) => [theme, Number(counts.at(-1))]));
    assert.deepEqual(totals, { 性能: 146, 导入导出: 121, 权限: 83, 界面: 62 });
    for (const [, ...counts] of rows) assert.equal(counts.slice(0, -1).reduce((sum, count) => sum + Number(count), 0), Number(counts.at(-1)));
  });

  test('the seeded result files are kept after a restart', async () => {
    const workflow = byTitle(SHOWCASE_TITLES.workflow);
    const closing = workflow.steps.at(-1).attempts.at(-1);
    await service.stop();
    const again = await startServer({ dataDir: service.dataDir, distDir: service.distDir, scenario: {} });
    try {
      const second = new TestClient(Number(new URL(again.url).port));
      await second.signInDesktop();
      const results = (await second.api(`/task-files/local/${closing.executionID}`)).json.results;
      assert.deepEqual(results.map((file) => file.id), closing.outputFiles.map((file) => file.id));
    } finally {
      await again.close();
    }
  });
});
