#!/usr/bin/env bash
# Keeps the libraries' layers apart inside bvCommon/Source, which two libraries share:
# - the foundation (every file there but those ui/CMakeLists.txt lists for the user-interface
#   library) includes only the foundation's own headers;
# - the frame layer (the files ui/CMakeLists.txt lists) includes the foundation, itself and, of the
#   engine, only the host base; never the settings dialog.
# Every .cpp there must be compiled by exactly one of the two libraries. Angle-bracket includes
# are library headers and may not name a header of this tree.
# Usage: check-layering.sh [source root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"
src=bvCommon/Source
# What the frame layer may take from outside bvCommon/Source: the engine's host base and shared
# enumerations, and the logo the user-interface build generates.
frame_engine_headers=" bksHost.h ovtTypes.h "
frame_generated_headers=" ovtLogoPng.h "

mapfile -t frame < <(grep -o '\${wxui}/[A-Za-z0-9_.-]*' ui/CMakeLists.txt |
  sed "s|^\${wxui}|$src/wxUI|" | sort -u)
mapfile -t compiled < <(grep -o 'Source/[A-Za-z0-9_/.-]*\.cpp' bvCommon/CMakeLists.txt |
  sed 's|^|bvCommon/|' | sort -u)
mapfile -t files < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
# Header names of the tree outside the foundation folder, for angle-bracket includes.
mapfile -t tree_headers < <(find . -path ./.git -prune -o -path './build*' -prune -o \
  -type f -name '*.h' -not -path "./$src/*" -print | sed 's|.*/||' | sort -u)

frame_list=" ${frame[*]} "
compiled_list=" ${compiled[*]} "
tree_header_list=" ${tree_headers[*]} "
for f in "${frame[@]}"; do
  if [[ "$f" == *.h ]]; then
    tree_header_list+="${f##*/} "
  fi
done

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}
is_frame() { [[ "$frame_list" == *" $1 "* ]]; }

# Sets target to the file a quoted include names (beside the including file, then below Source/
# or Source/wxUI/), relative to the root; empty when there is none.
resolve() {
  local from_dir=$1 path=$2 candidate
  target=
  for candidate in "$from_dir/$path" "$src/$path" "$src/wxUI/$path"; do
    if [ -f "$candidate" ]; then
      target=$candidate
      if [[ "$candidate" == *./* ]]; then
        target=$(realpath -m --relative-to="$root" "$candidate")
      fi
      return 0
    fi
  done
}

for f in "${files[@]}"; do
  if is_frame "$f"; then layer=frame; else layer=foundation; fi
  if [[ "$f" == *.cpp ]]; then
    in_frame=0 in_foundation=0
    if is_frame "$f"; then in_frame=1; fi
    if [[ "$compiled_list" == *" $f "* ]]; then in_foundation=1; fi
    if [ $((in_frame + in_foundation)) -ne 1 ]; then
      fail "$f: compiled by $((in_frame + in_foundation)) libraries, expected exactly one"
    fi
  fi
  while IFS= read -r line; do
    number=${line%%:*}
    text=${line#*:}
    path=
    if [[ "$text" =~ include[[:space:]]*[\"\<]([^\">]*) ]]; then
      path=${BASH_REMATCH[1]}
    fi
    where="$f:$number: $layer includes $path"
    if [[ "$text" =~ \#[[:space:]]*include[[:space:]]*\< ]]; then
      if [[ "$tree_header_list" == *" ${path##*/} "* ]]; then
        fail "$where (a header of this tree)"
      fi
      continue
    fi
    resolve "${f%/*}" "$path"
    if [ -n "$target" ] && [[ "$target" == "$src/"* ]]; then
      if [ "$layer" = foundation ] && is_frame "$target"; then
        fail "$where (a header of the user-interface library)"
      fi
      continue
    fi
    if [ "$layer" = frame ]; then
      if [[ "$frame_engine_headers" == *" $path "* && -f "engine/$path" ]] ||
        [[ "$frame_generated_headers" == *" $path "* ]]; then
        continue
      fi
    fi
    fail "$where (not a header the $layer may use)"
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$f" || true)
done

if [ "$failures" -gt 0 ]; then
  echo "layering: $failures problem(s)" >&2
  exit 1
fi
echo "layering: ${#files[@]} files in $src keep to their layer"
