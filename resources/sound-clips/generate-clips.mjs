// The three completion clips ("chime", "bell", "pulse"), made from integers only so that every
// machine writes the same bytes: 16-bit PCM, mono, 44,100 Hz, a 44-byte header ("fmt " and
// "data" chunks only). The native build embeds them and the web build imports them, both from
// the folder this script writes into; the clips are never kept in the source tree.
//
//   node resources/sound-clips/generate-clips.mjs <folder>
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const RATE = 44100;
const FULL_TURN = 4294967296; // phases are 32-bit fractions of a cycle
const HALF_WAVE = 32768;

/** sin(2π·phase/2³²)·32767, by Bhaskara's approximation over the half wave; exact integers. */
function sine(phase) {
  const position = Math.floor(phase / 65536); // 0 … 65535
  const x = position % HALF_WAVE;
  const a = x * (HALF_WAVE - x); // at most 2²⁸
  const value = Math.floor((32767 * 16 * a) / (5 * HALF_WAVE * HALF_WAVE - 4 * a));
  return position < HALF_WAVE ? value : -value;
}

/** The phase step of a tone of `hertz` per sample. */
const step = (hertz) => Math.floor((hertz * FULL_TURN) / RATE);

/**
 * One note: `partials` are [hertz, weight of 256] pairs, starting at sample `start` and lasting
 * `length` samples with a 10 ms rise and a quadratic fall; `level` is of 32,768.
 */
function addNote(samples, { start, length, level, partials }) {
  const rise = 441;
  const phases = partials.map(() => 0);
  for (let n = 0; n < length && start + n < samples.length; n += 1) {
    const left = length - n;
    const envelope = n < rise ? Math.floor((n * 65536) / rise) : Math.floor((left * left * 65536) / (length * length));
    let tone = 0;
    partials.forEach(([hertz, weight], i) => {
      tone += Math.floor((sine(phases[i]) * weight) / 256);
      phases[i] = (phases[i] + step(hertz)) % FULL_TURN;
    });
    samples[start + n] += Math.floor((Math.floor((tone * envelope) / 65536) * level) / 32768);
  }
}

const CLIPS = {
  // A soft two-note chime: A5, then E6 over it.
  chime: {
    samples: 35280,
    notes: [
      { start: 0, length: 35280, level: 9000, partials: [[880, 256], [1760, 40]] },
      { start: 11025, length: 24255, level: 9000, partials: [[1318, 256], [2636, 40]] },
    ],
  },
  // A bright bell: G6 with inharmonic overtones that fade first.
  bell: {
    samples: 39690,
    notes: [
      { start: 0, length: 39690, level: 14000, partials: [[1568, 256], [3136, 90], [4234, 60]] },
      { start: 0, length: 13230, level: 6000, partials: [[6272, 256]] },
    ],
  },
  // A short pulse: two quick beeps of C6.
  pulse: {
    samples: 24255,
    notes: [
      { start: 0, length: 8820, level: 12000, partials: [[1046, 256], [2093, 50]] },
      { start: 11025, length: 11025, level: 12000, partials: [[1046, 256], [2093, 50]] },
    ],
  },
};

export const CLIP_IDS = Object.keys(CLIPS);

function wave(samples) {
  const dataBytes = samples.length * 2;
  const file = Buffer.alloc(44 + dataBytes);
  file.write('RIFF', 0, 'ascii');
  file.writeUInt32LE(36 + dataBytes, 4);
  file.write('WAVE', 8, 'ascii');
  file.write('fmt ', 12, 'ascii');
  file.writeUInt32LE(16, 16);
  file.writeUInt16LE(1, 20); // PCM
  file.writeUInt16LE(1, 22); // mono
  file.writeUInt32LE(RATE, 24);
  file.writeUInt32LE(RATE * 2, 28);
  file.writeUInt16LE(2, 32);
  file.writeUInt16LE(16, 34);
  file.write('data', 36, 'ascii');
  file.writeUInt32LE(dataBytes, 40);
  samples.forEach((sample, i) => file.writeInt16LE(Math.max(-32768, Math.min(32767, sample)), 44 + i * 2));
  return file;
}

/** The clip's whole WAVE file. */
export function clipBytes(id) {
  const clip = CLIPS[id];
  if (!clip) throw new Error(`no clip "${id}"`);
  const samples = new Array(clip.samples).fill(0);
  for (const note of clip.notes) addNote(samples, note);
  return wave(samples);
}

/** Writes "<id>.wav" for every clip into `folder`; a file that already holds the bytes is left alone. */
export function writeClips(folder) {
  mkdirSync(folder, { recursive: true });
  for (const id of CLIP_IDS) {
    const bytes = clipBytes(id);
    const file = join(folder, `${id}.wav`);
    let current = null;
    try {
      current = readFileSync(file);
    } catch {
      // not written yet
    }
    if (current && current.equals(bytes)) continue;
    writeFileSync(`${file}.tmp`, bytes);
    renameSync(`${file}.tmp`, file);
  }
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const folder = process.argv[2];
  if (!folder) {
    console.error('usage: generate-clips.mjs <folder>');
    process.exit(2);
  }
  writeClips(folder);
}
