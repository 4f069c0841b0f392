#!/usr/bin/env bash
# Shows that the chaos modes catch what they exist to catch: plants one fault at a time in a
# scratch clone of this branch (never in this tree), rebuilds the stand-in it concerns, runs 100
# chaos runs of it with each of three seeds and prints the summary lines. A planted fault is seen
# when every one of its lines reports a wrong verdict, an imbalance, a leftover or a crash.
#
# Usage: scripts/plant-chaos-faults.sh [-k] [-d FOLDER] [-s "S1 S2 S3"] [-n RUNS] [FAULT ...]
#   -d FOLDER   the scratch clone (made when missing; reused, and its builds with it, when given)
#   -k          keep the scratch clone (one made here is removed at the end otherwise)
#   -s SEEDS    the three seeds (1001 2002 3003), -n RUNS the runs a seed (100); the After Effects
#               stand-in runs seeds S to S + RUNS - 1, which must not overlap
#   FAULT ...   only these faults (all by default; -l lists them)
# The clone is of the last commit. The leak is planted in a sanitizer build (as .ci/run makes it),
# the others in a plain one; ccache makes the rebuilds cheap. Exits 1 when a fault went unseen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# name | stand-in (premiere, aftereffects, or aftereffects-asan) | what is planted
faults=(
  "cancel-answered-success|premiere|Premiere answers the host's cancel with success"
  "cancel-posts-error|premiere|Premiere posts an error event on a cancel"
  "sound-chunk-short|premiere|the sound one chunk short (the engine pads it with silence)"
  "surround-swapped|premiere|5.1 left and right swapped"
  "rate-doubled|premiere|the frame rate written as twice the asked rate"
  "renderer-kept|premiere|Premiere never releases its audio renderer"
  "mux-failure-published|aftereffects|the movie published although the mux failed"
  "leak-per-render|aftereffects-asan|After Effects leaks 1,000 bytes a render"
  "frame-fewer|premiere|one frame fewer"
  "old-file-deleted|premiere|the old file deleted on failure"
  "private-folder-kept|premiere|the private folder kept"
  "log-after-every-export|premiere|the session log written after every export"
  "cancel-ignored|aftereffects|After Effects ignores the cancel"
  "video-failure-ignored|premiere|a video encoder that failed taken for done"
  "audio-failure-ignored|aftereffects|an audio encoder that failed taken for done"
)

# Replaces the one occurrence of OLD in FILE (of the clone) with NEW; stops when there is not
# exactly one, so that a fault that no longer applies is never reported as unseen.
replace() {
  python3 - "$clone/$1" "$2" "$3" <<'EOF'
import sys
path, old, new = sys.argv[1:4]
text = open(path).read()
if text.count(old) != 1:
    sys.exit("plant: %d places in %s for %r" % (text.count(old), path, old))
open(path, "w").write(text.replace(old, new))
EOF
}

plant() {
  case "$1" in
  cancel-answered-success)
    replace premiere/ovtPrRange.cpp "if (verdict.cancelled)
        return exportReturn_Abort;" "if (verdict.cancelled)
        return exportReturn_ErrNone;";;
  cancel-posts-error)
    replace premiere/ovtPrRange.cpp "if (verdict.cancelled)
        return exportReturn_Abort;" "if (verdict.cancelled) {
        LogRenderError(s, kEventTypeError, \"Ovelta Error\", \"The export was stopped.\");
        return exportReturn_Abort;
    }";;
  sound-chunk-short)
    replace premiere/ovtPrAudio.cpp "remaining > 0 && last >= 0" "remaining > firstChunk && last >= 0";;
  surround-swapped)
    replace premiere/ovtPrAudio.cpp "k51ToMovie[6] = {0, 1," "k51ToMovie[6] = {1, 0,"
    replace premiere/ovtPrAudio.cpp "kFilmToMovie[6] = {0, 2," "kFilmToMovie[6] = {2, 0,";;
  rate-doubled)
    replace engine/wxCodecVideo.cpp "ovtRateText(in.fps, &ntsc)" "ovtRateText(in.fps * 2, &ntsc)";;
  renderer-kept)
    replace premiere/ovtPrAudio.cpp "released = renderer.Release(id);" "released = exportReturn_ErrNone;";;
  mux-failure-published)
    replace engine/wxCodec.cpp "else if (p->ExitFailed())" "else if (p->ExitFailed() && slot != OVT_SLOT_MUX)";;
  video-failure-ignored)
    replace engine/wxCodec.cpp "else if (p->ExitFailed())" "else if (p->ExitFailed() && slot != OVT_SLOT_VIDEO)";;
  audio-failure-ignored)
    replace engine/wxCodec.cpp "else if (p->ExitFailed())" "else if (p->ExitFailed() && slot != OVT_SLOT_AUDIO)";;
  leak-per-render)
    replace aftereffects/ovtAERenderStart.cpp "My_StartAdding(AEIO_InData* in, AEIO_OutSpecH out, A_long, AEGP_PluginID memId)
{" "My_StartAdding(AEIO_InData* in, AEIO_OutSpecH out, A_long, AEGP_PluginID memId)
{
    static char* volatile lost;
    lost = new char[1000];
    lost = nullptr;
    (void)lost;";;
  frame-fewer)
    replace premiere/ovtPrFrames.cpp "int64_t(info->frameCount) - codec->framesWritten" "int64_t(info->frameCount) - 1 - codec->framesWritten";;
  old-file-deleted)
    replace engine/wxCodec.cpp "    if (HasError() && !keepWorkFolder)
        RemoveInFolder(movieTempPath);" "    if (HasError() && !keepWorkFolder) {
        RemoveInFolder(movieTempPath);
        ::unlink(FsPath(outputPath).c_str());
    }";;
  private-folder-kept)
    replace engine/wxCodec.cpp "    DeleteTempLogsFile();
    RemoveWorkFolder();" "    DeleteTempLogsFile();";;
  log-after-every-export)
    replace engine/wxCodec.cpp "return writeLogAlways || (HasError() && !Abandoned());" "return true;";;
  cancel-ignored)
    replace aftereffects/ovtAERender.cpp "return interrupt_ && interrupt_->abort0 && interrupt_->abort0(interrupt_->refcon) != 0;" "return false;";;
  *) echo "unknown fault $1 (-l lists them)" >&2; exit 2;;
  esac
}

