"""A desktop of its own for the Orca test: a virtual X server on a
free display with openbox as its window manager, and the settings the
accessibility bus asks for kept in memory. The caller runs under a D-Bus
session bus of its own (dbus-run-session), on which the accessibility bus
starts on demand. Everything started here ends when the block ends.

    with Desktop():
        ...  # DISPLAY is set
"""
import os
import signal
import subprocess
import sys
import time

from gi.repository import Gio, GLib


class Desktop:
    def __init__(self, dpi=96):
        self.dpi = dpi
        self.processes = []

    def __enter__(self):
        # A test stopped from outside (a timeout) still ends what it started.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
        # Xvfb picks a free display number itself and writes it to the pipe.
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-dpi", str(self.dpi), "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        self.processes.append(server)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("no X server came up")
        os.environ["DISPLAY"] = f":{number}"
        # The accessibility bus asks the settings store whether it is
        # wanted; a store in memory keeps the machine's user settings out.
        os.environ["GSETTINGS_BACKEND"] = "memory"
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

        self.processes.append(subprocess.Popen(["openbox", "--sm-disable"],
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        # The window manager is up once it names its check window on the root.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                   capture_output=True, text=True)
            if "window id" in probe.stdout:
                break
            time.sleep(0.05)
        else:
            self.__exit__(None, None, None)
            raise RuntimeError("openbox did not start")
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes.clear()
        return False


def announce_screen_reader():
    """Tells the desktop a screen reader runs, as the desktop's settings do
    when the user turns one on; applications then switch their
    accessibility on."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled",
                                         GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 10000, None)


def german_environment():
    """The environment of a German desktop session, for the program and the
    screen reader."""
    env = dict(os.environ, LANG="de_DE.UTF-8", LANGUAGE="de")
    for name in ("LC_ALL", "LC_MESSAGES", "LC_NUMERIC"):
        env.pop(name, None)
    return env
