"""What the measuring tools (soak.py, resize_memory.py) share: an X server of
their own, and the end of a measured run."""

import os
import signal
import subprocess
import sys


def start_xvfb(size, tool):
    """Starts Xvfb with one screen of `size` ("1920x1080") and returns the server
    process and its display (":3"); ends the tool, named in the message, when
    the server reports no display."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,),
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        server.kill()
        server.wait()
        sys.exit(f"{tool}: Xvfb did not report a display")
    return server, ":" + number.decode().strip()


def stop_run(clock, server):
    """Ends the program (SIGTERM, then SIGKILL after 20 s) and then the X server,
    each by its process."""
    if clock.poll() is None:
        clock.send_signal(signal.SIGTERM)
        try:
            clock.wait(timeout=20)
        except subprocess.TimeoutExpired:
            clock.kill()
            clock.wait()
    server.terminate()
    server.wait()
