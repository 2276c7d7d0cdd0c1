#!/usr/bin/env bash
# The pre-update backup of a 2 GB data directory (12 files of 128 MiB, 400 of 1 MiB, 4,000 of
# 16 KiB, nested) by the release build, against `cp -a` of the same tree followed, since the
# backup flushes every file, by `sync` and `openssl dgst -sha256` of the copies, batched over all
# files so that 4,412 process starts do not flatter ours. One run of each; prints the ratio last
# (target: at most 1.0). Needs about 6 GB free beside the temporary folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

cmake --preset release >/dev/null
cmake --build --preset release --target update_backup_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
data="$work/data"

node - "$data" <<'JS'
const { mkdirSync, writeFileSync } = require('node:fs');
const { randomFillSync } = require('node:crypto');
const { join } = require('node:path');
const data = process.argv[2];
const MiB = 1024 * 1024;
const put = (path, bytes) => {
  mkdirSync(join(data, path, '..'), { recursive: true });
  writeFileSync(join(data, path), randomFillSync(Buffer.allocUnsafe(bytes)));
};
for (let i = 0; i < 12; i += 1) put(`engine/models/m${i % 3}/blob-${i}.bin`, 128 * MiB);
for (let i = 0; i < 400; i += 1) put(`engine/accounts/a${i % 8}/sessions/s${i % 40}/part-${i}.bin`, MiB);
for (let i = 0; i < 4000; i += 1) put(`workspace/c${i % 50}/t${i % 400}/note-${i}.json`, 16 * 1024);
JS
echo "data: $(du -sh "$data" | cut -f1), $(find "$data" -type f | wc -l) files"

seconds() { date +%s.%N; }
sync
started=$(seconds)
build/release/bench/update_backup_bench "$data"
ours=$(awk -v a="$(seconds)" -v b="$started" 'BEGIN { printf "%.3f", a - b }')
rm -rf "$data/.updates"

sync
started=$(seconds)
cp -a "$data" "$work/copy"
sync
find "$work/copy" -type f -print0 | xargs -0 openssl dgst -sha256 >/dev/null
baseline=$(awk -v a="$(seconds)" -v b="$started" 'BEGIN { printf "%.3f", a - b }')

echo "backup ${ours} s, cp -a + sync + openssl dgst ${baseline} s"
awk -v a="$ours" -v b="$baseline" 'BEGIN { printf "ratio %.3f\n", a / b }'
