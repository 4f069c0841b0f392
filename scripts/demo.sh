#!/usr/bin/env bash
# The main job: installs what is missing, builds, exports a short ProRes movie with sound from
# generated frames and tones, and shows what ffprobe sees in it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
out=${1:-$root/demo-out/ovelta-demo.mov}
mkdir -p "$(dirname "$out")"
export HOME=${OVT_DEMO_HOME:-$root/demo-out/home}
export XDG_CONFIG_HOME=$HOME/.config
mkdir -p "$HOME"
# The sealed encoding record of ProRes HQ in a .mov with automatic (PCM) audio; without it the
# export would use the default codec, H264.
prores_hq=Jfpu3PyRWswWAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAcAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAAEAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA
status=0
report=$("$build/bin/ovelta-export" -encodingParamsID "$prores_hq" -out "$out" -frames 48 \
  -size 640x360 -rate 25) || status=$?
printf '%s\n' "$report"
[ "$status" -eq 0 ] || exit "$status"
# The export gives the movie its codec's extension (ProRes: .mov), so the path asked for may not be
# the one written: probe the one it names.
movie=$(printf '%s\n' "$report" | sed -n 's/^Movie: //p' | tail -n 1)
if [ -z "$movie" ]; then
  echo "demo: the export named no movie" >&2
  exit 1
fi
ffprobe -hide_banner -v error -show_entries \
  stream=codec_type,codec_name,profile,width,height,pix_fmt,r_frame_rate,nb_frames,sample_rate,channels \
  -show_entries format=format_name,duration -of default=noprint_wrappers=1 "$movie"
