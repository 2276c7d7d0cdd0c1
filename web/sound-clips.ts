// The completion clips for the page: resources/sound-clips/generate-clips.mjs writes them into
// the build folder (never into the sources), and the page imports them through the one alias
// "@sound-clips" ("@sound-clips/chime.wav", …), so the build emits them as
// "/assets/<id>-<hash>.wav" with the same bytes the executable embeds.
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

import { writeClips } from '../resources/sound-clips/generate-clips.mjs';

export const SOUND_CLIPS_ALIAS = '@sound-clips';
export const soundClipsFolder = fileURLToPath(new URL('../build/sound-clips', import.meta.url));

export function soundClips(folder: string = soundClipsFolder): Plugin {
  return {
    name: 'tarnwey-sound-clips',
    config() {
      writeClips(folder);
      return { resolve: { alias: { [SOUND_CLIPS_ALIAS]: folder } } };
    },
  };
}
