// Fills a new data directory: the demonstration workspace unless the scenario asks for an empty
// one, then the scenario's own accounts, invitations and records laid over it. A workspace whose
// file was damaged starts empty: laying the demonstration over someone's lost work would mislead.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { KnowledgeStore } from '../store/knowledge-store.mjs';
import { DEMO_KNOWLEDGE, seedDemoProject } from './demo-project.mjs';
import { baseRecords, DEMO_USERS, demoRecords } from './demo.mjs';
import { seedLongConversation } from './long-conversation.mjs';
import { seedManyConversations } from './many-conversations.mjs';

/**
 * @param {{ accounts: import('../store/accounts.mjs').Accounts, workspace: import('../store/workspace.mjs').WorkspaceStore,
 *           dataDir: string, scenario: object, now: () => number }} app
 */
export async function seedDataDirectory(app) {
  const { accounts, workspace, dataDir, scenario, now } = app;
  if (!workspace.isNew) return false;
  const nowMs = now();
  if (workspace.wasDamaged) {
    workspace.seed(baseRecords({ nowMs }));
    return true;
  }
  const empty = scenario.seed === 'empty';
  if (!empty && accounts.users().length === 0) await accounts.addSeedUsers(DEMO_USERS);
  if (Array.isArray(scenario.users)) await accounts.addSeedUsers(scenario.users);
  if (Array.isArray(scenario.invitations)) accounts.addInvitations(scenario.invitations);

  let record;
  if (empty) {
    record = baseRecords({ nowMs });
  } else {
    const [owner, member] = [accounts.owner(), accounts.users().find((user) => !user.owner) ?? accounts.owner()];
    const projectDirectory = join(dataDir, 'projects', 'tarnwey-web');
    mkdirSync(projectDirectory, { recursive: true });
    seedDemoProject(projectDirectory);
    // A scenario that brings its own knowledge entries gets only those.
    const knowledge = Array.isArray(scenario.knowledge?.entries) ? [] : DEMO_KNOWLEDGE;
    record = demoRecords(app, { owner, member, nowMs, projectDirectory, knowledge });
    if (knowledge.length > 0) new KnowledgeStore({ dataDir, nodeID: () => record.network.local.id, now, seedEntries: knowledge });
  }
  const overlay = scenario.records && typeof scenario.records === 'object' ? scenario.records : {};
  const seeded = { ...record, ...overlay, network: { ...record.network, ...(overlay.network ?? {}) } };
  seedLongConversation(seeded, scenario.longConversation, accounts.owner()?.id ?? '', nowMs);
  seedManyConversations(seeded, scenario.manyConversations, accounts.owner()?.id ?? '', nowMs);
  workspace.seed(seeded);
  return true;
}
