"""An X server of the measuring tools' own (soak.py, resize_memory.py)."""

import os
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
