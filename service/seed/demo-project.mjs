// The demonstration's project folder: a small Git working tree with one commit and a few changes
// on top (a changed file, a new one, a removed one), so the files browser, "@" and the project's
// changes have something to show. And the knowledge entries its library starts with.
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { writeWarning } from '../store/json-file.mjs';

const GIT_LIMIT_MS = 10_000;

const COMMITTED = {
  'README.md': '# tarnwey-web\n\nThe web client of the demonstration project.\n\n## Scripts\n\n- `npm test` runs the tests\n- `npm run build` builds the client\n',
  'package.json': `${JSON.stringify({ name: 'tarnwey-web', version: '0.1.34', private: true, scripts: { test: 'vitest run', build: 'vite build' } }, null, 2)}\n`,
  'src/import/csv.ts': "import { readFileSync } from 'node:fs';\n\nexport function importCsv(path: string): string[][] {\n  const text = readFileSync(path, 'utf8');\n  return text.split('\\n').filter((line) => line.trim() !== '').map((line) => line.split(','));\n}\n",
  'src/orders/list.ts': 'export function listOrders(orders: { id: string }[]) {\n  return orders;\n}\n',
  'test/import.test.ts': "import { importCsv } from '../src/import/csv';\n\ntest('reads rows', () => {\n  expect(importCsv('fixtures/small.csv')).toHaveLength(3);\n});\n",
  'docs/legacy-import.md': '# Legacy import\n\nThe old importer reads the whole file into memory.\n',
};

const CHANGED = {
  'src/import/csv.ts': "import { readRows } from './stream';\n\nexport async function importCsv(path: string): Promise<string[][]> {\n  const rows: string[][] = [];\n  for await (const row of readRows(path)) rows.push(row);\n  return rows;\n}\n",
  'src/import/stream.ts': "import { createReadStream } from 'node:fs';\nimport { createInterface } from 'node:readline';\n\nexport async function* readRows(path: string): AsyncGenerator<string[]> {\n  const lines = createInterface({ input: createReadStream(path), crlfDelay: Infinity });\n  for await (const line of lines) {\n    if (line.trim() !== '') yield line.split(',');\n  }\n}\n",
  'docs/release-notes/0.1.35.md': '# 0.1.35\n\n## 新功能\n\n- CSV 导入改为流式解析\n\n## 修复\n\n- 登录页在窄屏上的布局\n',
};
const REMOVED = ['docs/legacy-import.md'];

function write(root, files) {
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
}

/** Fills the project folder; without Git it keeps the files and says why there are no changes. */
export function seedDemoProject(directory) {
  write(directory, COMMITTED);
  const git = (...args) => execFileSync('git', ['-C', directory, '-c', 'user.name=Tarnwey', '-c', 'user.email=demo@tarnwey.invalid', '-c', 'commit.gpgsign=false', ...args], { timeout: GIT_LIMIT_MS, stdio: 'ignore' });
  try {
    git('init', '-q', '-b', 'main');
    git('add', '-A');
    git('commit', '-q', '-m', 'Import orders from CSV files');
  } catch (error) {
    writeWarning(`stand-in: the demonstration project is not a Git working tree (${error.message.split('\n')[0]})`);
  }
  write(directory, CHANGED);
  for (const path of REMOVED) rmSync(join(directory, path), { force: true });
}

// Fixed ids: the seeded conversations' knowledge reads name these entries.
export const DEMO_KNOWLEDGE = Object.freeze([
  {
    id: '6f1d2c3a-8b4e-4f7a-9c21-5d0e8a7b3f10', kind: 'memory', name: '发布流程约定', category: 'Wiki/发布', description: '每次发布前要做的检查和发布说明的写法',
    body: '# 发布流程约定\n\n1. 合并窗口在周三 18:00 关闭。\n2. 发布说明按「新功能、修复、已知问题」分组，写入 `docs/release-notes/`。\n3. 发布前在构建服务器上跑完整回归测试。\n',
  },
  {
    id: '9a4b7c2e-1d3f-4e8a-b5c6-7f2d0e9a1b34', kind: 'memory', name: '导入器的设计说明', category: 'Wiki/架构', description: '为什么导入器逐行读取并分批写入',
    body: '# 导入器的设计说明\n\n导入器用 readline 逐行读取，每 500 行写入一次数据库，内存占用与文件大小无关。\n',
  },
]);
