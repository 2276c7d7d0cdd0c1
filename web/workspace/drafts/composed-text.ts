// The text a draft turns into when it is sent, and the reading of such a text back into its quote,
// reference badges and body. The two must stay inverse to each other for the blocks they write.
import type { ContextReference, MessageQuote } from './draft-model';

export const REFERENCES_HEADER = '[Tarnwey Context References]';

function field(value: string, max: number): string {
  return value.replace(/[\r\n]+/g, ' ').trim().slice(0, max);
}

function referenceLine(reference: ContextReference): string {
  if (reference.kind === 'file') return `- @file ${field(reference.path, 500)}`;
  const details =
    `category: ${field(reference.category, 120)}, id: ${reference.entryID}, rev: ${reference.revision.slice(0, 12)}`;
  const description = field(reference.description, 140);
  return `- #${reference.kind} ${field(reference.name, 120)} (${details})${description ? ` — ${description}` : ''}`;
}

export function composeMessageText(
  text: string,
  quote?: MessageQuote | null,
  references?: readonly ContextReference[] | null,
): string {
  let body = text;
  if (references && references.length > 0) {
    body = [REFERENCES_HEADER, ...references.map(referenceLine)].join('\n') + '\n\n' + text;
  }
  if (quote) {
    const header = `> [${quote.author === 'assistant' ? 'Tarnwey' : 'User'}]`;
    const lines = quote.text.replace(/\r\n?/g, '\n').split('\n').map((line) => `> ${line}`);
    body = [header, ...lines].join('\n') + '\n\n' + body;
  }
  return body;
}

export interface ReferenceBadge {
  kind: 'file' | 'skill' | 'memory';
  label: string;
  detail: string;
}

export interface ParsedMessage {
  quote: MessageQuote | null;
  badges: ReferenceBadge[];
  text: string;
}

function readQuote(message: string): { quote: MessageQuote; rest: string } | null {
  const header = /^> \[(Tarnwey|User)\]\n/.exec(message);
  if (!header) return null;
  const lines = message.slice(header[0].length).split('\n');
  const quoted: string[] = [];
  let index = 0;
  while (index < lines.length && lines[index]!.startsWith('> ')) {
    quoted.push(lines[index]!.slice(2));
    index += 1;
  }
  // The block must be closed by an empty line.
  if (quoted.length === 0 || index >= lines.length || lines[index] !== '') return null;
  const text = quoted.join('\n');
  if (text.trim() === '' || text.length > 12_000) return null;
  return {
    quote: { text, author: header[1] === 'Tarnwey' ? 'assistant' : 'user' },
    rest: lines.slice(index + 1).join('\n'),
  };
}

const KNOWLEDGE_LINE = /^- #(skill|memory) (.+?) \(([^)]*)\)(?: — (.*))?$/;

function readReferences(message: string): { badges: ReferenceBadge[]; rest: string } | null {
  if (!message.startsWith(`${REFERENCES_HEADER}\n`)) return null;
  const after = message.slice(REFERENCES_HEADER.length + 1);
  const end = after.indexOf('\n\n');
  if (end < 0) return null;
  const badges: ReferenceBadge[] = [];
  for (const line of after.slice(0, end).split('\n')) {
    if (line.startsWith('- @file ')) {
      badges.push({ kind: 'file', label: line.slice(8), detail: '工作区文件' });
      continue;
    }
    const knowledge = KNOWLEDGE_LINE.exec(line);
    if (knowledge) {
      const description = knowledge[4] ?? '';
      badges.push({ kind: knowledge[1] as 'skill' | 'memory', label: knowledge[2]!, detail: description || knowledge[3]! });
    }
  }
  if (badges.length === 0) return null;
  return { badges, rest: after.slice(end + 2) };
}

export function parseMessageText(message: string): ParsedMessage {
  const quoted = readQuote(message);
  const afterQuote = quoted ? quoted.rest : message;
  const references = readReferences(afterQuote);
  return {
    quote: quoted ? quoted.quote : null,
    badges: references ? references.badges : [],
    text: references ? references.rest : afterQuote,
  };
}
