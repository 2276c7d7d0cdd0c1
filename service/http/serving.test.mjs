import assert from 'node:assert/strict';
import { symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { contentSecurityPolicy, readInlineScriptDigests } from './content-policy.mjs';
import { resolveDistPath } from './static-files.mjs';
import { send, startTestServer } from './test-support.mjs';

const DIGEST = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";

describe('serving the built page', () => {
  let service;
  before(async () => {
    service = await startTestServer({
      dist: {
        'index.html': '<!doctype html><title>page</title>',
        'assets/index-abc.js': 'export {};',
        'assets/index-abc.css': 'body{}',
        'assets/font.woff2': Buffer.from([0, 1, 2]),
        'assets/pdf.worker.min-x.mjs': 'self.onmessage=null;',
        'csp-hashes.json': JSON.stringify([DIGEST, "'sha256-bad digest'", 7]),
      },
    });
    writeFileSync(join(service.root, 'secret.txt'), 'outside');
    symlinkSync(join(service.root, 'secret.txt'), join(service.distDir, 'assets', 'link.txt'));
  });
  after(() => service.close());

  test('files answer with their content types', async () => {
    const cases = [
      ['/', 'text/html; charset=utf-8', '<!doctype html><title>page</title>'],
      ['/assets/index-abc.js', 'text/javascript; charset=utf-8', 'export {};'],
      ['/assets/index-abc.css', 'text/css; charset=utf-8', 'body{}'],
      ['/assets/font.woff2', 'font/woff2', '\u0000\u0001\u0002'],
      ['/assets/pdf.worker.min-x.mjs', 'text/javascript; charset=utf-8', 'self.onmessage=null;'],
    ];
    for (const [path, type, text] of cases) {
      const reply = await send(service.port, { path });
      assert.equal(reply.status, 200, path);
      assert.equal(reply.headers['content-type'], type, path);
      assert.equal(reply.text, text, path);
      assert.equal(reply.headers['x-content-type-options'], 'nosniff');
    }
  });

  test('page routes fall back to index.html, missing assets do not', async () => {
    for (const path of ['/workspace', '/a/b/c?x=1', '/index.html']) {
      const reply = await send(service.port, { path });
      assert.equal(reply.status, 200, path);
      assert.match(reply.text, /<title>page<\/title>/, path);
    }
    assert.equal((await send(service.port, { path: '/assets/missing-123.js' })).status, 404);
  });

  test('no path reaches a file outside dist', async () => {
    for (const path of ['/../secret.txt', '/%2e%2e/secret.txt', '/assets/..%2f..%2fsecret.txt', '/assets/%5c..%5csecret.txt', '/assets/link.txt', '/%00']) {
      const reply = await send(service.port, { path });
      assert.notEqual(reply.text, 'outside', path);
      assert.ok(reply.status === 400 || reply.status === 404 || /<title>page/.test(reply.text), `${path}: ${reply.status}`);
    }
  });

  test('the page carries a policy that admits its own scripts and the boot digest only', async () => {
    const reply = await send(service.port, { path: '/' });
    const policy = reply.headers['content-security-policy'];
    const scriptSources = policy.split('; ').find((part) => part.startsWith('script-src ')).split(' ').slice(1);
    assert.deepEqual(scriptSources, ["'self'", "'wasm-unsafe-eval'", DIGEST]);
    assert.match(policy, /object-src 'none'/);
    assert.match(policy, /frame-ancestors 'none'/);
  });

  test('only GET and HEAD are served', async () => {
    assert.equal((await send(service.port, { method: 'POST', path: '/' })).status, 405);
    const head = await send(service.port, { method: 'HEAD', path: '/assets/index-abc.js' });
    assert.equal(head.status, 200);
    assert.equal(head.text, '');
  });
});

describe('the inline script digests', () => {
  test('an absent or malformed digest file admits no inline script', () => {
    assert.deepEqual(readInlineScriptDigests('/nonexistent-dist'), []);
    assert.match(contentSecurityPolicy([]), /script-src 'self' 'wasm-unsafe-eval';/);
    assert.doesNotMatch(contentSecurityPolicy([]), /'unsafe-eval'/);
  });

  test('URL paths map inside dist or to nothing', () => {
    const cases = [
      ['/assets/a.js', '/d/assets/a.js'],
      ['/', '/d'],
      ['/%E4%B8%AD.txt', '/d/中.txt'],
      ['/a/../b', null],
      ['/%2e%2e/x', null],
      ['/a%5cb', null],
      ['/%zz', null],
      ['/a%00b', null],
    ];
    for (const [path, expected] of cases) assert.equal(resolveDistPath('/d', path), expected, path);
  });
});

describe('host and origin checks', () => {
  let service;
  before(async () => { service = await startTestServer(); });
  after(() => service.close());

  test('requests that do not name our own loopback address are refused', async () => {
    const own = `http://127.0.0.1:${service.port}`;
    const cases = [
      { host: `localhost:${service.port}` },
      { host: `127.0.0.1:${service.port + 1}` },
      { host: 'attacker.example' },
      { host: '127.0.0.1' },
      { origin: `http://localhost:${service.port}` },
      { origin: `https://127.0.0.1:${service.port}` },
      { origin: 'null' },
      { origin: 'http://attacker.example' },
    ];
    for (const { host, origin } of cases) {
      for (const path of ['/', '/api/auth/state']) {
        const reply = await send(service.port, {
          path,
          ...(host ? { host } : {}),
          headers: { 'X-Tarnwey-Request': '1', ...(origin ? { Origin: origin } : {}) },
        });
        assert.equal(reply.status, 403, `${path} ${host ?? ''} ${origin ?? ''}`);
      }
    }
    const good = await send(service.port, { path: '/api/auth/state', headers: { 'X-Tarnwey-Request': '1', Origin: own } });
    assert.equal(good.status, 200);
  });
});
