// The parts of the demonstration a newcomer should meet on the first start: a finished conversation
// whose reply uses the whole of markdown and shows its reasoning and tool calls, two tasks that wait
// for the person (an approval, a question), a collaborative workflow whose middle step moved to the
// paired device and whose round delivered files, and an older history to search and filter.
import { randomUUID } from 'node:crypto';

import { leavePeerTable, writeDeliveryNotes, writeReplyFile } from '../engine/result-files.mjs';
import { knowledgeRead } from '../engine/workflow-runner.mjs';
import { seededEntry } from '../store/knowledge-store.mjs';
import { isoTime, makeAttempt, makeMessage, makeRemoteTask, makeStep, makeTask, makeWorkflow } from '../store/records.mjs';

export const SHOWCASE_TITLES = Object.freeze({
  markdown: '把 CSV 导入改为流式解析',
  approval: '迁移测试数据库的表结构',
  question: '为 API 文档选择发布位置',
  workflow: '整理 Q3 客户反馈并生成分析表',
});

export const MARKDOWN_REPLY = [
  '## 改动概览',
  '',
  '导入器不再一次读入整个文件，而是按行解析并分批写入，内存占用与文件大小无关。',
  '',
  '| 文件 | 新增 | 删除 |',
  '|---|---:|---:|',
  '| src/import/csv.ts | 42 | 18 |',
  '| src/import/stream.ts | 67 | 0 |',
  '| test/import.test.ts | 35 | 4 |',
  '',
  '### 新的读取方式',
  '',
  '```ts',
  "import { createReadStream } from 'node:fs';",
  "import { createInterface } from 'node:readline';",
  '',
  'export async function* readRows(path: string): AsyncGenerator<string[]> {',
  '  const lines = createInterface({ input: createReadStream(path), crlfDelay: Infinity });',
  '  for await (const line of lines) {',
  "    if (line.trim() !== '') yield line.split(',');",
  '  }',
  '}',
  '```',
  '',
  '### 验收清单',
  '',
  '- [x] 200 MB 的样例文件可以导入，内存稳定在 60 MB 以下',
  '- [x] 原有的 38 个测试全部通过',
  '- [ ] 在生产数据的副本上再跑一次完整导入',
  '',
  '> 提示：分批大小默认 500 行，可在 `IMPORT_BATCH_ROWS` 中调整。',
].join('\n');

const REASONING = '先读现有的导入代码，确认它在哪里把整个文件读进内存；再看测试覆盖了哪些边界情况（空行、引号中的逗号），最后决定用 readline 逐行读取并分批写入。';

function richReply({ requestID, createdMs }) {
  const message = makeMessage({ role: 'assistant', text: MARKDOWN_REPLY, requestID, createdMs, completedMs: createdMs + 48_000 });
  message.parts = [
    { id: `${message.id}-reasoning`, type: 'reasoning', text: REASONING, truncated: false, endedAt: createdMs + 6_000 },
    {
      id: `${message.id}-read`, type: 'tool', name: 'read', title: 'src/import/csv.ts', status: 'completed', truncated: false,
      input: JSON.stringify({ path: 'src/import/csv.ts' }), output: "export function importCsv(path: string) {\n  const text = readFileSync(path, 'utf8');\n  …",
    },
    {
      id: `${message.id}-test`, type: 'tool', name: 'bash', title: 'npm test -- import', status: 'completed', truncated: false,
      input: JSON.stringify({ command: 'npm test -- import' }), output: 'Test Files  3 passed (3)\n     Tests  38 passed (38)\n  Duration  2.41s',
    },
    { id: `${message.id}-text`, type: 'text', text: MARKDOWN_REPLY, truncated: false },
  ];
  message.timing.reasoningTokens = 180;
  return message;
}

