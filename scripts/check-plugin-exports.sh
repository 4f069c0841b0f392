#!/usr/bin/env bash
# Checks that a built plug-in exports exactly one symbol of its own, its entry point.
# Usage: check-plugin-exports.sh <plugin.so> <entry symbol>
set -euo pipefail
plugin=$1 entry=$2
# Defined dynamic symbols, minus the markers the linker adds to every shared object.
mapfile -t exported < <(nm -D --defined-only "$plugin" | awk '{print $NF}' |
  grep -vxE '_init|_fini|_edata|_end|__bss_start' | sort -u)
if [ "${#exported[@]}" -ne 1 ] || [ "${exported[0]}" != "$entry" ]; then
  echo "$plugin exports ${#exported[@]} symbols, expected only $entry:" >&2
  printf '  %s\n' "${exported[@]:0:40}" >&2
  exit 1
fi
echo "$plugin exports only $entry"
