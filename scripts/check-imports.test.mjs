import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { checkImports, importsOf } from './check-imports.mjs';

function withTree(files, body) {
  const root = mkdtempSync(join(tmpdir(), 'imports-'));
  try {
    for (const [path, text] of Object.entries(files)) {
      mkdirSync(join(root, path, '..'), { recursive: true });
      writeFileSync(join(root, path), text);
    }
    body(root);
  } finally {
    rmSync(root, { recursive: true });
  }
}

const soundTree = {
  'web/records/task.ts': 'export interface Task { id: string }\n',
  'web/shell/api.ts': "import type { Task } from '../records/task';\nexport const api = 1;\n",
  'web/workspace/Workspace.tsx':
    "import { api } from '../shell/api';\nimport { Chrome } from './chrome/Chrome';\nimport './workspace.css';\n",
  'web/workspace/records/items.ts': "import type { Task } from '../../records/task';\nexport const items = 1;\n",
  'web/workspace/drafts/draft.ts': "import { items } from '../records/items';\nexport const draft = 1;\n",
  'web/workspace/search/hits.ts': "import { items } from '../records/items';\nexport const hits = 1;\n",
  'web/workspace/transcript/blank/Blank.tsx': "import { draft } from '../../drafts/draft';\nexport const Blank = 1;\n",
  'web/workspace/chrome/Chrome.tsx': "import { Blank } from '../transcript/blank/Blank';\nimport { hits } from '../search/hits';\nexport const Chrome = 1;\n",
  'web/workspace/workspace.css': '.a {}\n',
  'web/files/Preview.tsx': "import { api } from '../shell/api';\n",
  'web/app/App.tsx': "import '../workspace/Workspace';\nimport { api } from '../shell/api';\n",
  'web/main.tsx': "import { App } from './app/App';\nimport { createRoot } from 'react-dom/client';\n",
};

test('imports that only go down pass', () => {
  withTree(soundTree, (root) => assert.deepEqual(checkImports(root), []));
});

test('a planted upward, sideways or unplaced import fails and names the file', () => {
  const cases = [
    ['web/records/wrong.ts', "import { api } from '../shell/api';\n", 'web/records/wrong.ts: imports "../shell/api" from the higher layer shell/'],
    ['web/shell/wrong.ts', "export { App } from '../app/App';\n", 'web/shell/wrong.ts: imports "../app/App" from the higher layer app/'],
    ['web/shell/lazy.ts', "const m = import('../workspace/Workspace');\n", 'web/shell/lazy.ts: imports "../workspace/Workspace" from the higher layer workspace/'],
    ['web/network/wrong.tsx', "import type { X } from '../files/Preview';\n", 'web/network/wrong.tsx: imports "../files/Preview" from the sibling files/'],
    ['web/misc/odd.ts', 'export const a = 1;\n', 'web/misc/odd.ts: folder "misc" has no place in the layer order'],
    [
      'web/workspace/records/up.ts',
      "import { draft } from '../drafts/draft';\n",
      'web/workspace/records/up.ts: imports "../drafts/draft" from the higher workspace folder workspace/drafts/',
    ],
    [
      'web/workspace/drafts/side.ts',
      "import { hits } from '../search/hits';\n",
      'web/workspace/drafts/side.ts: imports "../search/hits" from the sibling workspace folder workspace/search/',
    ],
    [
      'web/workspace/transcript/blank/top.tsx',
      "import '../../Workspace';\n",
      'web/workspace/transcript/blank/top.tsx: imports "../../Workspace" from the higher workspace folder workspace/',
    ],
    [
      'web/workspace/odd/x.ts',
      'export const x = 1;\n',
      'web/workspace/odd/x.ts: folder "workspace/odd" has no place in the workspace\'s order',
    ],
  ];
  for (const [path, text, problem] of cases) {
    withTree({ ...soundTree, [path]: text }, (root) => assert.deepEqual(checkImports(root), [problem], path));
  }
});

test('an import circle inside one layer fails', () => {
  withTree(
    {
      ...soundTree,
      'web/shell/a.ts': "import { b } from './b';\nexport const a = 1;\n",
      'web/shell/b.ts': "import { a } from './a';\nexport const b = 2;\n",
    },
    (root) => assert.deepEqual(checkImports(root), ['import circle: web/shell/a.ts → web/shell/b.ts → web/shell/a.ts']),
  );
});

test('reads every import form and skips commented-out imports', () => {
  const text = [
    "import a from './a';",
    "import type { B } from '../b';",
    "import './c.css';",
    "export * from './d';",
    "export { e } from './e';",
    "const f = await import('./f');",
    "vi.mock('./g', () => ({}));",
    "// import h from './h';",
    "import {\n  i,\n  j,\n} from './ij';",
  ].join('\n');
  assert.deepEqual(importsOf(text), ['./a', '../b', './c.css', './d', './e', './f', './g', './ij']);
});
