"""A desktop of its own for each test: a virtual X server, openbox as its
window manager, and, for a program to be found and read as a screen reader
does, a D-Bus session bus on which the accessibility bus starts on demand.
Also the few things every test does with the processes it starts."""
import contextlib
import os
import shutil
import subprocess
import tempfile

from .verdict import END_GUARD_S, HANG_GUARD_S, wait_for

SCREEN = (1280, 1024)


def stop(process, timeout=10):
    """Asks the process to end and kills it when it has not within the time."""
    if process.poll() is None:
        process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def ended(process):
    """Waits for the end; returns (exit code, standard error), or (None, ...)
    when the process is still running after the guard and had to be killed."""
    try:
        _, err = process.communicate(timeout=END_GUARD_S)
    except subprocess.TimeoutExpired:
        process.kill()
        _, err = process.communicate()
        return None, err
    return process.returncode, err


def clean_env(**changes):
    """The environment with no display of the caller's and a German locale,
    with the changes."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "LC_ALL")}
    env["LANG"] = "de_DE.UTF-8"
    env.update(changes)
    return env


@contextlib.contextmanager
def x_server(dpi=96, screen=SCREEN, log=subprocess.DEVNULL):
    """A virtual X server on a display number it picks itself; yields ":N".
    The server writes the number once it takes connections. -noreset: by
    default it starts afresh whenever its last client leaves, refusing
    connections meanwhile."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{screen[0]}x{screen[1]}x24",
         "-dpi", str(dpi), "-nolisten", "tcp", "-noreset"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=log)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    try:
        if not number:
            raise RuntimeError("no X server came up")
        display = f":{number}"
        # Qt reads the logical density from the X resources, as desktops set it.
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True,
                       env=dict(os.environ, DISPLAY=display), check=True)
        yield display
    finally:
        stop(server)


class Session:
    """A virtual X server under openbox, optionally with a D-Bus session bus
    and a screen reader announced on it. Sets this process's environment for
    what runs in it; everything it starts ends with it."""

    def __init__(self, dpi=96, accessibility=True, screen=SCREEN):
        self.dpi = dpi
        self.accessibility = accessibility
        self.screen = screen
        self.processes = []
        self.workdir = None
        self.stack = contextlib.ExitStack()

    def __enter__(self):
        self.workdir = tempfile.mkdtemp(prefix="x_session.")
        try:
            self._start_x()
            self._start_window_manager()
            if self.accessibility:
                self._start_session_bus()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        from . import program  # the programs started in the session end first
        program.end_all()
        for process in reversed(self.processes):
            stop(process)
        self.stack.close()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def _log(self, name):
        return self.stack.enter_context(open(os.path.join(self.workdir, name), "wb"))

    def _spawn(self, argv, log, **kwargs):
        process = subprocess.Popen(argv, stdout=kwargs.pop("stdout", log), stderr=log, **kwargs)
        self.processes.append(process)
        return process

    def _start_x(self):
        log = self._log("xvfb.log")
        try:
            os.environ["DISPLAY"] = self.stack.enter_context(x_server(self.dpi, self.screen, log))
        except RuntimeError as error:
            raise RuntimeError(f"{error}: " + open(log.name).read()) from None
        for name in ("XDG_SESSION_TYPE", "WAYLAND_DISPLAY"):
            os.environ.pop(name, None)
        os.environ["QT_QPA_PLATFORM"] = "xcb"

    def _start_window_manager(self):
        from Xlib import X, display as xdisplay
        log = self._log("openbox.log")
        manager = self._spawn(["openbox", "--sm-disable"], log)
        # The window manager is up once it names its check window on the
        # root and has worked out the work area: a window mapped before that
        # is managed, but its reservations (a panel's) are not counted.
        x = xdisplay.Display()
        root = x.screen().root
        marks = [x.intern_atom(name) for name in ("_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA")]
        up = wait_for(lambda: manager.poll() is not None
                      or all(root.get_full_property(mark, X.AnyPropertyType) for mark in marks))
        x.close()
        if not up or manager.poll() is not None:
            raise RuntimeError("openbox did not start: " + open(log.name).read())

    def _start_session_bus(self):
        from . import bus
        log = self._log("dbus.log")
        daemon = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], log,
                             stdout=subprocess.PIPE)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = daemon.stdout.readline().decode().strip()
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        # The accessibility bus asks the settings store whether it is wanted;
        # a store in memory keeps the machine's user settings out of it.
        os.environ["GSETTINGS_BACKEND"] = "memory"
        bus.announce_screen_reader()
        bus.Atspi.init()
        # Questions to a program busy with a long text wait for it.
        bus.Atspi.set_timeout(HANG_GUARD_S * 1000, HANG_GUARD_S * 1000)
