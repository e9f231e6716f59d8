"""A program started on the session's desktop with a German locale. Its
windows, frame, focus and stacking are read from the X server
(python-xlib); for p_rechner, its controls are found by the names a screen
reader reads and clicked where the running window draws them, so no test
needs to know the form's coordinates."""
import os
import subprocess
import sys
import time

from Xlib import X, Xatom, protocol
from Xlib import display as xdisplay
from Xlib import error as xerror

from . import bus, inputs
from .pictures import Picture, screenshot
from .verdict import HANG_GUARD_S, check, fail, settled, wait_for

# The controls by the names a screen reader reads.
FIRST, SECOND, RESULT = "Erster Operand", "Zweiter Operand", "Ergebnis"
FIELDS = (FIRST, SECOND, RESULT)
PLUS, MINUS, TIMES, DIVIDE = "Plus", "Minus", "Mal", "Durch"
CLEAR, QUIT = "Alles löschen", "Rechnungen beenden"
CONTROLS = (*FIELDS, PLUS, MINUS, TIMES, DIVIDE, CLEAR, QUIT)
TITLE = "Taschenrechner"  # the label at the top of the window

MAIN_CAPTION = "Taschenrechner"
BOX_CAPTION = "p_rechner"  # the error box and the division message

_started = []  # the programs started, ended with their session


def end_all():
    while _started:
        _started.pop().stop()


