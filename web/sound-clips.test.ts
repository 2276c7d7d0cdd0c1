// @vitest-environment node
// A build through the "@sound-clips" alias emits each clip as "/assets/<id>-<hash>.wav" with the
// generator's bytes.
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';

import { CLIP_IDS, clipBytes } from '../resources/sound-clips/generate-clips.mjs';
import { soundClips } from './sound-clips.ts';

describe('the sound clips alias', () => {
  let root: string;
  afterEach(() => rmSync(root, { recursive: true, force: true }));

  test('emits every imported clip byte for byte under /assets/', async () => {
    root = mkdtempSync(join(tmpdir(), 'sound-clips-'));
    const page = join(root, 'page');
    mkdirSync(page);
    writeFileSync(join(page, 'index.html'), '<!doctype html><script type="module" src="./main.js"></script>');
    writeFileSync(
      join(page, 'main.js'),
      CLIP_IDS.map((id) => `import ${id} from '@sound-clips/${id}.wav';`).join('\n') +
        `\nwindow.clips = [${CLIP_IDS.join(', ')}];\n`,
    );
    await build({
      configFile: false,
      logLevel: 'silent',
      root: page,
      base: '/',
      plugins: [soundClips(join(root, 'clips'))],
      build: { outDir: join(root, 'dist'), emptyOutDir: true },
    });
    const assets = readdirSync(join(root, 'dist', 'assets'));
    for (const id of CLIP_IDS) {
      const name = assets.find((file) => new RegExp(`^${id}-[\\w-]+\\.wav$`).test(file));
      expect(name, id).toBeDefined();
      expect(Buffer.compare(readFileSync(join(root, 'dist', 'assets', name!)), Buffer.from(clipBytes(id)))).toBe(0);
    }
    const script = assets.find((file) => file.endsWith('.js'))!;
    expect(readFileSync(join(root, 'dist', 'assets', script), 'utf8')).toContain('/assets/chime-');
  }, 60000);
});
