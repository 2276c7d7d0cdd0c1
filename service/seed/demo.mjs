// The demonstration workspace a new data directory starts with: an engine with models, this
// device and two paired ones, a project folder, and conversations in different states (with the
// showcase of demo-showcase.mjs).
import { randomUUID } from 'node:crypto';

import { isoTime, makeAttempt, makeMessage, makeNode, makeStep, makeTask, makeWorkflow } from '../store/records.mjs';
import { RECORD_DEFAULTS } from '../store/workspace.mjs';
import { demoDevices } from './demo-devices.mjs';
import { showcaseRecords } from './demo-showcase.mjs';

const TARNWEY_PROVIDER = { providerID: 'tarnwey', providerName: 'Tarnwey', accountName: '团队账号' };
export const DEMO_MODELS = [
  { id: 'tarnwey/coder-large', name: 'Coder Large', ...TARNWEY_PROVIDER, modelName: 'Coder Large', contextWindow: 128_000, supportsImages: true, reasoningEfforts: ['low', 'medium', 'high'] },
  { id: 'tarnwey/coder-fast', name: 'Coder Fast', ...TARNWEY_PROVIDER, modelName: 'Coder Fast', contextWindow: 32_000, reasoningEfforts: [] },
  { id: 'openlab/long-reader', name: 'Long Reader · OpenLab', contextWindow: 1_048_576, reasoningEfforts: ['minimal', 'low', 'high', 'xhigh'] },
];

export const DEMO_USERS = [
  { name: '林晓', owner: true },
  { name: '陈默', owner: false },
];

/**
 * The device records every seed has: an engine with models, execution settings that name one of
 * them (a conversation without a model of its own runs with it), and this device.
 */
export function baseRecords({ nowMs }) {
  return {
    engine: { ready: true, error: '', version: '1.4.2', models: DEMO_MODELS },
    defaultModel: DEMO_MODELS[0].id,
    executionPolicy: { ...RECORD_DEFAULTS.executionPolicy, model: DEMO_MODELS[0].id },
    network: { local: makeNode({ name: '本机工作站', local: true, nowMs, load: { cpuPercent: 18, memoryUsedPercent: 46 } }) },
  };
}

/**
 * @param {object} app the service, whose task-file store keeps the seeded result files
 * @param {{ owner: {id: string}, member: {id: string}, nowMs: number, projectDirectory: string, knowledge: object[] }} options
 *   knowledge: the seeds this device's knowledge library starts with
 */
