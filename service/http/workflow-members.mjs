// The task records that carry a workflow's attempts. They belong to the workflow: without it the
// history would list each as a conversation of its own, so they go to the recycle bin, come back
// and are deleted together with it.

/** Every step of every round, the planner included. */
function allSteps(workflow) {
  const rounds = [...(Array.isArray(workflow.rounds) ? workflow.rounds : []), workflow];
  return rounds.flatMap((round) => [round.planner, ...(Array.isArray(round.steps) ? round.steps : [])]).filter(Boolean);
}

function executionIDs(workflow) {
  const local = new Set();
  const remote = new Set();
  for (const step of allSteps(workflow)) {
    for (const attempt of Array.isArray(step.attempts) ? step.attempts : []) {
      if (typeof attempt?.executionID !== 'string') continue;
      (attempt.kind === 'remote' ? remote : local).add(attempt.executionID);
    }
  }
  return { local, remote };
}

/** Takes the workflow's task records out of the live lists and answers them. A task that came
 *  from another device stays: it is that device's conversation too. */
export function takeWorkflowMembers(record, workflow) {
  const ids = executionIDs(workflow);
  const network = record.network;
  const remoteTasks = network.remoteTasks.filter((remote) => ids.remote.has(remote.id));
  for (const remote of remoteTasks) if (typeof remote.localTaskID === 'string') ids.local.add(remote.localTaskID);
  const tasks = record.tasks.filter((task) => ids.local.has(task.id) && !task.remoteOrigin);
  removeEach(record.tasks, tasks);
  removeEach(network.remoteTasks, remoteTasks);
  return { tasks, remoteTasks };
}

// In place: the engine keeps the lists it pushes to.
function removeEach(list, taken) {
  for (const item of taken) list.splice(list.indexOf(item), 1);
}

/** Puts back what `takeWorkflowMembers` took, skipping an id that is live again. */
export function restoreWorkflowMembers(record, members) {
  const taskIDs = new Set(record.tasks.map((task) => task.id));
  const remoteIDs = new Set(record.network.remoteTasks.map((remote) => remote.id));
  record.tasks.push(...(members?.tasks ?? []).filter((task) => !taskIDs.has(task.id)));
  record.network.remoteTasks.push(...(members?.remoteTasks ?? []).filter((remote) => !remoteIDs.has(remote.id)));
}
