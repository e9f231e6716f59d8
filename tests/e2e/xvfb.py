"""A bare virtual X server for the tests that bring their own display and
need nothing of desktop.py (which also wants the AT-SPI bindings)."""
import contextlib
import os
import subprocess


@contextlib.contextmanager
def x_server(dpi=96):
    """A virtual X server on a display number it picks itself; yields ":N".
    -noreset: by default the server starts afresh whenever its last client
    leaves, refusing connections meanwhile."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-dpi", str(dpi),
         "-nolisten", "tcp", "-noreset"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    try:
        if not number:
            raise SystemExit("no X server came up")
        display = f":{number}"
        # Qt reads the logical density from the X resources, as desktops set it.
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True,
                       env=dict(os.environ, DISPLAY=display), check=True)
        yield display
    finally:
        if server.poll() is None:
            server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