export function demoRecords(app, { owner, member, nowMs, projectDirectory, knowledge }) {
  const minutesAgo = (minutes) => nowMs - minutes * 60_000;
  const base = baseRecords({ nowMs });
  const local = base.network.local;
  const project = { id: randomUUID(), name: 'tarnwey-web', directory: projectDirectory };
  local.worker.projects = [{ id: project.id, name: project.name }];
  // Each device reports its own load: the build server runs other people's builds.
  const buildServer = makeNode({ name: '构建服务器', icon: 'terminal', nowMs, cores: 32, memoryGiB: 128, load: { cpuPercent: 37, memoryUsedPercent: 28 } });
  const laptop = makeNode({ name: '设计部笔记本', icon: 'laptop', online: false, nowMs, cores: 8, memoryGiB: 16, load: { cpuPercent: 9, memoryUsedPercent: 63 } });

  const conversation = (requestID, user, reply, startMinutes) => [
    makeMessage({ role: 'user', text: user, requestID, createdMs: minutesAgo(startMinutes) }),
    makeMessage({ role: 'assistant', text: reply, requestID, createdMs: minutesAgo(startMinutes - 1), completedMs: minutesAgo(startMinutes - 2) }),
  ];

  const releaseNotesRequest = randomUUID();
  const releaseNotes = makeTask({
    title: '整理 0.1.35 的发布说明',
    description: '根据合并记录整理 0.1.35 的发布说明，按新功能、修复和已知问题分组。',
    criteria: '发布说明覆盖所有已合并的变更',
    state: 'accepted', creatorID: owner.id, projectID: project.id, sessionID: 'ses_demo_release_notes', runAfter: 1, model: DEMO_MODELS[0].id,
    messages: conversation(releaseNotesRequest, '根据合并记录整理 0.1.35 的发布说明，按新功能、修复和已知问题分组。',
      '已整理发布说明：新功能 4 项、修复 7 项、已知问题 1 项，写入 docs/release-notes/0.1.35.md。', 180),
    atMs: minutesAgo(180),
  });
  releaseNotes.artifacts = [{ file: 'docs/release-notes/0.1.35.md', additions: 2, deletions: 0, patch: '--- /dev/null\n+++ b/docs/release-notes/0.1.35.md\n@@ -0,0 +1,2 @@\n+# 0.1.35\n+## 新功能\n' }];
  releaseNotes.updatedAt = isoTime(minutesAgo(177));

  const failed = makeTask({
    title: '升级构建工具链',
    description: '把构建工具链升级到最新的主版本，并修复因此出现的类型错误。',
    state: 'failed', creatorID: member.id, projectID: project.id, sessionID: 'ses_demo_failed', runAfter: 1, model: DEMO_MODELS[0].id,
    messages: conversation(randomUUID(), '把构建工具链升级到最新的主版本，并修复因此出现的类型错误。',
      '升级后有 3 处类型错误需要人工确认接口变化，已停止修改。', 300),
    atMs: minutesAgo(300),
  });
  failed.error = '任务执行失败';

  // Every local attempt names a task of this device's, the planner's too, so its records open.
  const plannerTask = ({ workflowID, requestID, creatorID, projectID = null, description, summary, minutes }) => makeTask({
    title: '规划任务', description, state: 'accepted', creatorID, projectID, sessionID: `ses_${randomUUID().slice(0, 8)}`, runAfter: 1,
    collaboration: { workflowID }, messages: conversation(requestID, description, summary, minutes), atMs: minutesAgo(minutes),
  });
  const plannerStep = (task, summary, minutes) => makeStep({
    id: 'planner', title: '规划任务', state: 'completed',
    attempts: [makeAttempt({ executionID: task.id, nodeID: local.id, phase: 'completed', summary, atMs: minutesAgo(minutes) })],
  });

  const workflowRequest = randomUUID();
  const workflowID = randomUUID();
  const collect = makeTask({
    title: '收集本周的任务数据', state: 'accepted', creatorID: owner.id, projectID: project.id,
    sessionID: 'ses_demo_collect', runAfter: 1, collaboration: { workflowID },
    messages: conversation(workflowRequest, '从任务记录中汇总本周完成、进行中和失败的任务数量。', '本周完成 18 项，进行中 4 项，失败 2 项。', 60),
    atMs: minutesAgo(60),
  });
  const chart = makeTask({
    title: '生成周报图表', state: 'accepted', creatorID: owner.id, projectID: project.id,
    sessionID: 'ses_demo_chart', runAfter: 1, collaboration: { workflowID },
    messages: conversation(workflowRequest, '用汇总数据生成一张柱状图，写入周报。', '已生成 reports/weekly.svg 并插入周报第二节。', 55),
    atMs: minutesAgo(55),
  });
  const completedAttempt = (task, minutes, summary) => makeAttempt({
    executionID: task.id, nodeID: local.id, phase: 'completed', summary, outcome: { kind: 'completed', summary }, atMs: minutesAgo(minutes),
  });
  const weeklyDescription = '统计本周的任务完成情况，并为周报生成一张图表。';
  const weeklyPlanner = plannerTask({
    workflowID, requestID: workflowRequest, creatorID: owner.id, projectID: project.id, description: weeklyDescription, summary: '计划包含 2 个步骤', minutes: 62,
  });
  const weekly = makeWorkflow({
    id: workflowID,
    title: '为周报生成任务统计图表',
    description: weeklyDescription,
    summary: '先汇总数据，再生成图表。',
    state: 'completed', planVersion: 1, requestID: workflowRequest, creatorID: owner.id, originNodeID: local.id,
    projectID: project.id, atMs: minutesAgo(62),
    planner: plannerStep(weeklyPlanner, '计划包含 2 个步骤', 61),
    steps: [
      makeStep({ id: 'collect', title: collect.title, state: 'completed', nodeID: local.id, checkpoint: '本周完成 18 项，进行中 4 项，失败 2 项。', attempts: [completedAttempt(collect, 58, '本周完成 18 项，进行中 4 项，失败 2 项。')] }),
      makeStep({ id: 'chart', title: chart.title, state: 'completed', dependsOn: ['collect'], nodeID: local.id, checkpoint: '图表已写入周报。', attempts: [completedAttempt(chart, 53, '已生成 reports/weekly.svg 并插入周报第二节。')] }),
    ],
  });
  weekly.updatedAt = isoTime(minutesAgo(53));

  const stoppedID = randomUUID();
  const stoppedRequest = randomUUID();
  const stoppedDescription = '在构建服务器上运行完整的回归测试，并汇总失败用例。';
  const stoppedPlanner = plannerTask({
    workflowID: stoppedID, requestID: stoppedRequest, creatorID: member.id, description: stoppedDescription, summary: '计划包含 1 个步骤', minutes: 240,
  });
  const stopped = makeWorkflow({
    id: stoppedID,
    title: '在构建服务器上跑完整回归测试',
    description: stoppedDescription,
    state: 'stopped', planVersion: 1, requestID: stoppedRequest, creatorID: member.id, originNodeID: local.id, atMs: minutesAgo(240),
    planner: plannerStep(stoppedPlanner, '计划包含 1 个步骤', 239),
    steps: [makeStep({ id: 'regression', title: '运行回归测试', state: 'cancelled', nodeID: buildServer.id, checkpoint: '已按要求停止。' })],
  });
  stopped.updatedAt = isoTime(minutesAgo(230));

  const showcase = showcaseRecords(app, { owner, member, project, local, peer: buildServer, knowledge, nowMs });
  const tasks = [releaseNotes, failed, weeklyPlanner, collect, chart, stoppedPlanner, ...showcase.tasks];
  // Each conversation ran with a model this engine offers, so it can be continued as it is.
  for (const task of tasks) task.model ??= DEMO_MODELS[0].id;

  return {
    ...base,
    network: { ...base.network, paired: [buildServer, laptop], remoteTasks: showcase.remoteTasks, ...demoDevices({ nowMs, local, paired: [buildServer, laptop] }) },
    projects: [project],
    tasks,
    workflows: [weekly, stopped, ...showcase.workflows],
    resourceDirectory: [{ nodeID: local.id, status: 'current', head: { state: 'ready', workspaceID: project.id, workspaceName: project.name, error: '', capabilities: [], checkedAt: isoTime(nowMs) } }],
  };
}
