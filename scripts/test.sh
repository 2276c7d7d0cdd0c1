#!/usr/bin/env bash
# Builds everything and runs every test: native unit and desktop end-to-end tests (ctest), the
# message-table and page import-direction checks, the Node tests of the scripts and the stand-in service, the page's unit
# tests (Vitest), the fuzz targets' regression runs and the browser tests (Playwright). Ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
results="$root/build/test-results"
rm -rf "$results" && mkdir -p "$results"
jobs=$(nproc)
broken_steps=0

step() {  # step <name> <command...>: runs a step; a failing step counts as one failure
  local name=$1
  shift
  echo "==> $name"
  if ! "$@"; then
    echo "!! $name failed"
    broken_steps=$((broken_steps + 1))
    return 1
  fi
}

step "message table check" node scripts/check-messages.mjs
step "page import direction check" node scripts/check-imports.mjs
step "page type check" npm run --silent typecheck

if step "web build" npm run --silent build:web; then
  step "web unit tests" npx vitest run --config web/vite.config.ts \
    --reporter=default --reporter=junit --outputFile.junit="$results/vitest.xml"
fi

node_tests=$(find scripts service resources -name '*.test.mjs' -not -path '*/node_modules/*' | sort)
if [ -n "$node_tests" ]; then
  # shellcheck disable=SC2086
  step "node tests" node --test --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=junit --test-reporter-destination="$results/node.xml" $node_tests
fi

if step "native configure" cmake --preset dev; then
  if step "native build" cmake --build --preset dev -j "$jobs"; then
    # Desktop end-to-end tests need a display and a session bus; unit tests do not mind them.
    step "native tests" env GSETTINGS_BACKEND=memory xvfb-run -a -s "-screen 0 1600x1000x24" \
      dbus-run-session -- ctest --preset dev -j "$jobs" --output-junit "$results/ctest.xml"
  fi
fi

# Every fuzz target over its committed corpus and a fixed number of mutations from a fixed seed:
# inputs that once crashed a reader stay fixed. Built by clang with libFuzzer, apart from the
# product build.
if step "fuzz configure" cmake --preset fuzz; then
  if step "fuzz build" cmake --build --preset fuzz -j "$jobs"; then
    step "fuzz regression runs" ctest --preset fuzz -j "$jobs" --output-junit "$results/fuzz.xml"
  fi
fi

if [ -f e2e/playwright.config.ts ]; then
  step "browser tests" env PLAYWRIGHT_JUNIT_OUTPUT_NAME="$results/playwright.xml" \
    npx playwright test -c e2e/playwright.config.ts --reporter=list,junit
fi

node scripts/summarise-tests.mjs "$results" "$broken_steps"
