// The stand-in local service's process: started by the desktop program with the runtime folder
// as its working directory, it announces its address with one ready line and stops on the line
// "shutdown" or at the end of its input.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

import { startServer } from './http/server.mjs';

const here = dirname(fileURLToPath(import.meta.url));

function readScenario() {
  try {
    return JSON.parse(readFileSync(join(process.cwd(), 'scenario.json'), 'utf8'));
  } catch {
    return {};
  }
}

const scenario = readScenario();
const dataDir = process.env.TARNWEY_DATA_DIR ?? process.cwd();
const server = await startServer({ dataDir, distDir: join(here, 'dist'), scenario });
process.stdout.write(`TARNWEY_DESKTOP_READY ${server.url}\n`);

let stopping = false;
async function stop() {
  if (stopping) return;
  stopping = true;
  await server.close();
  process.exit(0);
}

const input = createInterface({ input: process.stdin });
input.on('line', (line) => {
  if (line.trim() === 'shutdown') void stop();
});
input.on('close', () => void stop());
