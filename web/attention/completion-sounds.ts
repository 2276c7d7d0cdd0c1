// The completion sound: the native player inside the desktop window, one audio element of the
// page's own clip assets in a browser. The clips are the same bytes the executable plays.
import bellUrl from '@sound-clips/bell.wav';
import chimeUrl from '@sound-clips/chime.wav';
import pulseUrl from '@sound-clips/pulse.wav';

import { invoke, isDesktop } from '../shell/bridge';
import { ownValue } from '../shell/own-key';

export const completionSounds = ['off', 'chime', 'bell', 'pulse'] as const;
export type CompletionSound = (typeof completionSounds)[number];
export type CompletionClip = Exclude<CompletionSound, 'off'>;

export const completionSoundUrls: Readonly<Record<CompletionClip, string>> = Object.freeze({
  chime: chimeUrl,
  bell: bellUrl,
  pulse: pulseUrl,
});

export function isCompletionSound(value: unknown): value is CompletionSound {
  return typeof value === 'string' && (completionSounds as readonly string[]).includes(value);
}

// A new clip cuts off the one still playing, as the native player does within one process.
let current: HTMLAudioElement | null = null;

function clipUrl(sound: string): string | undefined {
  return ownValue(completionSoundUrls, sound);
}

export async function playCompletionSound(sound: string): Promise<void> {
  if (isDesktop) {
    await invoke<null>('play_completion_sound', { sound });
    return;
  }
  current?.pause();
  current = null;
  if (sound === 'off') return;
  const url = clipUrl(sound);
  const audio = url === undefined ? null : new Audio(url);
  if (audio) {
    current = audio;
    audio.addEventListener('ended', () => {
      if (current === audio) current = null;
    }, { once: true });
  }
  try {
    if (!audio) throw new Error(`No clip for the sound "${sound}"`);
    await audio.play();
  } catch (failure) {
    if (audio && current === audio) current = null;
    throw failure;
  }
}

/** The element playing now, if any (for tests of the single current element). */
export function currentCompletionAudio(): HTMLAudioElement | null {
  return current;
}