clone= keep=0 runs=100 seeds="1001 2002 3003"
while getopts "kd:s:n:l" opt; do
  case "$opt" in
  k) keep=1;;
  d) clone=$OPTARG;;
  s) seeds=$OPTARG;;
  n) runs=$OPTARG;;
  l) printf '%s\n' "${faults[@]}" | tr '|' '\t'; exit 0;;
  *) exit 2;;
  esac
done
shift $((OPTIND - 1))
chosen=("$@")

if [ -z "$clone" ]; then
  clone=$(mktemp -d /tmp/ovt-plant-XXXXXX)
  [ "$keep" = 1 ] || trap 'rm -rf "$clone"' EXIT
fi
[ -d "$clone/.git" ] || git clone -q "$root" "$clone"
git -C "$clone" fetch -q "$root" HEAD
git -C "$clone" checkout -q --detach FETCH_HEAD
echo "scratch clone $clone at $(git -C "$clone" rev-parse --short HEAD)"

# The clone's builds take their objects from this tree's through ccache: the same paths below the
# clone as below this tree.
export CCACHE_BASEDIR=$clone
build() {  # build folder, then CMake arguments
  local dir=$1
  shift
  cmake -S "$clone" -B "$clone/$dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@" >/dev/null
  cmake --build "$clone/$dir" -j"${JOBS:-4}" --target fftorlin standin-premiere \
    standin-aftereffects >/dev/null
}

# One seed's summary line of a stand-in's chaos mode (the runs' own reports, a sanitizer's among
# them, are left out).
chaos() {  # stand-in, build folder, seed
  local bin=$clone/$2/bin
  if [ "$1" = premiere ]; then
    "$bin/standin-premiere" --plugin "$bin/ovelta-exporter.so" --chaos "$runs" --seed "$3" \
      --jobs "${JOBS:-4}" 2>/dev/null | grep '^chaos: runs=' || true
  else
    "$bin/standin-aftereffects" --plugin "$bin/ovelta-outmod.so" --chaos "$runs" --seed "$3" \
      2>/dev/null | grep '^chaos: runs=' || true
  fi
}

unseen=0
for entry in "${faults[@]}"; do
  IFS='|' read -r name road what <<<"$entry"
  if [ ${#chosen[@]} -gt 0 ] && [[ " ${chosen[*]} " != *" $name "* ]]; then
    continue
  fi
  git -C "$clone" checkout -q -- .
  plant "$name"
  if [ "$road" = aftereffects-asan ]; then
    BUILD_TYPE=Debug build build-asan -DOVT_SANITIZE=ON -DOVT_BUILD_BENCH=OFF
    dir=build-asan road=aftereffects
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$clone/.ci/lsan.supp:print_suppressions=0"
  else
    build build
    dir=build
    unset ASAN_OPTIONS LSAN_OPTIONS
  fi
  echo "$name: $what ($road)"
  for seed in $seeds; do
    line=$(chaos "$road" "$dir" "$seed")
    seen=no
    if [[ "$line" =~ wrong=([0-9]+)\ imbalances=([0-9]+)\ leftovers=([0-9]+)\ crashes=([0-9]+) ]] &&
       [ $((BASH_REMATCH[1] + BASH_REMATCH[2] + BASH_REMATCH[3] + BASH_REMATCH[4])) -gt 0 ]; then
      seen=yes
    fi
    [ "$seen" = yes ] || unseen=$((unseen + 1))
    echo "  seed $seed: ${line:-no summary line} -> seen: $seen"
  done
done
git -C "$clone" checkout -q -- .
[ "$unseen" = 0 ] || { echo "$unseen summary lines did not report their fault" >&2; exit 1; }
