// The stand-in's rendering of one part of a document: text and Markdown by 24,000 characters,
// CSV, TSV and .xlsx by 100 rows, .docx paragraphs, runs and tables (and the HTML parts it embeds)
// as HTML, and PDFs only as kind "pdf" (the page draws them itself).
import { readZip } from './zip-reader.mjs';

export const MAX_PREVIEW_BYTES = 32 * 1024 * 1024;
export const MAX_EDIT_BYTES = 256 * 1024;
const TEXT_PART = 24_000;
const TABLE_PART = 100;
const MAX_COLUMNS = 100;
const TEXT_KINDS = new Set('txt log json jsonl yaml yml xml html htm svg mdx js jsx ts tsx css py rs go java c h cpp sh ps1 toml ini sql'.split(' '));

export class OfficeError extends Error {
  constructor(code) {
    super(code);
    this.code = code;
  }
}

export function extensionOf(name) {
  return name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '';
}

export function documentKind(name) {
  const extension = extensionOf(name);
  if (extension === 'pdf') return 'pdf';
  if (extension === 'docx') return 'word';
  if (['xlsx', 'csv', 'tsv'].includes(extension)) return 'table';
  if (extension === 'md') return 'markdown';
  if (TEXT_KINDS.has(extension)) return 'text';
  return null;
}

function utf8(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    throw new OfficeError('office_invalid');
  }
}

/** Whether the dialog may edit this file: whole UTF-8 TXT or Markdown up to 256 KiB. */
export function isEditable(name, bytes) {
  if (!['txt', 'md'].includes(extensionOf(name)) || bytes.length > MAX_EDIT_BYTES) return false;
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return true;
  } catch {
    return false;
  }
}

function textPart(kind, text, offset, editable) {
  const start = Math.min(offset, text.length);
  const next = start + TEXT_PART;
  const part = { kind, text: text.slice(start, next), offset: start, truncated: next < text.length, editable: editable && start === 0 && next >= text.length, warnings: [] };
  if (next < text.length) part.nextOffset = next;
  return part;
}

function splitDelimited(text, delimiter) {
  const rows = [];
  let row = [];
  let cell = '';
  let quoted = false;
  for (let index = 0; index < text.length; index += 1) {
    const character = text[index];
    if (quoted) {
      if (character === '"' && text[index + 1] === '"') {
        cell += '"';
        index += 1;
      } else if (character === '"') quoted = false;
      else cell += character;
    } else if (character === '"') quoted = true;
    else if (character === delimiter) {
      row.push(cell);
      cell = '';
    } else if (character === '\n' || character === '\r') {
      if (character === '\r' && text[index + 1] === '\n') index += 1;
      row.push(cell);
      rows.push(row);
      row = [];
      cell = '';
    } else cell += character;
  }
  if (cell !== '' || row.length > 0) {
    row.push(cell);
    rows.push(row);
  }
  return rows;
}

function tablePart(rows, offset, sheets) {
  const start = Math.min(offset, rows.length);
  const slice = rows.slice(start, start + TABLE_PART);
  const widest = slice.reduce((most, row) => Math.max(most, row.length), 0);
  const warnings = widest > MAX_COLUMNS ? ['office_columns_truncated'] : [];
  const part = {
    kind: 'table',
    sheets,
    columns: Math.min(widest, MAX_COLUMNS),
    rows: slice.map((row) => row.slice(0, MAX_COLUMNS)),
    offset: start,
    truncated: start + TABLE_PART < rows.length,
    editable: false,
    warnings,
  };
  if (part.truncated) part.nextOffset = start + TABLE_PART;
  return part;
}

const decodeXml = (text) =>
  text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&#(\d+);/g, (_, n) => String.fromCodePoint(Number(n))).replace(/&amp;/g, '&');
const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

function columnIndex(reference) {
  const letters = /^[A-Z]+/.exec(reference)?.[0] ?? 'A';
  return [...letters].reduce((sum, letter) => sum * 26 + letter.charCodeAt(0) - 64, 0) - 1;
}

