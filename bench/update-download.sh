#!/usr/bin/env bash
# Downloads and verifies a 150 MB update package from the loopback release host the way the
# download command does (check, transfer, the updater's signature check, size, SHA-256 and the
# second signature check, up to "ready"), against curl fetching the same file into a RAM-backed
# folder followed by `openssl dgst -sha256` and `minisign -V` twice. Release build, one run;
# prints the ratio last (target: at most 1.0).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

cmake --preset release >/dev/null
cmake --build --preset release --target update_download_bench >/dev/null

work="$(mktemp -d)"
ram="$(mktemp -d /dev/shm/tarnwey-bench-XXXXXX)"
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  rm -rf "$work" "$ram"
}
trap cleanup EXIT

minisign -G -W -f -p "$work/bench.pub" -s "$work/bench.key" >/dev/null
mkfifo "$work/host-input"
node tests/update_fixture/fixture-server.mjs "$work/host" "$work/bench.key" <"$work/host-input" >"$work/host.out" &
host_pid=$!
exec 9>"$work/host-input"
for _ in $(seq 1 600); do [ -s "$work/host.out" ] && break; sleep 0.1; done
read -r port control ca < <(node -e 'const s = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")); console.log(s.port, s.controlPort, s.ca)' "$work/host.out")

release="$(curl -s --noproxy '*' -X POST "http://127.0.0.1:$control/package" -d '{"version":"0.1.36","size":157286400}')"
curl -s --noproxy '*' -X POST "http://127.0.0.1:$control/manifest" -d "{\"release\":$release}" >/dev/null
url="$(node -e 'console.log(JSON.parse(process.argv[1]).url)' "$release")"
node -e 'const r = JSON.parse(process.argv[1]); process.stdout.write(Buffer.from(r.signature, "base64"))' "$release" >"$ram/package.exe.minisig"

baseline="curl -s --noproxy '*' --cacert $ca --connect-to updates.test:443:127.0.0.1:$port -H 'Cache-Control: no-cache' -H 'Accept: application/octet-stream' -o $ram/package.exe $url && test \$(stat -c %s $ram/package.exe) = 157286400 && openssl dgst -sha256 $ram/package.exe >/dev/null && minisign -V -q -p $work/bench.pub -m $ram/package.exe && minisign -V -q -p $work/bench.pub -m $ram/package.exe"
ours="$root/build/release/bench/update_download_bench $port $ca $work/bench.pub"

hyperfine --warmup 1 --runs 5 --export-json "$work/result.json" -n updater "$ours" -n curl+openssl+minisign "$baseline"
node -e '
const { results } = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const [ours, baseline] = results;
console.log(`updater ${ours.median.toFixed(3)} s, curl+openssl+minisign ${baseline.median.toFixed(3)} s (medians)`);
console.log(`ratio ${(ours.median / baseline.median).toFixed(3)}`);
' "$work/result.json"
