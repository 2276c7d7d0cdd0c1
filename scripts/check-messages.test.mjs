import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { checkMessages, chineseTexts } from './check-messages.mjs';

function tree(files) {
  const root = mkdtempSync(join(tmpdir(), 'messages-'));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(join(root, path, '..'), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  return root;
}

const table = '{\n  "启动失败": "Startup failed",\n  "共 {{count}} 项": "{{count}} items"\n}\n';

test('a planted Chinese text without an entry fails the check; known texts pass', () => {
  const root = tree({
    'resources/messages/en.json': table,
    'src/desktop/a.cpp': 'auto x = "启动失败";\n// 注释里的中文不算\n',
    'web/shell/b.tsx': "const y = t('共 {{count}} 项');\nconst z = <p>没有条目</p>;\n",
    'web/shell/b.test.tsx': "expect('测试里的文字').toBe(1);\n",
    'web/shell/c.ts': "const w = '豁免'; // i18n-exempt\n",
  });
  try {
    assert.deepEqual(checkMessages(root), ['web/shell/b.tsx:2: no English entry for "没有条目"']);
  } finally {
    rmSync(root, { recursive: true });
  }
});

test('slot differences and repeated keys fail', () => {
  const root = tree({
    'resources/messages/en.json': '{\n  "共 {{count}} 项": "{{total}} items",\n  "启动失败": "a",\n  "启动失败": "b"\n}\n',
  });
  try {
    const problems = checkMessages(root);
    assert.equal(problems.length, 2);
    assert.match(problems[0], /different slots/);
    assert.match(problems[1], /repeated key "启动失败"/);
  } finally {
    rmSync(root, { recursive: true });
  }
});

test('texts are found in every literal form', () => {
  assert.deepEqual(chineseTexts(`a("甲") + b('乙\\'s') + \`丙\` + <p>戊</p>`), ['甲', "乙's", '丙', '戊']);
});

test('a text handed to t() inside a built template is seen, however deep', () => {
  const line = "label={`${t('平均速度')} ${n} token/s${x ? ` · ${t('仅引用')}` : ''}`} + `丁${x}`";
  assert.deepEqual(chineseTexts(line), ['平均速度', '仅引用', '丁']);
});

test('a missing row behind a template fails, and so does a key built at run time', () => {
  const root = tree({
    'resources/messages/en.json': table,
    'web/shell/d.tsx': "const a = `${t('共 {{count}} 项', { count })} · ${t('选入消息')}`;\nconst b = t(`共 ${n} 项`);\n",
  });
  try {
    assert.deepEqual(checkMessages(root), [
      'web/shell/d.tsx:1: no English entry for "选入消息"',
      'web/shell/d.tsx:2: no English entry for "共 "',
      'web/shell/d.tsx:2: no English entry for " 项"',
      'web/shell/d.tsx:2: a key built at run time cannot be checked; pass its values as slots',
    ]);
  } finally {
    rmSync(root, { recursive: true });
  }
});

test('a view memoised with React\'s own memo fails; the language-following helper passes', () => {
  const root = tree({
    'resources/messages/en.json': table,
    'web/shell/localised-memo.ts': "import { memo, type ReactNode } from 'react';\n",
    'web/shell/e.tsx': "import { memo, useState } from 'react';\n",
    'web/shell/f.tsx': "import { useMemo } from 'react';\n",
  });
  try {
    assert.deepEqual(checkMessages(root), [
      "web/shell/e.tsx: memoises with React's memo, which does not follow the language; use memoLocalised",
    ]);
  } finally {
    rmSync(root, { recursive: true });
  }
});

test('a text the local service writes for the page needs its English in one of the two tables', () => {
  const root = tree({
    'resources/messages/en.json': table,
    'web/shell/service-messages.ts': "export const serviceMessagesEn = Object.freeze({\n  '引擎已停止': 'The engine stopped',\n});\n",
    'service/http/texts.mjs': "export const texts = Object.freeze({\n  // 注释\n  stopped: '引擎已停止',\n  failed: '启动失败',\n  answered: '补充信息：{{value1}}',\n});\n",
  });
  try {
    assert.deepEqual(checkMessages(root), ['service/http/texts.mjs:5: no English entry for "补充信息：{{value1}}"']);
  } finally {
    rmSync(root, { recursive: true });
  }
});