function workbookPart(bytes, sheet, offset) {
  const zip = readZip(bytes);
  const workbook = zip.read('xl/workbook.xml')?.toString('utf8') ?? '';
  const sheets = [...workbook.matchAll(/<sheet\b[^>]*\bname="([^"]*)"/g)].map((match) => ({ name: decodeXml(match[1]) }));
  if (sheet >= sheets.length) throw new OfficeError('office_sheet');
  const shared = [...(zip.read('xl/sharedStrings.xml')?.toString('utf8') ?? '').matchAll(/<si>([\s\S]*?)<\/si>/g)].map((match) =>
    [...match[1].matchAll(/<t[^>]*>([\s\S]*?)<\/t>/g)].map((text) => decodeXml(text[1])).join(''),
  );
  const xml = zip.read(`xl/worksheets/sheet${sheet + 1}.xml`)?.toString('utf8') ?? '';
  const rows = [];
  for (const row of xml.matchAll(/<row\b[^>]*>([\s\S]*?)<\/row>/g)) {
    const cells = [];
    for (const cell of row[1].matchAll(/<c\b([^>]*?)(?:\/>|>([\s\S]*?)<\/c>)/g)) {
      const attributes = cell[1];
      const body = cell[2] ?? '';
      const index = columnIndex(/\br="([A-Z]+)\d+"/.exec(attributes)?.[1] ?? 'A');
      const type = /\bt="(\w+)"/.exec(attributes)?.[1];
      const value = /<v>([\s\S]*?)<\/v>/.exec(body)?.[1];
      let text = '';
      if (type === 's' && value !== undefined) text = shared[Number(value)] ?? '';
      else if (type === 'inlineStr') text = [...body.matchAll(/<t[^>]*>([\s\S]*?)<\/t>/g)].map((match) => decodeXml(match[1])).join('');
      else if (value !== undefined) text = decodeXml(value);
      while (cells.length < index) cells.push('');
      cells[index] = text;
    }
    rows.push(cells);
  }
  return tablePart(rows, offset, sheets);
}

// A .docx body's elements that the preview keeps: tables with their rows and cells, paragraphs
// (headings by their style), runs with bold, italic and underline, line breaks and tabs, and the
// text itself. Everything else (properties, drawings, fields) only contributes its text.
const WORD_TOKEN = /<(\/?)w:(tbl|tr|tc|p|r|t|b|i|u|br|tab|pStyle|gridSpan|rPr|pPr|tcPr)\b([^>]*?)(\/?)>|<w:altChunk\b[^>]*\br:id="([^"]+)"[^>]*\/>|([^<]+)|<[^>]*>/g;
const MAX_TABLE_DEPTH = 8;

function attribute(attributes, name) {
  return new RegExp(`\\bw:${name}="([^"]*)"`).exec(attributes)?.[1];
}

// A run property is on unless its value turns it off ("0", "false", "off"; "none" for underline).
function toggledOn(attributes) {
  const value = attribute(attributes, 'val');
  return value === undefined || !['0', 'false', 'off', 'none'].includes(value);
}

