"""The real program on a desktop of its own, driven as a person drives it.

A Session is a virtual X server with openbox as its window manager and a
D-Bus session bus on which the accessibility bus starts on demand; it tells
the desktop that a screen reader runs, so that programs switch their
accessibility on. A Program is started in it; its controls are found by the
names a screen reader reads (AT-SPI) and clicked where the running window
draws them, with real pointer and key events (xdotool, through the XTEST
extension). Windows, frames and focus are read from the X server
(python-xlib); the clipboard is served and read by xclip, as another
program on the desktop would.

    python3 desktop.py [-dpi N] COMMAND [ARGS...]

runs a command in an X session of its own (no D-Bus session, no screen
reader) and returns its exit code.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import gi
from Xlib import X, Xatom
from Xlib import display as xdisplay
from Xlib import error as xerror

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

from harness import stop  # noqa: E402

# The controls by the names a screen reader reads.
FIRST, SECOND, RESULT = "Erster Operand", "Zweiter Operand", "Ergebnis"
FIELDS = (FIRST, SECOND, RESULT)
PLUS, MINUS, TIMES, DIVIDE = "Plus", "Minus", "Mal", "Durch"
CLEAR, QUIT = "Alles löschen", "Rechnungen beenden"
CONTROLS = (*FIELDS, PLUS, MINUS, TIMES, DIVIDE, CLEAR, QUIT)

MAIN_CAPTION = "Taschenrechner"
BOX_CAPTION = "p_rechner"  # the error box and the division message

# A generous guard against a hang, far above what any step takes.
HANG_GUARD_S = 120

failures = []
started = []  # the programs started, ended with their session


def ok(what):
    print(f"ok: {what}", flush=True)


def fail(what):
    failures.append(what)
    print(f"FAIL: {what}", flush=True)


def check(what, actual, expected):
    if actual == expected:
        ok(what)
    else:
        fail(f"{what}: got {actual!r}, want {expected!r}")


def info(what):
    print(f"info: {what}", flush=True)


def finish(name):
    """Prints the verdict; the exit code for sys.exit."""
    print(f"{name}: passed" if not failures else f"{name}: {len(failures)} failed", flush=True)
    return 1 if failures else 0


def wait_for(probe, timeout=10.0, interval=0.05):
    """Polls probe() until it gives something true; None after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def now_ms():
    return time.monotonic_ns() // 1_000_000


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=False)


def key(*keys):
    """Presses and releases each key (xdotool's names: "Tab", "ctrl+a")."""
    xdotool("key", "--clearmodifiers", *keys)


def type_text(text, delay_ms=30):
    """Types the text key by key; bytes are typed as they are."""
    subprocess.run(["xdotool", "type", "--delay", str(delay_ms), "--", text], check=False)


def click_at(x, y, button=1):
    xdotool("mousemove", str(x), str(y), "click", str(button))


def offer(data):
    """Puts the bytes on the clipboard. xclip goes on serving them in the
    background until another program takes the clipboard or the X server
    ends. It may take the clipboard only after it has gone to the
    background, so the bytes are read back before anything relies on them."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=data,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    if not wait_for(lambda: clipboard() == data):
        fail(f"the clipboard did not take the {len(data)} bytes offered")


def clipboard():
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                          check=False).stdout


def copy_out():
    """Presses Ctrl+C and returns what it put on the clipboard. A marker is
    offered first, so that the old content is never taken for the new while
    the program is still busy with the key. Fails after the hang guard."""
    marker = b"nothing copied yet"
    offer(marker)
    key("ctrl+c")
    copied = wait_for(lambda: (c := clipboard()) != marker and [c], timeout=HANG_GUARD_S, interval=0.1)
    if copied is None:
        fail(f"Ctrl+C copied nothing within {HANG_GUARD_S} s")
        return b""
    return copied[0]


def screenshot(path, rect=None):
    """A picture of the screen, or of the rectangle (x, y, w, h) of it."""
    crop = ["-crop", "%dx%d+%d+%d" % (rect[2], rect[3], rect[0], rect[1]), "+repage"] if rect else []
    subprocess.run(["import", "-window", "root", *crop, path], check=False)


# --- the accessibility bus ----------------------------------------------------

def announce_screen_reader():
    """Tells the desktop a screen reader runs, as Orca does; applications
    then switch their accessibility on."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled",
                                         GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 10000, None)


