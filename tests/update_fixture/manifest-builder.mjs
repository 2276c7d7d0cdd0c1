// Builds release manifests for the update tests: a valid one for a signed package, and one
// mutation per rule of the manifest check, each breaking exactly that rule.
import { execFileSync } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const HOST = 'updates.test';
export const TARGET = 'windows-x86_64';

/** The minisign signature file of `file` in Base64; `legacy` signs the data, not its prehash. */
export function signFile(file, secretKey, { legacy = false } = {}) {
  const signature = `${file}.minisig`;
  execFileSync('minisign', ['-S', '-s', secretKey, '-m', file, '-x', signature, '-t', 'tarnwey test release', ...(legacy ? ['-l'] : [])], {
    stdio: ['ignore', 'ignore', 'pipe'],
    timeout: 120000,
  });
  return readFileSync(signature).toString('base64');
}

export function signBytes(bytes, secretKey, options) {
  const dir = mkdtempSync(join(tmpdir(), 'tarnwey-sign-'));
  try {
    const file = join(dir, 'data');
    writeFileSync(file, bytes);
    return signFile(file, secretKey, options);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** A throw-away key pair for signatures that must not verify. */
export function foreignKey(dir) {
  const secret = join(dir, 'foreign.key');
  execFileSync('minisign', ['-G', '-W', '-f', '-p', join(dir, 'foreign.pub'), '-s', secret], { stdio: 'ignore', timeout: 30000 });
  return secret;
}

export function packageUrl(version, host = HOST) {
  return `https://${host}/releases/v${version}-3f9a0c21b7de-42/Tarnwey_${version}_x64-setup.exe`;
}

/** A package file of `size` random bytes, or of `content`, with its digest and signature. */
export function makePackage(file, size, secretKey, { legacy = false, content } = {}) {
  const bytes = content !== undefined ? Buffer.from(content, 'utf8') : size > 0 ? randomBytes(size) : Buffer.alloc(0);
  writeFileSync(file, bytes);
  return {
    bytes: bytes.length,
    sha256: createHash('sha256').update(bytes).digest('hex'),
    signature: signFile(file, secretKey, { legacy }),
  };
}

const base64 = (text) => Buffer.from(text, 'utf8').toString('base64');

/**
 * The manifest of `release` ({version, url, bytes, sha256, signature}), with `payload`
 * overrides and `top` overrides applied; `mutate` (1-15) breaks that rule. Rules 16 and 17 hold
 * whenever the updater read its release from this very manifest, so tests break them on the
 * release itself.
 */
export function buildManifest(release, { secretKey, foreignSecretKey, mutate = 0, notes = 'Fixes and improvements', pubDate = '2026-12-01T08:00:00Z', payload: payloadOverrides = {}, top = {} } = {}) {
  const payload = {
    schemaVersion: 1,
    product: 'com.tarnwey.desktop',
    version: release.version,
    notes,
    publishedAt: pubDate,
    url: release.url,
    signature: release.signature,
    bytes: release.bytes,
    sha256: release.sha256,
    ...payloadOverrides,
  };
  let payloadText = JSON.stringify(payload);
  const manifest = {
    version: payload.version,
    notes: payload.notes,
    pub_date: payload.publishedAt,
    platforms: { [TARGET]: { url: payload.url, signature: payload.signature } },
  };
  let tarnwey = {};
  const mutations = {
    1: () => { manifest.padding = 'x'.repeat(65536); },
    2: () => { tarnwey.payload = 42; },
    3: () => { tarnwey.payload = base64(payloadText).replace(/^(.{8})/, '$1\n'); },
    4: () => { delete tarnwey.signature; },
    5: () => { tarnwey.signature = signBytes(payloadText, foreignSecretKey); },
    6: () => { payloadText = JSON.stringify({ ...payload, extra: true }); },
    7: () => { payloadText = JSON.stringify({ ...payload, product: 'com.tarnwey.conversationpreview' }); },
    8: () => { payloadText = JSON.stringify({ ...payload, version: release.version + '-beta.1' }); },
    9: () => { payloadText = JSON.stringify({ ...payload, url: payload.url.replace(HOST, HOST + ':443') }); },
    10: () => { payloadText = JSON.stringify({ ...payload, bytes: 0 }); },
    11: () => { payloadText = JSON.stringify({ ...payload, notes: 'n'.repeat(12001) }); },
    12: () => { payloadText = JSON.stringify({ ...payload, sha256: payload.sha256.toUpperCase() }); },
    13: () => { manifest.pub_date = '2026-12-01T09:00:00+01:00'; },
    14: () => { manifest.platforms['linux-x86_64'] = manifest.platforms[TARGET]; },
    15: () => { const bad = base64('untrusted comment: nothing\nnot a signature\n'); payloadText = JSON.stringify({ ...payload, signature: bad }); manifest.platforms[TARGET].signature = bad; },
  };
  // Rules that touch the payload are broken before signing; the rest after.
  const beforeSigning = [6, 7, 8, 9, 10, 11, 12, 15];
  if (beforeSigning.includes(mutate)) {
    mutations[mutate]();
    const changed = JSON.parse(payloadText);
    if (mutate !== 15) Object.assign(manifest, { version: changed.version, notes: changed.notes, pub_date: changed.publishedAt });
    manifest.platforms[TARGET] = { url: changed.url, signature: changed.signature };
  }
  tarnwey = { payload: base64(payloadText), signature: signBytes(payloadText, secretKey) };
  if (!beforeSigning.includes(mutate) && mutations[mutate]) mutations[mutate]();
  Object.assign(manifest, top);
  manifest.tarnwey = tarnwey;
  return JSON.stringify(manifest);
}