/** The conversation with the markdown reply, and the two that wait for an answer. */
function conversations({ owner, project, minutesAgo }) {
  const markdownRequest = randomUUID();
  const markdown = makeTask({
    title: SHOWCASE_TITLES.markdown,
    description: '导入大 CSV 文件时内存会暴涨。把导入改成流式解析，保持现有接口不变，并补上测试。',
    criteria: '导入 200 MB 文件时内存稳定；现有测试全部通过',
    state: 'accepted', creatorID: owner.id, projectID: project.id, sessionID: 'ses_demo_markdown', runAfter: 1,
    messages: [
      makeMessage({ role: 'user', text: '导入大 CSV 文件时内存会暴涨。把导入改成流式解析，保持现有接口不变，并补上测试。', requestID: markdownRequest, createdMs: minutesAgo(25) }),
      richReply({ requestID: markdownRequest, createdMs: minutesAgo(24) }),
    ],
    atMs: minutesAgo(25),
  });
  markdown.artifacts = [
    { file: 'src/import/csv.ts', additions: 1, deletions: 1, patch: '--- a/src/import/csv.ts\n+++ b/src/import/csv.ts\n@@ -1 +1 @@\n-const text = readFileSync(path, \'utf8\');\n+for await (const row of readRows(path)) batch.push(row);\n' },
  ];
  markdown.telemetry = {
    sessionID: 'ses_demo_markdown', runAfter: 1,
    usage: { tokens: { input: 18_400, output: 2_150, reasoning: 180, cacheRead: 9_600, cacheWrite: 0, total: 30_330 }, cost: 0.21, assistantMessages: 1 },
    todos: { state: 'available', truncated: false, items: [
      { status: 'completed', content: '找到把整个文件读入内存的位置' },
      { status: 'completed', content: '改成逐行读取并分批写入' },
      { status: 'completed', content: '补充空行和引号的测试' },
      { status: 'pending', content: '在生产数据副本上验证' },
    ] },
  };
  markdown.updatedAt = isoTime(minutesAgo(23));

  const waiting = (title, description, state, reply, startMinutes, sessionID) => {
    const requestID = randomUUID();
    const partial = makeMessage({ role: 'assistant', text: reply, requestID, createdMs: minutesAgo(startMinutes - 1) });
    return makeTask({
      title, description, state, creatorID: owner.id, projectID: project.id, sessionID, runAfter: 1,
      messages: [makeMessage({ role: 'user', text: description, requestID, createdMs: minutesAgo(startMinutes) }), partial],
      atMs: minutesAgo(startMinutes),
    });
  };
  const approval = waiting(SHOWCASE_TITLES.approval, '给测试数据库加上 orders.archived_at 列，并迁移已有数据。', 'waiting_approval',
    '迁移脚本已写好，执行前需要你确认要运行的命令。', 12, 'ses_demo_approval');
  approval.approvals = [{
    id: 'approval-demo-migrate', permission: 'bash', metadata: { command: 'npm run db:migrate -- --env test' }, patterns: ['npm run db:migrate *'],
  }];
  const question = waiting(SHOWCASE_TITLES.question, '把新的 API 文档发布出去，先问清楚放在哪里。', 'waiting_input',
    'API 文档已生成，发布之前需要确认位置。', 8, 'ses_demo_question');
  question.questions = [{
    id: 'question-demo-publish',
    questions: [{
      question: 'API 文档发布到哪里？',
      options: [
        { label: '项目 Wiki', description: '团队成员都能看到，随代码版本更新' },
        { label: '内部文档站', description: '需要重新部署文档站' },
      ],
    }],
  }];
  return [markdown, approval, question];
}

// The round's table as the paired device left it: the feedback by theme and month, whose totals
// are the figures the closing step reports.
const FEEDBACK_TABLE = ['主题,7 月,8 月,9 月,合计', '性能,55,53,38,146', '导入导出,35,40,46,121', '权限,28,27,28,83', '界面,22,21,19,62', ''].join('\n');

/**
 * The collaborative round as the engine leaves it: the planner, three steps, the middle one moved
 * to the paired device, the peer's table waiting there and the closing step's notes here.
 */
