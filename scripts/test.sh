#!/usr/bin/env bash
# Installs what is missing, builds everything with the tests, and runs them all (headless); then,
# as root, builds the Debian package and tests the installed program as an ordinary user; last, the
# Qt-free tests under the address, undefined-behaviour and thread sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset tests
cmake --build --preset tests -j2
(
  export QT_QPA_PLATFORM=offscreen
  [ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
  ctest --preset tests -j2
)
bash tests/package/installed_package_test.sh
ZEDADE_SKIP_DEPS=1 bash scripts/sanitize.sh
