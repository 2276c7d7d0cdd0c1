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
failed_steps=()

# reported_step <name> <report> <command...>: runs a step that writes the JUnit report <report>
# (a file name in $results, "-" for none). A failing step is named to the summary with its report:
# its failing tests are counted there, and the step itself only when they are not.
reported_step() {
  local name=$1 report=$2
  shift 2
  echo "==> $name"
  if ! "$@"; then
    echo "!! $name failed"
    failed_steps+=("$report")
    return 1
  fi
}

step() {  # step <name> <command...>: a step without a report; failing, it counts as one failure
  local name=$1
  shift
  reported_step "$name" - "$@"
}

step "message table check" node scripts/check-messages.mjs
step "page import direction check" node scripts/check-imports.mjs
step "page type check" npm run --silent typecheck

if step "web build" npm run --silent build:web; then
  reported_step "web unit tests" vitest.xml npx vitest run --config web/vite.config.ts \
    --reporter=default --reporter=junit --outputFile.junit="$results/vitest.xml"
fi

node_tests=$(find scripts service resources -name '*.test.mjs' -not -path '*/node_modules/*' | sort)
if [ -n "$node_tests" ]; then
  # shellcheck disable=SC2086
  reported_step "node tests" node.xml node --test --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=junit --test-reporter-destination="$results/node.xml" $node_tests
fi

if step "native configure" cmake --preset dev; then
  if step "native build" cmake --build --preset dev -j "$jobs"; then
    # Desktop end-to-end tests need a display and a session bus; unit tests do not mind them. The
    # bus starts no service installed on the machine; suites that rely on that start their own.
    reported_step "native tests" ctest.xml env GSETTINGS_BACKEND=memory xvfb-run -a -s "-noreset -screen 0 1600x1000x24" \
      dbus-run-session --config-file=tests/support/session-bus.conf -- ctest --preset dev -j "$jobs" --output-junit "$results/ctest.xml"
  fi
fi

# Every fuzz target over its committed corpus and a fixed number of mutations from a fixed seed:
# inputs that once crashed a reader stay fixed. Built by clang with libFuzzer, apart from the
# product build.
if step "fuzz configure" cmake --preset fuzz; then
  if step "fuzz build" cmake --build --preset fuzz -j "$jobs"; then
    reported_step "fuzz regression runs" fuzz.xml ctest --preset fuzz -j "$jobs" --output-junit "$results/fuzz.xml"
  fi
fi

if [ -f e2e/playwright.config.ts ]; then
  reported_step "browser tests" playwright.xml env PLAYWRIGHT_JUNIT_OUTPUT_NAME="$results/playwright.xml" \
    npx playwright test -c e2e/playwright.config.ts --reporter=list,junit
fi

node scripts/summarise-tests.mjs "$results" "${failed_steps[@]}"