function collaborativeWorkflow(app, { owner, project, local, peer, knowledge, nowMs, minutesAgo }) {
  const workflowID = randomUUID();
  const requestID = randomUUID();
  const description = '整理第三季度的客户反馈：按主题分类，统计每类的数量和趋势，生成一张分析表并写出主要结论。';
  const collaboration = { workflowID };
  const taskOf = (title, text, reply, minutes) => {
    const task = makeTask({
      title, description: text, state: 'accepted', creatorID: owner.id, projectID: project.id, sessionID: `ses_${randomUUID().slice(0, 8)}`,
      runAfter: 1, collaboration, atMs: minutesAgo(minutes),
      messages: [
        makeMessage({ role: 'user', text, requestID, createdMs: minutesAgo(minutes) }),
        makeMessage({ role: 'assistant', text: reply, requestID, createdMs: minutesAgo(minutes - 1), completedMs: minutesAgo(minutes - 2) }),
      ],
    });
    return task;
  };
  const points = '要点：反馈共 412 条，分为性能、导入导出、权限和界面四类；需要按月统计趋势。';
  const handed = '要点已整理；分类统计需要配对设备上的数据分析环境，转交处理。';
  const peerDone = '配对设备已按主题和月份统计完毕，分析表见「处理结果.csv」。';
  const closing = '## 第三季度客户反馈\n\n- **性能**：146 条，9 月比 7 月下降 31%\n- **导入导出**：121 条，集中在大文件导入\n- **权限**：83 条\n- **界面**：62 条\n\n结论：大文件导入是下季度最值得投入的方向。';
  const planner = taskOf('规划任务', description, '计划包含 3 个步骤', 95);
  const s1Task = taskOf('整理反馈要点', `整理这条请求的要点：${description}`, points, 94);
  const s2Task = taskOf('统计分类数据', '按要点统计分类数据，需要时交给配对设备。', handed, 90);
  const s3Task = taskOf('汇总分析结论', '汇总前面步骤的结果并给出交付说明。', closing, 80);
  // The steps read the library's note on the importer, the part most of the feedback is about,
  // when the library starts with it.
  const seed = knowledge.find((each) => each.id !== undefined && each.name === IMPORTER_NOTE);
  const note = seed && seededEntry(seed, { nodeID: local.id, at: isoTime(nowMs) });
  for (const [task, minutes] of [[s1Task, 93], [s2Task, 89], [s3Task, 79]]) task.knowledgeReads = note ? [knowledgeRead(note, local.id, isoTime(minutesAgo(minutes)))] : [];

  const remote = makeRemoteTask({ title: '统计分类数据', description: `按要点统计分类数据。\n\n${handed}`, ownerNodeID: local.id, targetNodeID: peer.id, requestedProjectID: project.id, atMs: minutesAgo(88) });
  Object.assign(remote, {
    status: 'accepted', deliveryPending: false, transmissionState: 'delivered', deliveredAt: isoTime(minutesAgo(88)), executionSequence: 1,
    executionState: 'accepted', executionSummary: peerDone, updatedAt: isoTime(minutesAgo(84)),
    queueReceipt: { state: 'admitted', position: null, reason: null, updatedAt: isoTime(minutesAgo(88)) },
  });

  const completed = (task, nodeID, summary, minutes) => makeAttempt({ executionID: task.id, nodeID, phase: 'completed', summary, outcome: { kind: 'completed', summary }, atMs: minutesAgo(minutes) });
  const s1 = makeStep({ id: 's1', title: '整理反馈要点', instructions: s1Task.description, state: 'completed', nodeID: local.id, checkpoint: points, attempts: [completed(s1Task, local.id, points, 92)] });
  const handoffAttempt = makeAttempt({ executionID: s2Task.id, nodeID: local.id, phase: 'completed', summary: handed, outcome: { kind: 'handoff', checkpoint: handed }, atMs: minutesAgo(89) });
  const peerAttempt = makeAttempt({ number: 2, executionID: remote.id, nodeID: peer.id, phase: 'completed', summary: peerDone, outcome: { kind: 'completed', summary: peerDone }, atMs: minutesAgo(84) });
  peerAttempt.kind = 'remote';
  const s2 = makeStep({ id: 's2', title: '统计分类数据', instructions: s2Task.description, state: 'completed', dependsOn: ['s1'], nodeID: peer.id, checkpoint: peerDone, attempts: [handoffAttempt, peerAttempt] });
  const s3 = makeStep({ id: 's3', title: '汇总分析结论', instructions: s3Task.description, state: 'completed', dependsOn: ['s2'], nodeID: local.id, checkpoint: closing, attempts: [completed(s3Task, local.id, closing, 78)] });

  const workflow = makeWorkflow({
    id: workflowID, title: SHOWCASE_TITLES.workflow, description,
    summary: '先在本机整理要点，再交给配对设备处理数据，最后在本机汇总结果。',
    state: 'completed', planVersion: 1, requestID, creatorID: owner.id, originNodeID: local.id, projectID: project.id, atMs: minutesAgo(96),
    planner: makeStep({ id: 'planner', title: '规划任务', state: 'completed', checkpoint: '计划包含 3 个步骤', attempts: [completed(planner, local.id, '计划包含 3 个步骤', 95)] }),
    steps: [s1, s2, s3],
  });
  workflow.events = [{ id: randomUUID(), kind: 'query', text: '查询可执行设备：本机与 1 台配对设备满足条件' }];
  workflow.handoffs = [{ id: randomUUID(), stepID: 's2', fromAttempt: 1, toAttempt: 2, fromNodeID: local.id, toNodeID: peer.id, phase: 'completed', reason: '数据处理需要配对设备的软件' }];
  peerAttempt.outputFiles = [leavePeerTable(app, remote.id, peer.id, FEEDBACK_TABLE)];
  s3.attempts[0].outputFiles = [writeDeliveryNotes(app, s3Task.id, workflow)];
  workflow.updatedAt = isoTime(minutesAgo(77));
  return { workflow, tasks: [planner, s1Task, s2Task, s3Task], remote };
}

