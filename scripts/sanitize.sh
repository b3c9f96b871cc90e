#!/usr/bin/env bash
# Builds and runs the sanitizer checks: the Qt-free tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (preset `sanitize`), then the downloader's and the HTTP client's tests
# under ThreadSanitizer (preset `tsan`). Any finding fails the run.
# ZEDADE_SKIP_DEPS=1 skips the package check (when scripts/test.sh has just run it).
set -euo pipefail
cd "$(dirname "$0")/.."

[ "${ZEDADE_SKIP_DEPS:-0}" = 1 ] || bash scripts/install-deps.sh
cmake --preset sanitize
cmake --build --preset sanitize -j2
ctest --preset sanitize -j2

# One test at a time: ThreadSanitizer slows the loopback servers enough that two at once could
# overrun the tests' shorter time-outs.
cmake --preset tsan
cmake --build --preset tsan -j2
ctest --preset tsan
