// Whether the desktop window still paints what its page shows: requests to the test page's driver
// (service/http/test-page-driver.mjs) and frames of the window read back from the X server.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { writeJsonAtomically } from '../../service/store/json-file.mjs';
import { artifacts, HANG_MS, wait } from './desktop-harness.mjs';

let lastRequest = 0;

/** Has the page's driver do `request` ({ action, ... }) and answers its answer; a failure throws. */
export async function drive(desktop, request) {
  lastRequest += 1;
  const seq = lastRequest;
  writeJsonAtomically(join(desktop.data, 'desktop-test-request.json'), { seq, ...request });
  const deadline = Date.now() + HANG_MS;
  while (Date.now() < deadline) {
    let report = null;
    try {
      report = JSON.parse(readFileSync(join(desktop.data, 'desktop-test-driven.json'), 'utf8'));
    } catch {
      // not written yet, or being replaced
    }
    if (report?.phase === 'driven' && report.seq === seq) {
      if (report.failure) throw new Error(`the page could not ${JSON.stringify(request)}: ${report.failure}`);
      return report;
    }
    await wait(100);
  }
  throw new Error(`no answer to ${JSON.stringify(request)} within ${HANG_MS} ms; program output:\n${desktop.output()}`);
}

/** A frame of the X window `window` ({ id, width, height }) as read from the screen: RGB bytes. */
export function captureWindow(window) {
  const pixels = execFileSync('import', ['-window', window.id, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20, timeout: 60000 });
  if (pixels.length !== window.width * window.height * 3) throw new Error(`a frame of ${pixels.length} bytes for ${window.width} × ${window.height}`);
  return {
    ...window,
    pixels,
    colourAt: (x, y) => [...pixels.subarray((y * window.width + x) * 3, (y * window.width + x) * 3 + 3)],
    oneColour: () => {
      for (let at = 3; at < pixels.length; at += 3) {
        if (pixels[at] !== pixels[0] || pixels[at + 1] !== pixels[1] || pixels[at + 2] !== pixels[2]) return false;
      }
      return true;
    },
  };
}

/** Keeps a frame as a PNG in the test artifacts, for a look at what the window showed. */
function keepFrame(frame, name) {
  mkdirSync(artifacts, { recursive: true });
  const file = join(artifacts, name);
  execFileSync('convert', ['-size', `${frame.width}x${frame.height}`, '-depth', '8', 'rgb:-', file], { input: frame.pixels, timeout: 60000 });
  return file;
}

// A colour per check, so that a marker left on the screen by an earlier check never passes a later one.
let checks = 0;
function nextColour() {
  checks += 1;
  return [255, (checks * 53) % 200 + 28, (checks * 97) % 180 + 40];
}
const near = (one, other) => one.every((channel, index) => Math.abs(channel - other[index]) <= 6);

// How long a change on the page may take to reach the screen: far past any real frame, since a
// machine busy with the other suites stretches them many times over; a window that has stopped
// painting never shows it.
const PAINT_MS = 30000;

/**
 * Whether the window still paints: the page, once its transitions and animations have settled,
 * shows a marker of a new colour, and a frame of the window shows that marker and is not one colour.
 * Answers null, or what went wrong, with the frame kept as the artifact `name`.
 */
export async function paintingFailure(desktop, window, name) {
  const colour = nextColour();
  const at = await drive(desktop, { action: 'mark', colour: `rgb(${colour.join(', ')})` });
  const deadline = Date.now() + PAINT_MS;
  for (;;) {
    const frame = captureWindow(window);
    const seen = frame.colourAt(at.x, at.y);
    const oneColour = frame.oneColour();
    if (near(seen, colour) && !oneColour) return null;
    if (Date.now() > deadline) {
      const kept = keepFrame(frame, name);
      return oneColour
        ? `the window is one colour, rgb(${seen.join(', ')}) (${kept})`
        : `the marker rgb(${colour.join(', ')}) did not reach the screen: rgb(${seen.join(', ')}) at ${at.x}, ${at.y} (${kept})`;
    }
    await wait(250);
  }
}
