"""The small kit of the test scripts that bring their own display: a bare
virtual X server, processes started and ended, and the checks' tally. It
needs nothing of desktop.py (which also wants the AT-SPI bindings)."""
import contextlib
import os
import subprocess
import time

# Far above the program's own bound on ending after a signal (3 s).
HANG_GUARD_SECONDS = 20

failures = 0


def check(what, ok, detail=""):
    global failures
    if ok:
        print(f"ok: {what}")
    else:
        failures += 1
        print(f"FAIL: {what}" + (f": {detail}" if detail else ""))


def verdict(name):
    """Prints how the case went; the exit code for sys.exit."""
    print(f"{name}: {'passed' if failures == 0 else f'{failures} failed'}")
    return 1 if failures else 0


def wait_until(condition, seconds=HANG_GUARD_SECONDS, step=0.05):
    """Polls condition() until it gives something true and returns that;
    None after the time."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(step)
    return None


def clean_env(**changes):
    """The environment with no display of the caller's and a German locale,
    with the changes."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "LC_ALL")}
    env["LANG"] = "de_DE.UTF-8"
    env.update(changes)
    return env


def finish(process):
    """Waits for the end; returns (exit code, standard error), or (None, ...)
    when the program is still running after the hang guard."""
    try:
        _, err = process.communicate(timeout=HANG_GUARD_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        _, err = process.communicate()
        return None, err
    return process.returncode, err


def stop(process, timeout=10):
    """Asks the process to end and kills it when it has not within the time."""
    if process.poll() is None:
        process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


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
        stop(server)