class Program:
    """A program started in the session: its windows in the X server and,
    for p_rechner, its controls over the accessibility bus."""

    def __init__(self, path, extra_env=None, emulator=(), **popen):
        """emulator: a command that runs the program for another processor
        (such as qemu-aarch64); it runs it in its own process, so the
        window's _NET_WM_PID is still the process started here."""
        env = dict(os.environ, LANG="de_DE.UTF-8")
        env.pop("LC_ALL", None)
        env.pop("LC_NUMERIC", None)
        env.update(extra_env or {})
        self.path = path
        self.x = xdisplay.Display()
        self.root = self.x.screen().root
        self.atoms = {}
        self.process = subprocess.Popen([*emulator, path], env=env, **popen)
        self.pid = self.process.pid
        _started.append(self)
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

    def managed(self, stacking=False):
        """The ids of the windows the window manager manages, of every
        program; with stacking, from the bottom to the top."""
        return list(self.prop(self.root, "_NET_CLIENT_LIST_STACKING" if stacking else "_NET_CLIENT_LIST") or [])

    def windows(self, caption=None):
        """The program's visible top-level windows, by caption if given."""
        found = []
        for wid in self.managed():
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

    def frame(self, window=None):
        """The window's outer rectangle, the window manager's frame included:
        (x, y, width, height); None before it is framed. The main window's
        unless another is given."""
        window = window or self.main
        extents = self.prop(window, "_NET_FRAME_EXTENTS")
        if not extents:
            return None
        left, right, top, bottom = extents
        try:
            where = self.root.translate_coords(window, 0, 0)
            size = window.get_geometry()
        except xerror.XError:
            return None
        return (where.x - left, where.y - top, size.width + left + right, size.height + top + bottom)

    def states(self, window):
        """The window's _NET_WM_STATE, as atom names without the prefix."""
        return {self.x.get_atom_name(atom).removeprefix("_NET_WM_STATE_")
                for atom in self.prop(window, "_NET_WM_STATE") or []}

    def has_focus(self):
        """Whether the keyboard focus is in the main window."""
        focused = self.x.get_input_focus().focus
        while isinstance(focused, type(self.root)) and focused.id not in (self.root.id, 0):
            if focused.id == self.main.id:
                return True
            focused = focused.query_tree().parent
        return False

    def activate(self, window=None):
        """Activates the window, the main one unless another is given, as a
        taskbar does; for the main window, waits until it has the focus."""
        inputs.xdotool("windowactivate", "--sync", str((window or self.main).id))
        if window is None or self.main is not None and window.id == self.main.id:
            self.wait_for_focus()

    def close_request(self, window=None):
        """What a window manager sends when the close box or the taskbar's
        "Close" is used: _NET_CLOSE_WINDOW to the root window, which openbox
        turns into WM_DELETE_WINDOW for the window."""
        event = protocol.event.ClientMessage(window=window or self.main,
                                             client_type=self.atom("_NET_CLOSE_WINDOW"),
                                             data=(32, [X.CurrentTime, 2, 0, 0, 0]))
        self.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.x.sync()

    def show(self, controls=True):
        """Waits for the main window, framed, fitted to its frame and with
        the keyboard focus; with controls, finds them on the accessibility
        bus and notes where they are drawn."""
        self.main = wait_for(lambda: next(iter(self.windows(MAIN_CAPTION)), None))
        if self.main is None:
            fail("window did not appear")
            sys.exit(1)
        # The program fits its outer size to the frame once it knows the
        # frame: the outer rectangle settles.
        settled(self.frame)
        self.wait_for_focus()
        if controls:
            for name in CONTROLS:
                self._rects[name] = bus.screen_rect(self.control(name))
        return self

    def wait_for_focus(self):
        if not wait_for(self.has_focus, timeout=5):
            fail("main window did not get the focus")

    # --- the accessibility bus's view: controls ------------------------------

    def control(self, name):
        """The control a screen reader calls name, in the main window."""
        if name not in self._controls:
            node = wait_for(lambda: bus.find_control(self.pid, MAIN_CAPTION, name))
            if node is None:
                fail(f"no control {name!r} on the accessibility bus")
                sys.exit(1)
            self._controls[name] = node
        return self._controls[name]

    def rect(self, name):
        """Where the control is drawn on the screen: (x, y, width, height),
        as it was when first asked: a window that neither moves nor resizes
        keeps its controls in place, and a program busy with a megabyte
        would keep a question over the bus waiting."""
        if name not in self._rects:
            self._rects[name] = bus.screen_rect(self.control(name))
        return self._rects[name]

    def click(self, name, button=1, dx=None):
        """Clicks the control at its middle, or dx pixels in from its left edge."""
        x, y, w, h = self.rect(name)
        inputs.click_at(x + (w // 2 if dx is None else dx), y + h // 2, button)

    def focused(self, name):
        """Whether the control has the keyboard focus, as the bus tells it."""
        return bus.has_focus(self.control(name))

    def picture(self, name, margin=0, save_as=None):
        """A picture of the control as drawn, with margin pixels around it."""
        x, y, w, h = self.rect(name)
        return Picture.of_screen((x - margin, y - margin, w + 2 * margin, h + 2 * margin), save_as)

    def fill(self, field, text):
        """Clicks into the field, selects what it holds and types the text over it."""
        self.click(field)
        inputs.key("ctrl+a")
        inputs.type_text(text)

    def copy_field(self, field):
        """The text the field holds, copied out with Ctrl+A, Ctrl+C."""
        self.click(field)
        inputs.key("ctrl+a")
        return inputs.copy_out()

    def text(self, field):
        return self.copy_field(field).decode("utf-8", "replace")

    def result(self):
        return self.text(RESULT)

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

    def expect_exit(self, code, timeout=10, what="exit code"):
        """Checks that the program ends within the time with the exit code."""
        try:
            actual = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            fail("program still running")
            self.process.kill()
            actual = self.process.wait()
        check(what, actual, code)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self in _started:
            _started.remove(self)


def picture_of_a_calculation(output, path, emulator=()):
    """Starts the program, types 12,5 * 4 into it as a person would (the
    operator by the keyboard) and takes a picture of its window, frame
    included, once it has come to rest. Within a Session; returns the
    program, still running."""
    p = Program(path, emulator=emulator).show()
    inputs.type_text("12,5")
    inputs.key("Tab")
    inputs.type_text("4")
    inputs.key("Tab", "Tab", "Tab", "Tab", "space")  # "*" by the keyboard
    p.comes_to_rest(300)
    # Grabbed from the screen, so openbox's frame is in the picture.
    screenshot(output, p.frame())
    return p
