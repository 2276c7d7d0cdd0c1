import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { renderDocument } from './document-render.mjs';
import { wordDocumentOf } from './fixtures.mjs';

const word = (body) => renderDocument('report.docx', wordDocumentOf(body));
const run = (text, properties = '') => `<w:r>${properties ? `<w:rPr>${properties}</w:rPr>` : ''}<w:t xml:space="preserve">${text}</w:t></w:r>`;
const paragraph = (...runs) => `<w:p>${runs.join('')}</w:p>`;
const cell = (...content) => `<w:tc><w:tcPr><w:tcW w:w="2000"/></w:tcPr>${content.join('')}</w:tc>`;

describe('the Word preview of the stand-in', () => {
  test('runs keep their bold, italic and underline, and a switched-off property stays plain', () => {
    const cases = [
      [run('Total', '<w:b/>'), '<p><strong>Total</strong></p>'],
      [run('note', '<w:i/>'), '<p><em>note</em></p>'],
      [run('key', '<w:b/><w:i/><w:u w:val="single"/>'), '<p><strong><em><u>key</u></em></strong></p>'],
      [run('plain', '<w:b w:val="0"/><w:i w:val="false"/><w:u w:val="none"/>'), '<p>plain</p>'],
      [run('a &lt; b', '<w:bCs/><w:iCs/>'), '<p>a &lt; b</p>'],
    ];
    for (const [body, html] of cases) assert.equal(word(paragraph(body)).html, html, body);
  });

  test('a paragraph mixes plain and formatted runs, breaks lines and names its heading level', () => {
    const part = word(
      `<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:rPr><w:b/></w:rPr></w:pPr>${run('Plan')}</w:p>` +
        paragraph(run('Revenue rose '), run('12 %', '<w:b/>'), `<w:r><w:t>first</w:t><w:br/><w:t>second</w:t></w:r>`),
    );
    assert.equal(part.html, '<h1>Plan</h1>\n<p>Revenue rose <strong>12 %</strong>first<br>second</p>');
    assert.equal(part.text, 'Plan\nRevenue rose 12 %first\nsecond');
  });

  test('tables keep their rows, cells and spans, and a nested table sits in its cell', () => {
    const inner = `<w:tbl><w:tr>${cell(paragraph(run('inner')))}</w:tr></w:tbl>`;
    const part = word(
      paragraph(run('Before')) +
        `<w:tbl><w:tblPr><w:tblW w:w="0"/></w:tblPr><w:tr>${cell(paragraph(run('Name', '<w:b/>')))}${cell(paragraph(run('Sum')))}</w:tr>` +
        `<w:tr><w:tc><w:tcPr><w:gridSpan w:val="2"/></w:tcPr>${paragraph(run('wide'))}${inner}</w:tc></w:tr></w:tbl>` +
        paragraph(run('After')),
    );
    assert.equal(
      part.html,
      '<p>Before</p>\n<table><tr><td><p><strong>Name</strong></p></td><td><p>Sum</p></td></tr>' +
        '<tr><td colspan="2"><p>wide</p><table><tr><td><p>inner</p></td></tr></table></td></tr></table>\n<p>After</p>',
    );
    assert.equal(part.text, 'Before\nName\tSum\nwide inner\nAfter');
  });

  test('tables nested past the bound are read as their paragraphs, and open tables still show', () => {
    let deep = paragraph(run('core'));
    for (let level = 0; level < 40; level += 1) deep = `<w:tbl><w:tr><w:tc>${deep}</w:tc></w:tr></w:tbl>`;
    const part = word(deep);
    assert.equal(part.html.match(/<table>/g).length, 8);
    assert.match(part.html, /<p>core<\/p>/);
    assert.match(word(`<w:tbl><w:tr>${cell(paragraph(run('cut off')))}`).html, /cut off/);
  });
});
