#!/usr/bin/env python3
"""Export against the encoder alone, side by side.

For each road (codec, size, with or without audio) the host-like driver runs a whole export
through the engine with frames rendered before the clock starts; then the stock encoder runs alone
with the command lines that export ran (read from its session log), fed the same frames already in
its input layout through a pipe, the audio (when there is some) read from a raw file, writing the
final movie directly. What the stand-in encoder adds to the stock command (a reader thread for a
lone pipe, planes for 16-bit RGBA) is left out of it unless --as-launched asks for the encoder
exactly as the stand-in ran it. Runs are interleaved, the order alternating from round to round;
the table shows medians and their ratio. The last rows give the fixed cost of a one-frame 64x64
export.

Run after a build:  python3 bench/export_speed.py [--runs 5] [--only prores_hq] [--as-launched]
"""

import argparse
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

CODECS = ["prores_hq", "h264", "hap"]
SIZES = {"1080p": (1920, 1080), "UHD": (3840, 2160)}


def parse_args():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", default=os.path.join(root, "build"), help="build folder")
    p.add_argument("--runs", type=int, default=3, help="runs of each side per road (default 3)")
    p.add_argument("--frames-1080p", type=int, default=240, help="frames of a 1080p road")
    p.add_argument("--frames-uhd", type=int, default=60, help="frames of a UHD road")
    p.add_argument("--only", default="",
                   help="comma-separated words a road name must hold, e.g. prores_hq,UHD")
    p.add_argument("--no-fixed", action="store_true", help="skip the one-frame exports")
    p.add_argument("--as-launched", action="store_true",
                   help="run the encoder alone as the stand-in launched it, with its reader thread "
                        "and planar repacking, so that the ratio shows the engine's own cost")
    p.add_argument("--keep", action="store_true", help="keep the work folder")
    return p.parse_args()


class Bench:
    def __init__(self, args):
        self.args = args
        self.driver = os.path.join(args.build, "bin", "hostlike_export")
        if not os.access(self.driver, os.X_OK):
            sys.exit(f"{self.driver} not found: build first (scripts/build.sh)")
        self.work = tempfile.mkdtemp(prefix="ovt-export-speed-")
        self.searches = []  # seconds of each export's encoder search, made before its clock
        # The driver's settings and logs stay in the work folder, never in the real home.
        self.env = dict(os.environ, HOME=self.work,
                        XDG_CONFIG_HOME=os.path.join(self.work, "config"))

    def run(self, argv):
        out = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True)
        if out.returncode != 0:
            sys.exit(f"failed: {' '.join(argv[:8])} ...\n{out.stderr.strip()}")
        fields = {}
        for line in out.stdout.splitlines():
            key, _, value = line.partition(" ")
            fields[key] = value
        return fields

    def road_args(self, codec, size, frames):
        return ["-codec", codec, "-size", f"{size[0]}x{size[1]}", "-frames", str(frames)]

    def export(self, codec, size, frames, audio):
        argv = [self.driver, "export"] + self.road_args(codec, size, frames)
        argv += ["-out", os.path.join(self.work, f"export-{codec}.mov")]
        if audio:
            argv.append("--audio")
        fields = self.run(argv)
        phases = [float(x) for x in fields["phases"].split()]
        self.searches.append(float(fields["search"]))
        return float(fields["seconds"]), phases, fields["movie"], fields["log"]

    def alone(self, codec, size, frames, command, audio_raw):
        argv = [self.driver, "encoder"] + self.road_args(codec, size, frames)
        if audio_raw:
            argv += ["-audio-raw", audio_raw]
        return float(self.run(argv + ["--"] + command)["seconds"])

    def encoder_command(self, log_path, movie, audio):
        """The encoder alone: the session's video command writing the movie itself, with the audio
        command's input (from a raw file) and codec arguments when the road has audio."""
        commands = session_commands(log_path, self.args.as_launched)
        if 0 not in commands or (audio and 1 not in commands):
            sys.exit(f"no encoder command line in {log_path}")
        ext = os.path.splitext(movie)[1]
        out = os.path.join(self.work, "alone" + ext)
        video = commands[0]
        vin = video.index("-") + 1  # "-i -" ends the video input
        if not audio:
            return video[:vin] + video[vin:-1] + [out], None
        # Two inputs, the pipe and the raw audio file, are read on threads of their own already.
        video = without_reader_input(video)
        vin = video.index("-") + 1
        sound = without_reader_input(commands[1])
        ain = sound.index("-")
        raw = os.path.join(self.work, "audio.raw")
        audio_input = strip_globals(sound[1:ain - 1]) + ["-i", raw]
        return (video[:vin] + audio_input + ["-map", "0:v:0", "-map", "1:a:0"] + video[vin:-1] +
                sound[ain + 1:-1] + [out]), raw

    def clean(self):
        for name in os.listdir(self.work):
            path = os.path.join(self.work, name)
            if os.path.isfile(path) and not name.endswith(".raw"):
                os.unlink(path)


GLOBALS = {"-loglevel": 1, "-benchmark": 0, "-y": 0, "-nostdin": 0}


