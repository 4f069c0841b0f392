#!/usr/bin/env bash
# Kills one encoder of an export at a random moment with a random signal, run after run, and
# checks the verdict each time: either exit 0 with a complete, readable movie at the output path,
# or a non-zero exit with no movie there. Anything else is a wrong verdict and fails the script.
#
# Usage: scripts/encoder-death-loop.sh [runs (100)] [seed (random)]
# The export program is $OVELTA_EXPORT, or ovelta-export in BUILD_DIR (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-100}
seed=${2:-$((RANDOM * 32768 + RANDOM))}
export_program=${OVELTA_EXPORT:-${BUILD_DIR:-$root/build}/bin/ovelta-export}
[ -x "$export_program" ] || { echo "no export program at $export_program" >&2; exit 2; }
RANDOM=$seed

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME" "$work/out"

# The stock program behind the encoder stand-in: the process of role $DEATH_ROLE runs under a
# timer that sends it $DEATH_SIGNAL after $DEATH_AFTER seconds; the others run untouched.
fake=$work/ffmpeg
cat > "$fake" <<'EOF'
#!/bin/sh
case "$1" in -version) exec /usr/bin/ffmpeg "$@";; esac
role=audio
case " $* " in *" -c:v copy "*) role=mux;; esac
case " $* " in *" -f rawvideo "*) role=video;; esac
[ "$role" = "$DEATH_ROLE" ] || exec /usr/bin/ffmpeg "$@"
exec timeout -s "$DEATH_SIGNAL" "$DEATH_AFTER" /usr/bin/ffmpeg "$@"
EOF
chmod 755 "$fake"
export FFTORLIN_FFMPEG=$fake

# ProRes HQ with PCM sound (the demo's record), and the default H.264 with AAC sound.
prores_hq=Jfpu3PyRWswWAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAcAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAAEAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA
frames=24
samples=46080  # 24 frames at 25 fps, 48 kHz
roles=(video audio mux)
signals=(KILL TERM)
complete=0 failed=0 wrong=0

verdict_wrong() {
  echo "  WRONG: $*"
  wrong=$((wrong + 1))
}

echo "seed $seed, $runs runs"
for ((run = 1; run <= runs; run++)); do
  export DEATH_ROLE=${roles[RANDOM % 3]}
  export DEATH_SIGNAL=${signals[RANDOM % 2]}
  # Within the lifetime of the chosen encoder, give or take: the mux lasts a few hundredths of a
  # second, the encoders most of the run.
  if [ "$DEATH_ROLE" = mux ]; then
    export DEATH_AFTER=0.$(printf "%03d" $((RANDOM % 200 + 1)))
  else
    export DEATH_AFTER=0.$(printf "%03d" $((RANDOM % 600 + 1)))
  fi
  movie=$work/out/clip.mov
  rm -rf "$work/out" && mkdir -p "$work/out"
  args=(-out "$movie" -frames $frames -size 160x120 -rate 25)
  codec=h264
  if ((run % 2)); then
    args=(-encodingParamsID "$prores_hq" "${args[@]}")
    codec=prores
  fi
  set +e
  "$export_program" "${args[@]}" >"$work/stdout" 2>"$work/stderr"
  code=$?
  set -e
  line="run $run: $codec, $DEATH_ROLE $DEATH_SIGNAL after ${DEATH_AFTER}s -> exit $code"
  if [ $code -eq 0 ]; then
    complete=$((complete + 1))
    echo "$line, movie"
    if [ ! -s "$movie" ]; then
      verdict_wrong "exit 0 without a movie"
      continue
    fi
    decoded=$(ffmpeg -v error -nostdin -i "$movie" -f null - 2>&1 | head -3)
    [ -z "$decoded" ] || verdict_wrong "the movie does not decode cleanly: $decoded"
    got=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
      -of default=nw=1:nk=1 "$movie")
    [ "$got" = "$frames" ] || verdict_wrong "$got frames instead of $frames"
    audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts \
      -of default=nw=1:nk=1 "$movie")
    # AAC keeps its length in an edit of whole milliseconds.
    if [ -z "$audio" ] || [ $((audio - samples)) -gt 48 ] || [ $((samples - audio)) -gt 48 ]; then
      verdict_wrong "audio of '$audio' samples instead of $samples"
    fi
  else
    failed=$((failed + 1))
    echo "$line, failed: $(head -c 160 "$work/stderr" | tr '\n' ' ')"
    [ ! -e "$movie" ] || verdict_wrong "exit $code but a file at the output path"
    grep -q "the export failed" "$work/stderr" || verdict_wrong "no reason given"
  fi
done
echo "$runs runs: $complete complete movies, $failed failed exports, $wrong wrong verdicts"
[ $wrong -eq 0 ]
