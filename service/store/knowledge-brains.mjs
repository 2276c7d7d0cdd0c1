// The Brains of the simulated collaboration network and the catalogues their Nodes share with
// this Node. A scenario may give its own ("knowledge.brains"); otherwise one online Brain with a
// busy build server and an offline laptop, and one offline Brain.
import { createHash } from 'node:crypto';

/** A stable UUID-shaped id from a seed text, so reloads and tests see the same ids. */
export function stableID(seed) {
  const hex = createHash('sha256').update(seed).digest('hex');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-4${hex.slice(13, 16)}-8${hex.slice(17, 20)}-${hex.slice(20, 32)}`;
}

function digest(text) {
  return createHash('sha256').update(text).digest('hex');
}

function sharedEntry(brainID, node, index, kind, name, description, category, body) {
  const id = stableID(`${brainID}/${node.nodeID}/${index}`);
  return {
    id, brainID, nodeID: node.nodeID, nodeName: node.nodeName, kind, name, description, category,
    revision: digest(`${id}\n${body}`), updatedAt: '2026-01-15T08:00:00.000Z', body,
  };
}

function defaultBrains() {
  const brainID = stableID('brain/research');
  const build = { nodeID: 'BuildServerNode00000000000000001', nodeName: '构建服务器', online: true };
  const laptop = { nodeID: 'DesignLaptopNode0000000000000002', nodeName: '设计部笔记本', online: false };
  const buildEntries = [];
  for (let index = 1; index <= 25; index += 1) {
    const skill = index % 3 === 0;
    buildEntries.push(sharedEntry(
      brainID, build, index, skill ? 'skill' : 'memory',
      skill ? `构建脚本 ${index}` : `构建笔记 ${index}`,
      skill ? `第 ${index} 号构建步骤的复用说明` : `构建服务器上第 ${index} 条记录`,
      skill ? 'Skills/构建' : `项目/构建/${index % 2 === 0 ? '决定' : '经验'}`,
      `# 构建 ${index}\n\n构建服务器分享的第 ${index} 条内容。`,
    ));
  }
  return [
    {
      id: brainID, name: '研发 Brain', online: true,
      nodes: [{ ...build, entries: buildEntries }, { ...laptop, entries: [] }],
    },
    { id: stableID('brain/design'), name: '设计 Brain', online: false, nodes: [] },
  ];
}

function normaliseBrain(brain) {
  if (brain === null || typeof brain !== 'object' || typeof brain.id !== 'string' || typeof brain.name !== 'string') return null;
  const nodes = (Array.isArray(brain.nodes) ? brain.nodes : []).filter((node) => node && typeof node.nodeID === 'string').map((node) => ({
    nodeID: node.nodeID,
    nodeName: String(node.nodeName ?? node.nodeID),
    online: node.online !== false,
    entries: (Array.isArray(node.entries) ? node.entries : []).map((entry, index) => sharedEntry(
      brain.id, { nodeID: node.nodeID, nodeName: String(node.nodeName ?? node.nodeID) }, entry.index ?? index,
      entry.kind === 'skill' ? 'skill' : 'memory', String(entry.name ?? ''), String(entry.description ?? ''),
      String(entry.category ?? ''), String(entry.body ?? ''),
    )),
  }));
  return { id: brain.id, name: brain.name, online: brain.online !== false, nodes };
}

export function simulatedBrains(scenarioBrains) {
  if (!Array.isArray(scenarioBrains)) return defaultBrains();
  return scenarioBrains.map(normaliseBrain).filter(Boolean);
}

export const SEARCH_PAGE_SIZE = 20;

/**
 * One page of a Brain's shared catalogue.
 * @returns {{ entries: object[], unavailable: string[], next: number | null }}
 */
export function searchBrain(brain, { kind, text, category, offset = 0, pageSize = SEARCH_PAGE_SIZE }) {
  const query = (text ?? '').trim().toLowerCase();
  const matches = [];
  const unavailable = [];
  for (const node of brain.nodes) {
    if (!node.online) {
      unavailable.push(node.nodeName);
      continue;
    }
    for (const entry of node.entries) {
      if (kind && entry.kind !== kind) continue;
      if (category && entry.category !== category && !entry.category.startsWith(`${category}/`)) continue;
      if (query && ![entry.name, entry.description, entry.category, entry.nodeName].join('\n').toLowerCase().includes(query)) continue;
      matches.push(entry);
    }
  }
  const page = matches.slice(offset, offset + pageSize).map(({ body: _body, ...entry }) => entry);
  return { entries: page, unavailable, next: offset + pageSize < matches.length ? offset + pageSize : null };
}
