// The resource directory: the work folder and the tools and models each machine registered.
// POST "/resources/refresh" rebuilds it from the projects, the engine and the paired machines.
//
// Scenario key "resourceStatuses": { "<node id or name>": "stale" | "offline" | "unsupported" |
// "unknown" | "timeout" } gives those machines that status after a rebuild.
import { isoTime } from '../store/records.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

const STATUSES = new Set(['current', 'stale', 'offline', 'unsupported', 'unknown', 'timeout']);

function headFor(projects, preferredID, capabilities, checkedAt) {
  const project = projects.find((candidate) => candidate.id === preferredID) ?? projects[0];
  if (!project) return { state: 'unconfigured', workspaceID: null, workspaceName: null, error: '', capabilities, checkedAt };
  return { state: 'ready', workspaceID: project.id, workspaceName: project.name, error: '', capabilities, checkedAt };
}

/** The directory rebuilt from the workspace's records; an offline machine keeps its last head. */
export function rebuildResourceDirectory(record, scenarioStatuses, nowMs) {
  const checkedAt = isoTime(nowMs);
  const previous = new Map((Array.isArray(record.resourceDirectory) ? record.resourceDirectory : []).map((entry) => [entry.nodeID, entry]));
  const overrides = scenarioStatuses && typeof scenarioStatuses === 'object' ? scenarioStatuses : {};
  const statusOf = (node, fallback) => {
    const wanted = overrides[node.id] ?? overrides[node.name];
    return STATUSES.has(wanted) ? wanted : fallback;
  };
  const entries = [];
  const local = record.network.local;
  if (local) {
    const capabilities = record.engine.models.map((model) => ({
      id: model.id, name: model.name, status: record.engine.ready ? 'available' : 'unavailable', version: null,
    }));
    entries.push({ nodeID: local.id, status: statusOf(local, 'current'), head: headFor(record.projects, record.executionPolicy?.projectID, capabilities, checkedAt) });
  }
  for (const node of record.network.paired) {
    const status = statusOf(node, node.online ? 'current' : 'offline');
    const last = previous.get(node.id)?.head;
    if (status === 'current') {
      entries.push({ nodeID: node.id, status, head: headFor(node.worker?.projects ?? [], null, [], checkedAt) });
    } else {
      entries.push(last ? { nodeID: node.id, status, head: last } : { nodeID: node.id, status });
    }
  }
  return entries;
}

export function addResourceRoutes(router) {
  router.add('POST', '/resources/refresh', ({ app, user }) => {
    if (!user.owner) throw new HttpError(403, texts.ownerOnly);
    const record = app.workspace.record;
    record.resourceDirectory = rebuildResourceDirectory(record, app.scenario.resourceStatuses, app.now());
    app.commit();
    return {};
  });
}