def strip_globals(args):
    out, i = [], 0
    while i < len(args):
        if args[i] in GLOBALS:
            i += 1 + GLOBALS[args[i]]
        else:
            out.append(args[i])
            i += 1
    return out


# What the stand-in encoder adds to the stock command, not encoder arguments, so the encoder alone
# runs without them: an empty input beside a pipe, so that the stock program reads the pipe on a
# thread of its own; and, for 16-bit RGBA input, a repacking into planes before the scaler, which
# then averages its chroma, or at the end of a chain without one.
READER_INPUT = ["-f", "ffmetadata", "-i", "/dev/null"]
PLANAR_INPUT = re.compile(r"format=gbra?p16le,(scale[^,]*?)[=:]flags=area|,format=gbrap16le$")


def without_reader_input(args):
    for i in range(len(args) - len(READER_INPUT) + 1):
        if args[i:i + len(READER_INPUT)] == READER_INPUT:
            return args[:i] + args[i + len(READER_INPUT):]
    return args


def stock_arguments(args):
    args = without_reader_input(args)
    return [PLANAR_INPUT.sub(lambda m: m.group(1) or "", a) if i > 0 and args[i - 1] == "-vf" else a
            for i, a in enumerate(args)]


def session_commands(log_path, as_launched=False):
    """The stock command line of each process slot, from the encoder reports in a session log."""
    commands, slot, want = {}, None, False
    with open(log_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\r\n")
            m = re.match(r'Report written to ".*_(\d)\.log"', line)
            if m:
                slot = int(m.group(1))
            elif line == "Command line:":
                want = True
            elif want:
                if slot is not None and slot not in commands:
                    args = shlex.split(line)
                    commands[slot] = args if as_launched else stock_arguments(args)
                want, slot = False, None
    return commands


def load():
    return "%.1f %.1f %.1f" % os.getloadavg()


def road_names(args):
    roads = []
    for codec in CODECS:
        for size_name, size in SIZES.items():
            for audio in (True, False):
                name = f"{codec} {size_name} {'with' if audio else 'without'} audio"
                frames = args.frames_1080p if size_name == "1080p" else args.frames_uhd
                roads.append((name, codec, size, frames, audio))
    if not args.no_fixed:
        for codec in CODECS:
            roads.append((f"{codec} 1 frame 64x64 with audio", codec, (64, 64), 1, True))
    words = [w.strip() for w in args.only.split(",") if w.strip()]
    return [r for r in roads if all(w in r[0] for w in words)]


def measure(bench, road, runs):
    name, codec, size, frames, audio = road
    # A one-frame export first: its session log gives the encoder's command lines.
    _, _, movie, log = bench.export(codec, size, 1, audio)
    command, raw = bench.encoder_command(log, movie, audio)
    bench.clean()
    exports, phases, alones = [], [], []
    for r in range(runs):
        for side in ("export", "alone") if r % 2 == 0 else ("alone", "export"):
            if side == "export":
                seconds, parts, _, _ = bench.export(codec, size, frames, audio)
                exports.append(seconds)
                phases.append(parts)
            else:
                alones.append(bench.alone(codec, size, frames, command, raw))
            bench.clean()
    # The phases of the export whose time is the median.
    middle = phases[exports.index(sorted(exports)[len(exports) // 2])]
    return exports, alones, middle


def main():
    args = parse_args()
    bench = Bench(args)
    roads = road_names(args)
    alone = "as the stand-in launched it" if args.as_launched else "alone"
    print(f"export against the encoder {alone}: {args.runs} runs per side, interleaved, medians; "
          f"{os.cpu_count()} cores, load average {load()} at start")
    header = f"{'road':<36} {'frames':>6} {'export s':>9} {'alone s':>9} {'ratio':>6} " \
             f"{'range':>11} {'extra ms':>9}   {'start':>6} {'frames':>7} {'end':>6}"
    print(header)
    print("-" * len(header))
    started = time.time()
    try:
        for road in roads:
            exports, alones, phases = measure(bench, road, args.runs)
            e, a = statistics.median(exports), statistics.median(alones)
            pairs = sorted(x / y for x, y in zip(exports, alones))
            frames = road[3]
            print(f"{road[0]:<36} {frames:>6} {e:>9.3f} {a:>9.3f} {e / a:>6.2f} "
                  f"{pairs[0]:>5.2f}-{pairs[-1]:<5.2f} {1000 * (e - a):>9.0f}   "
                  f"{phases[0]:>6.2f} {phases[1]:>7.2f} {phases[2]:>6.2f}", flush=True)
    finally:
        if not args.keep:
            shutil.rmtree(bench.work, ignore_errors=True)
        else:
            print(f"work folder kept: {bench.work}")
    print(f"\n{time.time() - started:.0f} s; load average {load()} at the end. 'extra ms' is the "
          f"export's median less the encoder's; 'range' spans the ratios of the paired runs;\n"
          f"start, frames and end split the median export: seconds to start the encoders, to "
          f"feed every frame and sample,\nand to end (close, wait, mux, clean up). The encoder "
          f"search a host makes once per process, before its first\nexport, is not in the "
          f"export's figure: it took {statistics.median(bench.searches or [0]):.3f} s (median).")


if __name__ == "__main__":
    main()