function wordPart(bytes) {
  const zip = readZip(bytes);
  const document = zip.read('word/document.xml')?.toString('utf8');
  if (document === undefined || document === null) throw new OfficeError('office_invalid');
  const relations = zip.read('word/_rels/document.xml.rels')?.toString('utf8') ?? '';
  const targets = new Map([...relations.matchAll(/<Relationship\b[^>]*\bId="([^"]+)"[^>]*\bTarget="([^"]+)"/g)].map((match) => [match[1], match[2]]));

  const html = [];
  const text = [];
  // Open containers, innermost last: a table, row or cell gathers its children's HTML and text.
  const open = [];
  const out = () => (open.length > 0 ? open[open.length - 1].html : html);
  let paragraph = null; // { html: [], text: '', heading }
  let run = null; // { text: '', bold, italic, underline }
  let inRunProperties = false;
  let inText = false;
  let tableDepth = 0;
  let skippedDepth = 0;

  const closeRun = () => {
    if (!run || !paragraph) return;
    let piece = escapeHtml(run.text);
    if (piece) {
      if (run.underline) piece = `<u>${piece}</u>`;
      if (run.italic) piece = `<em>${piece}</em>`;
      if (run.bold) piece = `<strong>${piece}</strong>`;
      paragraph.html.push(piece);
      paragraph.text += run.text;
    }
    run = null;
  };
  const closeParagraph = () => {
    if (!paragraph) return;
    closeRun();
    const tag = paragraph.heading ? `h${paragraph.heading}` : 'p';
    out().push(`<${tag}>${paragraph.html.join('')}</${tag}>`);
    if (open.length > 0) open[open.length - 1].text.push(paragraph.text);
    else text.push(paragraph.text);
    paragraph = null;
  };

  for (const token of document.matchAll(WORD_TOKEN)) {
    const [, closing, name, attributes = '', selfClosing, chunk, characters] = token;
    if (characters !== undefined) {
      if (inText && run) run.text += decodeXml(characters);
      continue;
    }
    if (chunk !== undefined) {
      // An embedded HTML part (an "altChunk") as the HTML it holds.
      closeParagraph();
      const target = targets.get(chunk);
      const part = target ? zip.read(`word/${target.replace(/^\/?word\//, '')}`) : null;
      if (part) out().push(part.toString('utf8'));
      continue;
    }
    if (name === undefined) continue;
    if (name === 'tbl') {
      closeParagraph();
      if (!closing) {
        tableDepth += 1;
        // Tables nested deeper than the bound are read as their paragraphs only.
        if (tableDepth > MAX_TABLE_DEPTH) skippedDepth += 1;
        else open.push({ kind: 'table', html: [], text: [] });
      } else if (tableDepth > 0) {
        tableDepth -= 1;
        if (skippedDepth > 0) skippedDepth -= 1;
        else {
          const table = open.pop();
          out().push(`<table>${table.html.join('')}</table>`);
          (open.length > 0 ? open[open.length - 1].text : text).push(table.text.join('\n'));
        }
      }
      continue;
    }
    if ((name === 'tr' || name === 'tc') && skippedDepth === 0 && tableDepth > 0) {
      if (name === 'tc') closeParagraph();
      if (!closing && !selfClosing) open.push({ kind: name, html: [], text: [], span: 1 });
      else if (closing && open.length > 0 && open[open.length - 1].kind === name) {
        const element = open.pop();
        if (name === 'tr') {
          out().push(`<tr>${element.html.join('')}</tr>`);
          open[open.length - 1]?.text.push(element.text.join('\t'));
        } else {
          const span = element.span > 1 ? ` colspan="${element.span}"` : '';
          out().push(`<td${span}>${element.html.join('')}</td>`);
          open[open.length - 1]?.text.push(element.text.join(' '));
        }
      }
      continue;
    }
    switch (name) {
      case 'gridSpan': {
        const cell = open.findLast((element) => element.kind === 'tc');
        const span = Number.parseInt(attribute(attributes, 'val') ?? '1', 10);
        if (cell && Number.isInteger(span) && span > 1) cell.span = Math.min(span, MAX_COLUMNS);
        break;
      }
      case 'p':
        if (!closing) {
          closeParagraph();
          paragraph = { html: [], text: '', heading: 0 };
          if (selfClosing) closeParagraph();
        } else closeParagraph();
        break;
      case 'pStyle': {
        const level = /^(?:heading|Heading)\s?([1-6])$/.exec(attribute(attributes, 'val') ?? '')?.[1];
        if (paragraph && level) paragraph.heading = Number(level);
        break;
      }
      case 'r':
        if (!closing && !selfClosing && paragraph) {
          closeRun();
          run = { text: '', bold: false, italic: false, underline: false };
        } else if (closing) closeRun();
        break;
      case 'rPr':
        inRunProperties = !closing && !selfClosing && run !== null;
        break;
      case 'b':
      case 'i':
      case 'u':
        if (inRunProperties && run) run[{ b: 'bold', i: 'italic', u: 'underline' }[name]] = toggledOn(attributes);
        break;
      case 't':
        inText = !closing && !selfClosing;
        break;
      case 'br':
        if (run && paragraph) {
          // The text before the break keeps the run's format; the run goes on after it.
          const { bold, italic, underline } = run;
          closeRun();
          paragraph.html.push('<br>');
          paragraph.text += '\n';
          run = { text: '', bold, italic, underline };
        }
        break;
      case 'tab':
        if (run && !inRunProperties) run.text += '\t';
        break;
      default:
        break;
    }
  }
  closeParagraph();
  // Containers a damaged document left open still show what they gathered.
  while (open.length > 0) html.push(...open.shift().html);
  return { kind: 'word', html: html.join('\n'), text: text.join('\n'), editable: false, truncated: false, offset: 0, warnings: ['office_layout_approximate'] };

}

/** The part of `bytes` (a file named `name`) at page, sheet and offset. */
export function renderDocument(name, bytes, { page = 1, sheet = 0, offset = 0 } = {}) {
  const kind = documentKind(name);
  if (!kind) throw new OfficeError('office_unsupported');
  if (bytes.length > MAX_PREVIEW_BYTES) throw new OfficeError('office_too_large');
  if (kind === 'pdf') {
    if (page < 1) throw new OfficeError('office_page');
    return { kind: 'pdf', editable: false, truncated: false, offset: 0, warnings: [] };
  }
  const extension = extensionOf(name);
  try {
    if (extension === 'xlsx') return workbookPart(bytes, sheet, offset);
    if (extension === 'docx') return wordPart(bytes);
  } catch (failure) {
    if (failure instanceof OfficeError) throw failure;
    throw new OfficeError('office_invalid');
  }
  const text = utf8(bytes);
  if (kind === 'table') return tablePart(splitDelimited(text, extension === 'tsv' ? '\t' : ','), offset, undefined);
  return textPart(kind, text, offset, isEditable(name, bytes));
}
