#!/usr/bin/env python3
"""Runs the screen saver full screen under an X server of its own for a while and
tells whether it keeps memory or grows dearer with the frames it draws.

    tools/soak.py [--minutes 60] [--size 1920x1080] [--interval 10] [--warm-up 60]
                  [--program build/bin/quillmere] [-- ARGUMENTS...]

The program runs with its own arguments (by default /s: the built-in face) and an
empty settings folder. Frames are counted from the view's "Time: " debug lines in
a log file of the run. Every interval it prints the resident memory (VmRSS), the
frames so far and the process's CPU seconds; at the end the memory growth after
the warm-up, per frame and in all, and the CPU time per frame over the first and
the last minute after the warm-up.

Measures one run on this machine: other load on it shows in the CPU figures. The
X server and the program are stopped by their process ids.
"""

import argparse
import os
import sys
import time

from measured_run import program_at, start_clock, stop_run

TICKS = os.sysconf("SC_CLK_TCK")
FRAME_LINE = b"Time: "


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime and stime


class FrameCounter:
    """Counts the frame lines of a growing log file, reading only what is new."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.frames = 0
        self.rest = b""

    def count(self):
        try:
            with open(self.path, "rb") as log:
                log.seek(self.offset)
                data = log.read()
        except FileNotFoundError:
            return self.frames
        self.offset += len(data)
        lines = (self.rest + data).split(b"\n")
        self.rest = lines.pop()
        self.frames += sum(1 for line in lines if FRAME_LINE in line)
        return self.frames


def cost_over(samples, start, end):
    """CPU milliseconds per frame and frames per second between two sample times."""
    inside = [s for s in samples if start <= s["t"] <= end]
    if len(inside) < 2:
        return None
    first, last = inside[0], inside[-1]
    frames = last["frames"] - first["frames"]
    if frames <= 0:
        return None
    return (last["cpu"] - first["cpu"]) / frames * 1e3, frames / (last["t"] - first["t"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--minutes", type=float, default=60)
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--interval", type=float, default=10, help="seconds between samples")
    parser.add_argument("--warm-up", type=float, default=60, help="seconds before growth is counted")
    parser.add_argument("--program", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin", "quillmere"))
    parser.add_argument("arguments", nargs="*", default=["/s"])
    options = parser.parse_args()
    duration = options.minutes * 60
    if duration < options.warm_up + 2 * options.interval:
        sys.exit("soak: the run must outlast the warm-up by two samples")
    program = program_at(options.program, "soak")
    clock, server, display, log_path = start_clock(program, options.arguments, options.size, "soak",
                                                   "warn,quillmere_core::view=debug")
    counter = FrameCounter(log_path)
    samples = []
    print(f"soak: {program} {' '.join(options.arguments)} at {options.size} on {display} for {options.minutes:g} min")
    print(f"{'seconds':>8} {'rss_kib':>9} {'frames':>8} {'cpu_s':>9}", flush=True)
    started = time.monotonic()
    try:
        while True:
            elapsed = time.monotonic() - started
            if clock.poll() is not None:
                print(f"soak: the program ended after {elapsed:.0f} s with exit code {clock.returncode}")
                break
            sample = {"t": elapsed, "rss": rss_kib(clock.pid), "frames": counter.count(), "cpu": cpu_seconds(clock.pid)}
            samples.append(sample)
            print(f"{sample['t']:8.0f} {sample['rss']:9d} {sample['frames']:8d} {sample['cpu']:9.1f}", flush=True)
            if elapsed >= duration:
                break
            time.sleep(max(0.0, options.interval - (time.monotonic() - started - elapsed)))
    finally:
        stop_run(clock, server)

    after = [s for s in samples if s["t"] >= options.warm_up]
    if len(after) < 2:
        sys.exit("soak: too few samples after the warm-up")
    first, last = after[0], after[-1]
    frames = last["frames"] - first["frames"]
    growth = last["rss"] - first["rss"]
    print(f"RSS after the warm-up ({first['t']:.0f} s): {first['rss'] / 1024:.1f} MiB; at the end "
          f"({last['t']:.0f} s): {last['rss'] / 1024:.1f} MiB; growth {growth / 1024:+.2f} MiB over {frames} frames")
    if frames > 0:
        print(f"growth per frame: {growth / frames:+.3f} KiB")
    start_cost = cost_over(samples, first["t"], first["t"] + 60)
    end_cost = cost_over(samples, last["t"] - 60, last["t"])
    for name, cost in (("first", start_cost), ("last", end_cost)):
        if cost:
            print(f"CPU per frame, {name} minute after the warm-up: {cost[0]:.2f} ms ({cost[1]:.1f} frames/s)")
    print(f"log of the run: {log_path}")


if __name__ == "__main__":
    main()
