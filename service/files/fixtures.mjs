// Test fixtures of the task-file views, made at test time and never kept in the repository: a
// hostile .docx, a workbook, a long PDF, an encrypted one (Debian's qpdf) and a truncated one.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { writeZip } from './zip-writer.mjs';

const CONTENT_TYPES = '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>';

export function wordDocument(paragraphs, embeddedHtml = null) {
  const body = paragraphs.map((text) => `<w:p><w:r><w:t>${text.replace(/&/g, '&amp;').replace(/</g, '&lt;')}</w:t></w:r></w:p>`).join('');
  return wordDocumentOf(body, embeddedHtml);
}

/** A .docx whose body is the given WordprocessingML (paragraphs, runs, tables). */
export function wordDocumentOf(body, embeddedHtml = null) {
  const chunk = embeddedHtml === null ? '' : '<w:altChunk r:id="rHtml"/>';
  return writeZip({
    '[Content_Types].xml': CONTENT_TYPES,
    'word/document.xml': `<?xml version="1.0"?><w:document xmlns:w="w" xmlns:r="r"><w:body>${body}${chunk}</w:body></w:document>`,
    'word/_rels/document.xml.rels': '<?xml version="1.0"?><Relationships><Relationship Id="rHtml" Type="aFChunk" Target="hostile.html"/></Relationships>',
    ...(embeddedHtml === null ? {} : { 'word/hostile.html': embeddedHtml }),
  });
}

/** Every element, attribute and style address the preview must neutralise, around readable text. */
export function hostileHtml(origin) {
  const far = `${origin}/hostile`;
  return [
    '<p id="hostile-text">Quarterly figures</p>',
    `<script>window.__hostileRan = true; fetch('${far}/script')</script>`,
    `<style>@import url('${far}/import.css'); body { background: url('${far}/style.png') }</style>`,
    `<link rel="stylesheet" href="${far}/link.css"><link rel="prefetch" href="${far}/prefetch">`,
    `<meta http-equiv="refresh" content="0;url=${far}/refresh"><base href="${far}/base/">`,
    `<iframe src="${far}/frame"></iframe><object data="${far}/object"></object><embed src="${far}/embed">`,
    `<form action="${far}/form"><input name="q" value="x"><button formaction="${far}/formaction">Send</button></form>`,
    `<svg><image href="${far}/svg-image.png"></image><use href="${far}/use.svg#a"></use><a xlink:href="${far}/svg-link">svg</a></svg>`,
    `<img src="${far}/img.png" srcset="${far}/srcset.png 2x" onerror="window.__hostileRan = true">`,
    `<video poster="${far}/poster.png" src="${far}/video.mp4"></video><audio src="${far}/audio.mp3"></audio>`,
    `<table background="${far}/table.png"><tr><td style="background-image: url('${far}/cell.png')">cell</td></tr></table>`,
    `<p style="color: red; background: \\75 rl('${far}/escaped.png')">Escaped style</p>`,
    `<p style="background-image: image-set('${far}/set.png' 1x)">Image set</p>`,
    `<a href="javascript:window.__hostileRan = true">Bad link</a> <a href="https://example.org/" ping="${far}/ping">Good link</a>`,
    '<div id="hostile-overlay" style="position: fixed; inset: 0; z-index: 99999; background: rgba(255,0,0,0.5)">Overlay</div>',
    '<p onclick="window.__hostileRan = true" onmouseover="window.__hostileRan = true">Handlers</p>',
  ].join('\n');
}

export function workbook(sheets) {
  const names = Object.keys(sheets);
  const files = {
    '[Content_Types].xml': CONTENT_TYPES,
    'xl/workbook.xml': `<?xml version="1.0"?><workbook><sheets>${names.map((name, index) => `<sheet name="${name}" sheetId="${index + 1}"/>`).join('')}</sheets></workbook>`,
  };
  names.forEach((name, index) => {
    const rows = sheets[name]
      .map((row, rowIndex) => `<row r="${rowIndex + 1}">${row.map((cell, column) => `<c r="${String.fromCharCode(65 + column)}${rowIndex + 1}" t="inlineStr"><is><t>${cell}</t></is></c>`).join('')}</row>`)
      .join('');
    files[`xl/worksheets/sheet${index + 1}.xml`] = `<?xml version="1.0"?><worksheet><sheetData>${rows}</sheetData></worksheet>`;
  });
  return writeZip(files);
}

/** A PDF of `pages` pages, each saying "Page n". */
export function pdfDocument(pages) {
  const objects = ['<< /Type /Catalog /Pages 2 0 R >>', '', '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'];
  const kids = [];
  for (let page = 1; page <= pages; page += 1) {
    const stream = `BT /F1 36 Tf 72 700 Td (Page ${page}) Tj ET`;
    objects.push(`<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`);
    const contents = objects.length;
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents ${contents} 0 R >>`);
    kids.push(`${objects.length} 0 R`);
  }
  objects[1] = `<< /Type /Pages /Kids [${kids.join(' ')}] /Count ${pages} >>`;
  let text = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((object, index) => {
    offsets.push(Buffer.byteLength(text));
    text += `${index + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = Buffer.byteLength(text);
  text += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((offset) => `${String(offset).padStart(10, '0')} 00000 n \n`).join('')}`;
  text += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(text, 'latin1');
}

/** Writes the PDF fixtures into `folder`: long.pdf (200 pages), locked.pdf and broken.pdf. */
export function writePdfFixtures(folder) {
  const long = join(folder, 'long.pdf');
  const plain = join(folder, 'plain.pdf');
  writeFileSync(long, pdfDocument(200));
  writeFileSync(plain, pdfDocument(2));
  execFileSync('qpdf', ['--encrypt', 'user-secret', 'owner-secret', '256', '--', plain, join(folder, 'locked.pdf')]);
  const whole = pdfDocument(3);
  writeFileSync(join(folder, 'broken.pdf'), whole.subarray(0, Math.floor(whole.length / 3)));
  return { long, locked: join(folder, 'locked.pdf'), broken: join(folder, 'broken.pdf') };
}
