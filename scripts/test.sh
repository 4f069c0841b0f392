#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The whole suite runs under xvfb-run so the
# GUI tests get a real (virtual) display. CTEST_ARGS narrows the run (for example "-LE gui").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$@"
build=${BUILD_DIR:-$root/build}
cd "$build"
# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 1600x1200x24" \
  ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 600 ${CTEST_ARGS:-}
