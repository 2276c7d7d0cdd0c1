// Reads a Skill folder: its "SKILL.md" (front matter with name and description, then the body)
// and the list of its other files. Only reads; nothing in the folder is ever run. Links are not
// followed, so a folder cannot point the library at files outside it.
import { closeSync, fstatSync, lstatSync, openSync, readSync, readdirSync, constants } from 'node:fs';
import { isAbsolute, join, relative, sep } from 'node:path';

export const SKILL_FILE = 'SKILL.md';
const SKILL_FILE_MAX_BYTES = 256 * 1024;
const MAX_FILES = 500;
const MAX_DEPTH = 8;

export class SkillFolderError extends Error {
  constructor(code) {
    super(code);
    this.code = code;
  }
}

function readBoundedText(path, maxBytes) {
  let descriptor;
  try {
    descriptor = openSync(path, constants.O_RDONLY | (constants.O_NOFOLLOW ?? 0));
  } catch (error) {
    if (error.code === 'ENOENT') throw new SkillFolderError('knowledge_manifest_invalid');
    throw new SkillFolderError('knowledge_unsafe_path');
  }
  try {
    const stats = fstatSync(descriptor);
    if (!stats.isFile()) throw new SkillFolderError('knowledge_unsafe_path');
    if (stats.size > maxBytes) throw new SkillFolderError('knowledge_too_large');
    const buffer = Buffer.alloc(stats.size);
    let read = 0;
    while (read < stats.size) {
      const count = readSync(descriptor, buffer, read, stats.size - read, read);
      if (count === 0) break;
      read += count;
    }
    return new TextDecoder('utf-8', { fatal: true }).decode(buffer.subarray(0, read));
  } catch (error) {
    if (error instanceof SkillFolderError) throw error;
    throw new SkillFolderError('knowledge_manifest_invalid');
  } finally {
    closeSync(descriptor);
  }
}

function unquote(value) {
  const text = value.trim();
  if (text.length >= 2 && text.startsWith("'") && text.endsWith("'")) return text.slice(1, -1).replace(/''/g, "'");
  if (text.length >= 2 && text.startsWith('"') && text.endsWith('"')) {
    try { return JSON.parse(text); } catch { return null; }
  }
  return text;
}

/** The name, description and body of a "SKILL.md" text; null when its front matter lacks them. */
export function parseSkillMarkdown(text) {
  const normalised = text.replace(/\r\n?/g, '\n');
  const match = /^---\n([\s\S]*?)\n---(?:\n|$)([\s\S]*)$/.exec(normalised);
  if (!match) return null;
  const fields = {};
  for (const line of match[1].split('\n')) {
    const pair = /^(name|description):\s?(.*)$/.exec(line);
    if (pair) fields[pair[1]] = unquote(pair[2]);
  }
  if (typeof fields.name !== 'string' || typeof fields.description !== 'string') return null;
  const name = fields.name.trim();
  const description = fields.description.trim();
  if (name === '' || name.length > 120 || description === '' || description.length > 600) return null;
  return { name, description, body: match[2].trim() };
}

function listFiles(root) {
  const files = [];
  const walk = (folder, depth) => {
    if (depth > MAX_DEPTH) throw new SkillFolderError('knowledge_too_deep');
    for (const item of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, item.name);
      if (item.isSymbolicLink()) continue;
      if (item.isDirectory()) walk(path, depth + 1);
      else if (item.isFile()) {
        if (files.length >= MAX_FILES) throw new SkillFolderError('knowledge_too_large');
        files.push({ path: relative(root, path).split(sep).join('/'), bytes: lstatSync(path).size });
      }
    }
  };
  walk(root, 0);
  return files.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
}

/**
 * @param {string} directory an absolute path of a folder that directly holds "SKILL.md"
 * @returns {{ directory: string, text: string, name: string, description: string, body: string, files: {path: string, bytes: number}[] }}
 */
export function readSkillFolder(directory) {
  if (typeof directory !== 'string' || !isAbsolute(directory) || directory.includes('\0')) throw new SkillFolderError('knowledge_unsafe_path');
  let stats;
  try {
    stats = lstatSync(directory);
  } catch {
    throw new SkillFolderError('knowledge_not_found');
  }
  if (stats.isSymbolicLink() || !stats.isDirectory()) throw new SkillFolderError('knowledge_unsafe_path');
  const text = readBoundedText(join(directory, SKILL_FILE), SKILL_FILE_MAX_BYTES);
  const parsed = parseSkillMarkdown(text);
  if (!parsed) throw new SkillFolderError('knowledge_frontmatter_invalid');
  return { directory, text, ...parsed, files: listFiles(directory) };
}
