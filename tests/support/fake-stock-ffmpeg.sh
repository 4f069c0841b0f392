#!/bin/sh
# A stock encoder program that misbehaves on demand, for the tests of failing exports. It plays the
# real one for every process but the one of role $FAKE_ROLE (video, audio or mux), which does
# $FAKE_MODE: once only when $FAKE_ONCE names a file to mark it. $FAKE_SIGNAL replaces the signal a
# dying mode sends itself. Every process it runs notes its id in $FAKE_PIDS. "stall" reads a little,
# marks the file $FAKE_STALLED and then stays alive without reading or ending. "fill" fills the
# file system with $FAKE_FILLER before doing its work, "fill-after" once its work is done. "gate"
# marks $FAKE_STALLED before it has opened anything, waits for a line on the named pipe $FAKE_GATE
# and then plays the real one.
echo $$ >> "$FAKE_PIDS"
case "$1" in -version) exec /usr/bin/ffmpeg "$@";; esac
role=audio
case " $* " in *" -c:v copy "*) role=mux;; esac
case " $* " in *" -f rawvideo "*) role=video;; esac
[ "$role" = "$FAKE_ROLE" ] || exec /usr/bin/ffmpeg "$@"
if [ -n "$FAKE_ONCE" ]; then [ -e "$FAKE_ONCE" ] && exec /usr/bin/ffmpeg "$@"; : > "$FAKE_ONCE"; fi
eval out=\${$#}
case "$FAKE_MODE" in
  start) echo "fake $role: dying before any input" >&2; kill -${FAKE_SIGNAL:-KILL} $$;;
  mid) head -c 20000 > /dev/null; echo "fake $role: dying mid-stream" >&2
       kill -${FAKE_SIGNAL:-TERM} $$;;
  end) cat > /dev/null; head -c 3000 /dev/urandom > "$out"
       echo "fake $role: dying after its last input byte" >&2; kill -${FAKE_SIGNAL:-KILL} $$;;
  nothing) cat > /dev/null; echo "fake $role: cannot encode this" >&2; exit 1;;
  truncated) /usr/bin/ffmpeg "$@" && truncate -s 1000 "$out"
       echo "fake $role: No space left on device" >&2; exit 1;;
  fill) head -c 64000000 /dev/zero > "$FAKE_FILLER" 2>/dev/null; exec /usr/bin/ffmpeg "$@";;
  fill-after) /usr/bin/ffmpeg "$@" || exit
       head -c 64000000 /dev/zero > "$FAKE_FILLER" 2>/dev/null; exit 0;;
  hang) exec sleep 60;;
  stall) head -c 20000 > /dev/null; : > "$FAKE_STALLED"; exec sleep 3600;;
  gate) : > "$FAKE_STALLED"; read -r line < "$FAKE_GATE"; exec /usr/bin/ffmpeg "$@";;
esac
exit 99
