#!/usr/bin/env bash
# Runs the layering check on copies of the tree, each with one include that breaks the layering,
# and expects it to refuse every one and to pass the untouched copy.
# Usage: check-layering-test.sh [source root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
check="$root/scripts/check-layering.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cp -r "$root/bvCommon" "$root/engine" "$root/ui" "$work/tree/"
}

failures=0
# expect <pass|fail> <what> [file line-to-append]
expect() {
  local want=$1 what=$2
  fresh_copy
  if [ $# -ge 4 ]; then
    printf '%s\n' "$4" >>"$work/tree/$3"
  fi
  if "$check" "$work/tree" >"$work/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$want" ]; then
    echo "FAILED: $what: the check answered $got" >&2
    sed 's/^/  /' "$work/out" >&2
    failures=$((failures + 1))
  fi
}

foundation=bvCommon/Source/bvStrings.cpp
frame=bvCommon/Source/wxUI/kzTabs.cpp
expect pass "the tree as it is"
expect fail "foundation includes an engine header" $foundation '#include "ovtHost.h"'
expect fail "foundation includes an engine header by path" $foundation '#include "../../engine/wxCodec.h"'
expect fail "foundation includes a frame header" $foundation '#include "wxUI/bvPopup.h"'
expect fail "foundation includes a frame header by name" bvCommon/Source/wxUI/bvWXUtils.cpp '#include "kzTabs.h"'
expect fail "foundation includes an engine header in angle brackets" $foundation '#include <TestFFmpeg.h>'
expect fail "frame includes the settings dialog" $frame '#include "ovtUpdateCheck.h"'
expect fail "frame includes an engine header beyond the host base" $frame '#include "ovtHost.h"'
expect pass "frame includes the host base" $frame '#include "bksHost.h"'
expect pass "frame includes the foundation" $frame '#include "bvStrings.h"'
expect fail "a source no library compiles" bvCommon/Source/bvOrphan.cpp '#include "bvStrings.h"'

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "layering check: every case answered as expected"
