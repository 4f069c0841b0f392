#!/usr/bin/env bash
# The long chaos run of the Premiere stand-in: random host sessions with random host failures,
# cancels and encoder deaths against the built exporter, each run checked.
#
# Usage: scripts/chaos-premiere.sh [runs (10000)] [seed (random)] [jobs (4)]
# The programs are taken from BUILD_DIR (default build/). A failing run prints its seed;
# `standin-premiere --plugin ... --chaos 1 --seed S` repeats it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BUILD_DIR:-$root/build}/bin
runs=${1:-10000}
jobs=${3:-4}
[ -x "$bin/standin-premiere" ] || { echo "no standin-premiere in $bin" >&2; exit 2; }
args=(--plugin "$bin/ovelta-exporter.so" --chaos "$runs" --jobs "$jobs")
[ $# -ge 2 ] && args+=(--seed "$2")
exec "$bin/standin-premiere" "${args[@]}"