def pump():
    """Lets the library take in what the bus announced (changed names,
    descriptions, windows coming and going)."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def descendants(node):
    node.clear_cache()
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application(pid):
    """The program's root on the accessibility bus, once it has a window there."""
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
            return app
    return None


def top_windows(app):
    app.clear_cache()
    return [w for w in (app.get_child_at_index(i) for i in range(app.get_child_count())) if w is not None]


def find_control(pid, window_name, name):
    """The control called name in the program's window called window_name."""
    pump()
    app = application(pid)
    window = app and next((w for w in top_windows(app) if w.get_name() == window_name), None)
    return window and next((n for n in descendants(window) if n.get_name() == name), None)


def screen_rect(node):
    """Where the control is on the screen: (x, y, width, height)."""
    extents = node.get_extents(Atspi.CoordType.SCREEN)
    return extents.x, extents.y, extents.width, extents.height


class Session:
    """A virtual X server under openbox, optionally with a D-Bus session bus
    and a screen reader announced on it. Sets the environment for what runs
    in it; everything it starts ends with it."""

    def __init__(self, dpi=96, accessibility=True):
        self.dpi = dpi
        self.accessibility = accessibility
        self.processes = []
        self.workdir = None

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
        while started:
            started.pop().stop()
        for process in reversed(self.processes):
            stop(process)
        shutil.rmtree(self.workdir, ignore_errors=True)

    def _spawn(self, argv, log, **kwargs):
        process = subprocess.Popen(argv, stdout=kwargs.pop("stdout", log), stderr=log, **kwargs)
        self.processes.append(process)
        return process

    def _start_x(self):
        # The server picks a free display number and writes it once it takes
        # connections. -noreset: by default it starts afresh whenever its
        # last client leaves, refusing connections meanwhile.
        log = open(os.path.join(self.workdir, "xvfb.log"), "wb")
        read_end, write_end = os.pipe()
        server = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                              "-dpi", str(self.dpi), "-nolisten", "tcp", "-noreset"],
                             log, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            server.wait()
            raise RuntimeError("no X server came up: " + open(log.name).read())
        os.environ["DISPLAY"] = ":" + number
        for name in ("XDG_SESSION_TYPE", "WAYLAND_DISPLAY"):
            os.environ.pop(name, None)
        os.environ["QT_QPA_PLATFORM"] = "xcb"
        # Qt reads the logical density from the X resources, as desktops set it.
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {self.dpi}\n".encode(), check=True)

    def _start_window_manager(self):
        log = open(os.path.join(self.workdir, "openbox.log"), "wb")
        manager = self._spawn(["openbox", "--sm-disable"], log)
        # The window manager is up once it names its check window on the root.
        x = xdisplay.Display()
        root = x.screen().root
        check_window = x.intern_atom("_NET_SUPPORTING_WM_CHECK")
        up = wait_for(lambda: manager.poll() is not None or root.get_full_property(check_window, X.AnyPropertyType))
        x.close()
        if not up or manager.poll() is not None:
            raise RuntimeError("openbox did not start: " + open(log.name).read())

    def _start_session_bus(self):
        log = open(os.path.join(self.workdir, "dbus.log"), "wb")
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], log,
                          stdout=subprocess.PIPE)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        # The accessibility bus asks the settings store whether it is wanted;
        # a store in memory keeps the machine's user settings out of it.
        os.environ["GSETTINGS_BACKEND"] = "memory"
        announce_screen_reader()
        Atspi.init()
        # Questions to a program busy with a long text wait for it.
        Atspi.set_timeout(HANG_GUARD_S * 1000, HANG_GUARD_S * 1000)


