#!/usr/bin/env python3
"""Runs the screen saver full screen under an X server of its own, resizes its
window again and again while it draws, and tells how much memory its process
tree took at the peak and when the clock came at the last size.

    tools/resize_memory.py FACE.svg [--resizes 12] [--interval 0.6] [--size 1920x1080]
                           [--when shown|drawn] [--program build/bin/quillmere] [--timeout 300]

The resizes start once the window is shown (the loading indicator: the first
preparation is still running), or with --when drawn once the first clock frame
is drawn (its full-size background is being drawn); each one takes a few
pixels off both sides (xdotool windowsize). With --resizes 0 the run only draws, for a
figure to compare with. Every 50 ms the resident memory (VmRSS) of the program
and of all its descendants (the raster children) is added up. The run ends a
second after the full-size background of the last size is ready (the log's
"Full size background ready" after the last resize), or at the timeout.

Prints the peak of the summed memory, the most raster children alive at once,
and the seconds from the last resize to the clock and to its full-size
background. The log's filter is QUILLMERE_LOG if set, else info. Measures one
run on this machine: other load on it changes the times. The X server and the
program are stopped by their process ids.
"""

import argparse
import os
import subprocess
import sys
import time

from measured_run import program_at, start_clock, stop_run

RASTER_CHILD = "quillmere-raste"  # the name the system keeps is cut to 15 bytes


def read(path):
    try:
        with open(path) as file:
            return file.read()
    except OSError:  # the process is gone
        return ""


def process_tree(root):
    """The pids of the root and all its descendants, with their names."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        stat = read(f"/proc/{entry}/stat")
        if not stat:
            continue
        name = stat[stat.index("(") + 1 : stat.rindex(")")]
        parent = int(stat[stat.rindex(")") + 2 :].split()[1])
        children.setdefault(parent, []).append((int(entry), name))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        for child in children.get(pid, []):
            found.append(child)
            todo.append(child[0])
    return found


def rss_kib(pid):
    for line in read(f"/proc/{pid}/status").splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def window_shown(display):
    found = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Quillmere$"],
        env=dict(os.environ, DISPLAY=display),
        capture_output=True,
        text=True,
    )
    lines = found.stdout.split()
    return lines[0] if lines else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("face")
    parser.add_argument("--resizes", type=int, default=12)
    parser.add_argument("--interval", type=float, default=0.6, help="seconds between resizes")
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--when", choices=("shown", "drawn"), default="shown", help="when the resizes start")
    parser.add_argument("--timeout", type=float, default=300, help="seconds for the whole run")
    parser.add_argument("--program", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin", "quillmere"))
    options = parser.parse_args()
    program = program_at(options.program, "resize_memory")
    width, height = (int(side) for side in options.size.split("x"))
    clock, server, display, log_path = start_clock(program, [os.path.abspath(options.face)], options.size,
                                                   "resize_memory", os.environ.get("QUILLMERE_LOG", "info"))
    started = time.monotonic()
    peak_kib = peak_children = 0
    window = None
    resizes_done = 0
    next_resize = None
    last_resize = None
    log_seen = 0  # characters of the log looked at since the last resize
    clock_at = full_size_at = None
    end_at = None
    last_size = (width, height)
    try:
        while clock.poll() is None:
            now = time.monotonic()
            if now - started > options.timeout:
                print(f"resize_memory: timed out after {options.timeout:g} s")
                break
            tree = process_tree(clock.pid)
            peak_kib = max(peak_kib, rss_kib(clock.pid) + sum(rss_kib(pid) for pid, _ in tree))
            peak_children = max(peak_children, sum(1 for _, name in tree if name == RASTER_CHILD))

            if window is None:
                window = window_shown(display)
            if next_resize is None:
                if window is not None and (options.when == "shown" or "First frame rendered" in read(log_path)):
                    next_resize = now
            elif resizes_done < options.resizes and now >= next_resize:
                resizes_done += 1
                last_size = (width - 16 * resizes_done, height - 12 * resizes_done)
                subprocess.run(["xdotool", "windowsize", window, str(last_size[0]), str(last_size[1])],
                               env=dict(os.environ, DISPLAY=display), check=True)
                last_resize = now
                log_seen = len(read(log_path))
                next_resize = now + options.interval
            elif resizes_done == options.resizes and end_at is None:
                logged = read(log_path)[log_seen:]
                since = last_resize if last_resize is not None else started
                if clock_at is None and ("Clock prepared for {}x{}".format(*last_size) in logged or
                                         "preview preparation took" in logged):
                    clock_at = now - since
                if "Full size background ready" in logged:
                    full_size_at = now - since
                    end_at = now + 1.0
            if end_at is not None and now >= end_at:
                break
            time.sleep(0.05)
        else:
            print(f"resize_memory: the program ended with exit code {clock.returncode}")
    finally:
        stop_run(clock, server)

    print(f"{program} {options.face} at {options.size}, {resizes_done} resizes {options.interval:g} s apart, "
          f"last {last_size[0]}x{last_size[1]}")
    print(f"peak memory of the process tree: {peak_kib / 1024:.0f} MiB; raster children at once: {peak_children}")
    for name, at in (("the clock", clock_at), ("its full-size background", full_size_at)):
        print(f"{name} at the last size: " + (f"{at:.1f} s after the last resize" if at is not None else "never"))
    print(f"log of the run: {log_path}")


if __name__ == "__main__":
    main()
