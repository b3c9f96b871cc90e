#!/usr/bin/env bash
# Builds and runs the sanitizer checks: the Qt-free tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (preset `sanitize`), then the downloader's and the HTTP client's tests
# under ThreadSanitizer (preset `tsan`). Any finding fails the run.
# ZEDADE_SKIP_DEPS=1 skips the package check (when scripts/test.sh has just run it).
set -euo pipefail
cd "$(dirname "$0")/.."

[ "${ZEDADE_SKIP_DEPS:-0}" = 1 ] || bash scripts/install-deps.sh
for preset in sanitize tsan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j2
  ctest --preset "$preset" -j2
done
