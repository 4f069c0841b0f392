#!/usr/bin/env bash
# The long chaos run of the After Effects stand-in: random renders through the built output module
# with random host faults, cancels and encoder deaths, each checked (see standin-aftereffects
# --help). Prints the seed of every failing run and the summary line; exits non-zero on any wrong
# verdict, imbalance, leftover or crash.
#
# Usage: scripts/chaos-aftereffects.sh [runs (10000)] [seed (random)]
# The programs are taken from BUILD_DIR (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10000}
seed=${2:-$((RANDOM * 32768 + RANDOM))}
bin=${BUILD_DIR:-$root/build}/bin
[ -x "$bin/standin-aftereffects" ] || { echo "no stand-in at $bin/standin-aftereffects" >&2; exit 2; }
echo "chaos seed $seed, $runs runs"
exec "$bin/standin-aftereffects" --plugin "$bin/ovelta-outmod.so" --chaos "$runs" --seed "$seed"