const HISTORY = [
  { title: '修复登录页在窄屏上的布局', state: 'accepted', reply: '登录表单在 360 px 宽度下不再溢出，已在三种常见机型的尺寸上检查。', hours: 26 },
  { title: '给订单接口加上分页', state: 'accepted', reply: '订单列表支持 `page` 和 `pageSize` 参数，默认每页 50 条。', hours: 30 },
  { title: '排查夜间构建变慢的原因', state: 'accepted', reply: '构建变慢来自未命中的依赖缓存；恢复缓存键后构建从 14 分钟降到 6 分钟。', hours: 50 },
  { title: '更新第三方依赖的安全补丁', state: 'failed', reply: '两个依赖的新版本改变了接口，升级已回滚，需要人工确认。', hours: 74, error: '任务执行失败' },
  { title: '为设置页补充键盘操作说明', state: 'stopped', reply: '已整理了前两节的快捷键说明。', hours: 98 },
  { title: 'Write the onboarding checklist', state: 'accepted', reply: 'The checklist covers accounts, devices and the first project folder.', hours: 122 },
];

/** Older finished conversations of both people, in different states and folders. */
function history({ owner, member, project, nowMs }) {
  return HISTORY.map((entry, index) => {
    const atMs = nowMs - entry.hours * 3_600_000;
    const requestID = randomUUID();
    const task = makeTask({
      title: entry.title, state: entry.state, creatorID: index % 3 === 2 ? member.id : owner.id, projectID: index % 2 === 0 ? project.id : null,
      sessionID: `ses_demo_history_${index}`, runAfter: 1, atMs,
      messages: [
        makeMessage({ role: 'user', text: entry.title, requestID, createdMs: atMs }),
        makeMessage({ role: 'assistant', text: entry.reply, requestID, createdMs: atMs + 60_000, completedMs: atMs + 120_000 }),
      ],
    });
    if (entry.error) task.error = entry.error;
    task.updatedAt = isoTime(atMs + 120_000);
    return task;
  });
}

const IMPORTER_NOTE = '导入器的设计说明';

/**
 * The showcase records laid beside the demonstration's own; result files go to the task-file
 * store, so this needs the running service. `knowledge` holds the seeds the library starts with.
 */
export function showcaseRecords(app, { owner, member, project, local, peer, knowledge, nowMs }) {
  const minutesAgo = (minutes) => nowMs - minutes * 60_000;
  const talks = conversations({ owner, project, minutesAgo });
  writeReplyFile(app, talks[0]);
  const collaborative = collaborativeWorkflow(app, { owner, project, local, peer, knowledge, nowMs, minutesAgo });
  return {
    tasks: [...talks, ...collaborative.tasks, ...history({ owner, member, project, nowMs })],
    workflows: [collaborative.workflow],
    remoteTasks: [collaborative.remote],
  };
}
