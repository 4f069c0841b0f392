#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The whole suite runs under xvfb-run so the
# GUI tests get a real (virtual) display. CTEST_ARGS narrows the run (for example "-LE gui").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$@"
build=${BUILD_DIR:-$root/build}
cd "$build"
# -noreset: by default the X server resets whenever its last client leaves, and a test that
# connects during the reset is refused the display. With one test process per test case starting
# and ending all the time, that moment comes often in a parallel run.
# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" \
  ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 600 ${CTEST_ARGS:-}