class Program:
    """A program started in the session with a German locale: its windows in
    the X server and, for p_rechner, its controls over the accessibility bus."""

    def __init__(self, path, extra_env=None, emulator=()):
        """emulator: a command that runs the program for another processor
        (such as qemu-aarch64); it runs it in its own process, so the
        window's _NET_WM_PID is still the process started here."""
        env = dict(os.environ, LANG="de_DE.UTF-8")
        env.pop("LC_ALL", None)
        env.pop("LC_NUMERIC", None)
        env.update(extra_env or {})
        self.x = xdisplay.Display()
        self.root = self.x.screen().root
        self.atoms = {}
        self.process = subprocess.Popen([*emulator, path], env=env)
        self.pid = self.process.pid
        started.append(self)
        self.main = None
        self._controls = {}
        self._rects = {}

    # --- the X server's view: windows, frame, focus --------------------------

    def atom(self, name):
        if name not in self.atoms:
            self.atoms[name] = self.x.intern_atom(name)
        return self.atoms[name]

    def prop(self, window, name, kind=X.AnyPropertyType):
        try:
            value = window.get_full_property(self.atom(name), kind)
        except xerror.XError:
            return None
        return value.value if value is not None else None

    def caption(self, window):
        name = self.prop(window, "_NET_WM_NAME", self.atom("UTF8_STRING"))
        if name is None:
            name = self.prop(window, "WM_NAME", Xatom.STRING)
        return name.decode() if isinstance(name, bytes) else name

    def windows(self, caption=None):
        """The program's visible top-level windows, by caption if given."""
        found = []
        for wid in self.prop(self.root, "_NET_CLIENT_LIST") or []:
            window = self.x.create_resource_object("window", wid)
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
            except xerror.XError:
                continue
            pid = self.prop(window, "_NET_WM_PID")
            if pid is not None and pid[0] == self.pid and (caption is None or self.caption(window) == caption):
                found.append(window)
        return found

    def box(self, caption=BOX_CAPTION):
        """A visible window of the program with the caption, not the main one."""
        return next((w for w in self.windows(caption) if self.main is None or w.id != self.main.id), None)

    def wait_for_box(self, caption=BOX_CAPTION, timeout=10.0):
        return wait_for(lambda: self.box(caption), timeout=timeout)

    def gone(self, window, timeout=10.0):
        """Whether the window has left the screen within the time."""
        return bool(wait_for(lambda: all(w.id != window.id for w in self.windows()), timeout=timeout))

    def frame(self):
        """The main window's outer rectangle, the window manager's frame
        included: (x, y, width, height); None before it is framed."""
        extents = self.prop(self.main, "_NET_FRAME_EXTENTS")
        if not extents:
            return None
        left, right, top, bottom = extents
        try:
            where = self.root.translate_coords(self.main, 0, 0)
            size = self.main.get_geometry()
        except xerror.XError:
            return None
        return (where.x - left, where.y - top, size.width + left + right, size.height + top + bottom)

    def has_focus(self):
        """Whether the keyboard focus is in the main window."""
        focused = self.x.get_input_focus().focus
        while isinstance(focused, type(self.root)) and focused.id not in (self.root.id, 0):
            if focused.id == self.main.id:
                return True
            focused = focused.query_tree().parent
        return False

    def activate(self, window):
        xdotool("windowactivate", "--sync", str(window.id))

    def show(self):
        """Waits for the main window, framed, fitted to its frame and with
        the keyboard focus."""
        self.main = wait_for(lambda: next(iter(self.windows(MAIN_CAPTION)), None), timeout=20)
        if self.main is None:
            fail("window did not appear")
            sys.exit(1)
        # The program fits its outer size to the frame once it knows the
        # frame: the outer rectangle settles.
        frames = []

        def settled():
            frames.append(self.frame())
            return frames[-1] is not None and frames[-3:] == [frames[-1]] * 3
        wait_for(settled)
        self.wait_for_focus()
        for name in CONTROLS:
            self._rects[name] = screen_rect(self.control(name))
        return self

    def wait_for_focus(self):
        if not wait_for(self.has_focus, timeout=5):
            fail("main window did not get the focus")

    # --- the accessibility bus's view: controls ------------------------------

    def control(self, name):
        """The control a screen reader calls name, in the main window."""
        if name not in self._controls:
            node = wait_for(lambda: find_control(self.pid, MAIN_CAPTION, name), timeout=20)
            if node is None:
                fail(f"no control {name!r} on the accessibility bus")
                sys.exit(1)
            self._controls[name] = node
        return self._controls[name]

    def click(self, name, button=1):
        """Clicks the control at its middle, where the window drew it when it
        came up: a window that neither moves nor resizes keeps its controls
        in place, and a program busy with a megabyte would keep a question
        over the bus waiting."""
        if name not in self._rects:
            self._rects[name] = screen_rect(self.control(name))
        x, y, w, h = self._rects[name]
        click_at(x + w // 2, y + h // 2, button)

    def fill(self, field, text):
        """Clicks into the field, selects what it holds and types the text over it."""
        self.click(field)
        key("ctrl+a")
        type_text(text)

    def copy_field(self, field):
        """The text the field holds, copied out with Ctrl+A, Ctrl+C."""
        self.click(field)
        key("ctrl+a")
        return copy_out()

    def result(self):
        return self.copy_field(RESULT).decode("utf-8", "replace")

    def still_calculates(self):
        """An ordinary calculation after all that, typed and clicked."""
        self.fill(FIRST, "12,5")
        self.fill(SECOND, "4")
        self.click(TIMES)
        check("12,5 * 4 afterwards", self.result(), "50")

    # --- the process -----------------------------------------------------------

    def alive(self):
        return self.process.poll() is None

    def cpu_ticks(self):
        """Processor time used so far, in clock ticks."""
        try:
            with open(f"/proc/{self.pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            return None
        return int(fields[11]) + int(fields[12])  # utime + stime

    def comes_to_rest(self, quiet_ms, guard_s=HANG_GUARD_S):
        """Waits until the program has used no processor time for quiet_ms:
        it has done what it was given and does not keep itself busy (as a
        caret would that takes longer to repaint than to blink). False after
        the guard."""
        deadline = time.monotonic() + guard_s
        before = self.cpu_ticks()
        while time.monotonic() < deadline:
            time.sleep(quiet_ms / 1000)
            after = self.cpu_ticks()
            if after == before:
                return True
            before = after
        return False

    def status(self, field):
        """A figure in KiB from /proc/PID/status, e.g. VmRSS."""
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return None

    def expect_exit(self, code, timeout=10):
        """Checks that the program ends within the time with the exit code."""
        try:
            actual = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            fail("program still running")
            self.process.kill()
            actual = self.process.wait()
        check("exit code", actual, code)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self in started:
            started.remove(self)


def picture_of_a_calculation(output, path, emulator=()):
    """Starts the program, types 12,5 * 4 into it as a person would (the
    operator by the keyboard) and takes a picture of its window, frame
    included, once it has come to rest. Within a Session; returns the
    program, still running."""
    p = Program(path, emulator=emulator).show()
    type_text("12,5")
    key("Tab")
    type_text("4")
    key("Tab", "Tab", "Tab", "Tab", "space")  # "*" by the keyboard
    p.comes_to_rest(300)
    # Grabbed from the screen, so openbox's frame is in the picture.
    screenshot(output, p.frame())
    return p


if __name__ == "__main__":
    args = sys.argv[1:]
    dpi = 96
    if args[:1] == ["-dpi"]:
        dpi, args = int(args[1]), args[2:]
    if not args:
        sys.exit("usage: desktop.py [-dpi N] COMMAND [ARGS...]")
    with Session(dpi, accessibility=False):
        sys.exit(subprocess.run(args, check=False).returncode)
