"""What the measuring tools (soak.py, resize_memory.py) share: the program under
an X server of their own, with a log file of the run, and the end of the run."""

import collections
import os
import signal
import subprocess
import sys
import tempfile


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


def program_at(path, tool):
    """The absolute path of the program at `path`; ends the tool, named in the
    message, when there is none."""
    program = os.path.abspath(path)
    if not os.path.isfile(program):
        sys.exit(f"{tool}: no program at {program}")
    return program


ClockRun = collections.namedtuple("ClockRun", "clock server display log_path")


def start_clock(program, arguments, size, tool, log_filter):
    """Starts `program` with `arguments` on an X server of its own with one
    screen of `size`, with an empty settings folder and its log lines, filtered
    by `log_filter` ("info"), in run.log of a new temporary folder."""
    folder = tempfile.mkdtemp(prefix=f"quillmere-{tool}-")
    log_path = os.path.join(folder, "run.log")
    server, display = start_xvfb(size, tool)
    env = dict(os.environ)
    env.update(
        DISPLAY=display,
        XDG_CONFIG_HOME=os.path.join(folder, "config"),
        QUILLMERE_LOG=log_filter,
        QUILLMERE_LOG_FILE=log_path,
        QUILLMERE_LOG_STYLE="never",
    )
    clock = subprocess.Popen([program] + arguments, env=env, stdin=subprocess.DEVNULL)
    return ClockRun(clock, server, display, log_path)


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
