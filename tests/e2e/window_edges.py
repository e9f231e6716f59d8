#!/usr/bin/env python3
"""The window's finer points as a user sees them, in a real X session.

Each case starts its own virtual X server with openbox, runs the program and
drives it with xdotool; what it checks it reads from the screen (pixels),
from the window manager (frames, states, allowed actions) or through the
clipboard.

    window_edges.py CASE PROGRAM [SCREENSHOT_DIR]

Cases: paste, selection, border, message_box, modal_boxes.
"""

import os
import random
import subprocess
import sys
import tempfile
import time

SCREEN_W, SCREEN_H = 1280, 1024

# The controls' client-area rectangles (left, top, width, height).
EZ1 = (24, 80, 89, 21)
EZ2 = (168, 80, 89, 21)
EERG = (312, 80, 89, 21)
B_PLUS = (48, 128, 75, 25)
B_DIVIDE = (288, 128, 75, 25)

failures = []


def check(what, ok, detail=""):
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok else f" ({detail})"), flush=True)
    if not ok:
        failures.append(what)


def run(*args, check_rc=True, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, timeout=20, **kwargs)
    if check_rc and result.returncode != 0:
        raise RuntimeError(f"{args}: {result.stderr.strip()}")
    return result.stdout


def wait_for(what, probe, timeout=10.0):
    """Polls `probe` until it returns something true; returns that."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise RuntimeError(f"timed out waiting for {what}")
        time.sleep(0.05)


class XSession:
    """A virtual X server on a free display number, with openbox."""

    def __init__(self, workdir):
        self.processes = []
        for _ in range(20):
            number = random.randint(100, 4999)
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            display = f":{number}"
            xvfb = subprocess.Popen(
                ["Xvfb", display, "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-dpi", "96",
                 "-nolisten", "tcp", "-noreset"],
                stdout=subprocess.DEVNULL, stderr=open(os.path.join(workdir, "xvfb.log"), "w"))
            if self._wait_up(xvfb, display):
                self.processes.append(xvfb)
                break
            xvfb.kill()
            xvfb.wait()
        else:
            raise RuntimeError("no X server came up")
        os.environ["DISPLAY"] = display
        os.environ.pop("WAYLAND_DISPLAY", None)
        os.environ.pop("XDG_SESSION_TYPE", None)
        os.environ["QT_QPA_PLATFORM"] = "xcb"
        subprocess.run(["xrdb", "-merge"], input="Xft.dpi: 96\n", text=True, check=True)
        wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                              stderr=open(os.path.join(workdir, "openbox.log"), "w"))
        self.processes.append(wm)
        wait_for("openbox", lambda: "window id" in run(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check_rc=False))

    @staticmethod
    def _wait_up(xvfb, display):
        for _ in range(200):
            if subprocess.run(["xprop", "-display", display, "-root"], capture_output=True).returncode == 0:
                return True
            if xvfb.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def prop(window, name):
    """The value of an X property as xprop prints it, or ''."""
    out = run("xprop", "-id", str(window), name, check_rc=False)
    for mark in ("=", "window id #"):
        if mark in out:
            return out.split(mark, 1)[1].strip()
    return ""


def numbers(text):
    return [int(part, 0) for part in text.replace(",", " ").split() if part.strip()]


def geometry(window):
    """The client area's absolute rectangle and the frame's extents."""
    info = run("xwininfo", "-id", str(window))
    field = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        field[key] = value.strip()
    client = (int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"]),
              int(field["Width"]), int(field["Height"]))
    extents = numbers(prop(window, "_NET_FRAME_EXTENTS"))  # left, right, top, bottom
    return client, extents


def outer_frame(window):
    (x, y, w, h), extents = geometry(window)
    left, right, top, bottom = extents
    return x - left, y - top, w + left + right, h + top + bottom


def client_windows():
    """The windows the window manager manages, bottom to top."""
    return numbers(run("xprop", "-root", "_NET_CLIENT_LIST_STACKING").split("#")[-1])


def box_of(program):
    """The program's box: a managed window other than its main window."""
    return [w for w in client_windows() if w != program.main and w not in Program.known]


def windows_named(name):
    out = run("xdotool", "search", "--onlyvisible", "--name", f"^{name}$", check_rc=False)
    return [int(line) for line in out.split()]


class Image:
    """An RGB snapshot of a rectangle of the screen."""

    def __init__(self, x, y, w, h, save_as=None):
        self.x, self.y, self.w, self.h = x, y, w, h
        self.data = subprocess.run(
            ["import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
            capture_output=True, check=True).stdout
        if len(self.data) != w * h * 3:
            raise RuntimeError(f"snapshot of {len(self.data)} bytes for {w}x{h}")
        if save_as:
            subprocess.run(["import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", save_as],
                           check=True)

    def pixel(self, x, y):
        at = (y * self.w + x) * 3
        return tuple(self.data[at:at + 3])

    def gray(self, x, y):
        r, g, b = self.pixel(x, y)
        return (r * 11 + g * 16 + b * 5) // 32


def is_highlight(rgb):
    """A selection's colour: clearly blue, not a shade of grey."""
    r, g, b = rgb
    return b > r + 60 and b > 100


class Program:
    def __init__(self, path):
        self.path = path
        self.process = subprocess.Popen([path], stdout=subprocess.DEVNULL)
        self.main = wait_for("main window", timeout=30, probe=lambda: [
            w for w in windows_named("Taschenrechner") if w not in Program.known])[0]
        Program.known.add(self.main)
        # Framed, and fitted to its stored outer size.
        wait_for("frame", timeout=30,
                 probe=lambda: prop(self.main, "_NET_FRAME_EXTENTS") and outer_frame(self.main)[2] == 435)
        self.activate()

    known = set()

    def activate(self):
        run("xdotool", "windowactivate", "--sync", str(self.main), check_rc=False)
        wait_for("focus", lambda: run("xdotool", "getwindowfocus", check_rc=False).strip() == str(self.main))
        time.sleep(0.2)

    def client(self):
        return geometry(self.main)[0]

    def at(self, control, dx=None, dy=None):
        x, y, _, _ = self.client()
        left, top, w, h = control
        return x + left + (w // 2 if dx is None else dx), y + top + (h // 2 if dy is None else dy)

    def click(self, control, button=1, dx=None, dy=None):
        x, y = self.at(control, dx, dy)
        run("xdotool", "mousemove", str(x), str(y), "sleep", "0.1", "click", str(button))
        time.sleep(0.15)

    def snapshot(self, control, margin=0, save_as=None):
        x, y = self.at(control, 0, 0)
        return Image(x - margin, y - margin, control[2] + 2 * margin, control[3] + 2 * margin, save_as)

    def text_of(self, control):
        self.click(control)
        key("ctrl+a", "ctrl+c")
        return clipboard()

    def end(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


def key(*keys):
    run("xdotool", "key", "--clearmodifiers", *keys)
    time.sleep(0.15)


def type_text(text):
    run("xdotool", "type", "--clearmodifiers", "--delay", "20", text)
    time.sleep(0.15)


def clipboard(selection="clipboard"):
    return run("xclip", "-o", "-selection", selection, check_rc=False)


def offer(text, selection):
    """Makes `text` the X selection's content, as a copying program does."""
    subprocess.run(["xclip", "-i", "-selection", selection], input=text.encode(), check=True, timeout=20,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.1)


# ---- cases -------------------------------------------------------------


def case_paste(program, shots):
    """The middle button pastes only the first line of the primary selection,
    at the place clicked; the clipboard's Ctrl+V likewise."""
    rows = [
        ("LF", "1,5\n", "1,5"),
        ("CR LF", "1,5\r\n7\r\n", "1,5"),
        ("line separator", "1,5\u20287", "1,5"),
        ("no line break", "1,5", "1,5"),
    ]
    for name, pasted, expected in rows:
        program.click(EZ1)
        key("ctrl+a", "BackSpace")
        offer(pasted, "primary")
        program.click(EZ1, button=2)
        check(f"middle button, {name}", program.text_of(EZ1) == expected, repr(program.text_of(EZ1)))

    # In the middle of a text: the caret goes where the middle button presses.
    program.click(EZ1)
    key("ctrl+a", "BackSpace")
    type_text("89")
    offer("1,5\n", "primary")
    program.click(EZ1, button=2, dx=3)  # before the first digit
    got = program.text_of(EZ1)
    check("middle button before a text", got == "1,589", repr(got))

    program.click(EZ2)
    key("ctrl+a", "BackSpace")
    offer("2\r\n", "clipboard")
    key("ctrl+v")
    got = program.text_of(EZ2)
    check("Ctrl+V", got == "2", repr(got))


def selection_shown(program, control, shots, name):
    image = program.snapshot(control, save_as=os.path.join(shots, f"selection_{name}.png") if shots else None)
    return sum(is_highlight(image.pixel(x, y)) for y in range(image.h) for x in range(image.w))


def case_selection(program, shots):
    """A selection shows only while its field has the focus."""
    program.click(EZ1)
    type_text("12345")
    key("Tab", "shift+Tab")  # entering by the keyboard selects the whole text
    check("selection shown in the focused field", selection_shown(program, EZ1, shots, "focused") > 50)

    key("Tab")
    check("no selection shown once the focus moved on", selection_shown(program, EZ1, shots, "moved_on") == 0)
    key("shift+Tab")
    check("selection shown again on return", selection_shown(program, EZ1, shots, "returned") > 50)

    # Another window becomes active: a second instance of the program, placed
    # where it does not cover the first.
    other = Program(program.path)
    run("xdotool", "windowmove", str(other.main), "0", "600")
    other.activate()
    check("no selection shown in an inactive window",
          selection_shown(program, EZ1, shots, "inactive_window") == 0)
    program.activate()
    check("selection shown again when the window is active again",
          selection_shown(program, EZ1, shots, "reactivated") > 50)
    other.end()


def case_border(program, shots):
    """The fields' sunken border within their 89x21, the text in its place."""
    program.click(EZ1)
    type_text("8")
    program.click(EZ2)  # the focus elsewhere: no caret in EZ1
    image = program.snapshot(EZ1, margin=1, save_as=os.path.join(shots, "border.png") if shots else None)
    w, h = EZ1[2], EZ1[3]

    def g(x, y):
        return image.gray(x + 1, y + 1)  # field coordinates

    background = g(-1, h // 2)
    check("outside the field is the window's colour",
          g(-1, 0) == background and g(w, h // 2) == background and g(w // 2, h) == background,
          f"{g(-1, 0)} {g(w, h // 2)} {g(w // 2, h)} {background}")
    # Two rings, each darker at the top and left than at the bottom and right.
    for ring in (0, 1):
        top = [g(x, ring) for x in range(ring + 2, w - ring - 2)]
        bottom = [g(x, h - 1 - ring) for x in range(ring + 2, w - ring - 2)]
        left = [g(ring, y) for y in range(ring + 2, h - ring - 2)]
        right = [g(w - 1 - ring, y) for y in range(ring + 2, h - ring - 2)]
        edges_even = all(len(set(edge)) == 1 for edge in (top, bottom, left, right))
        check(f"ring {ring}: each edge one shade", edges_even, f"{top[:3]} {bottom[:3]} {left[:3]} {right[:3]}")
        check(f"ring {ring}: top and left darker than bottom and right",
              max(top + left) < min(bottom + right), f"top {top[0]} left {left[0]} "
              f"bottom {bottom[0]} right {right[0]}")
    check("outer top edge darker than the window", g(w // 2, 0) < background)
    check("inner top edge darker still", g(w // 2, 1) < g(w // 2, 0))
    check("outer bottom edge lighter than the window", g(w // 2, h - 1) > background)
    # The digit inside, where it always was: its ink starts 4 pixels in from
    # the field's left edge and lies within rows 4 to 16.
    ink = [(x, y) for y in range(2, h - 2) for x in range(2, w - 2) if g(x, y) < 128]
    check("the text is drawn", len(ink) > 5)
    if ink:
        xs = [x for x, _ in ink]
        ys = [y for _, y in ink]
        place = (min(xs), min(ys), max(ys))
        check("the text keeps its place", min(xs) == 4 and min(ys) >= 4 and max(ys) <= 16, str(place))


def case_message_box(program, shots):
    """The division guard's message dialog: centred with its frame, Ctrl+C
    copies caption and text."""
    program.click(EZ1)
    type_text("1")
    program.click(EZ2)
    type_text("0")
    program.click(B_DIVIDE)
    box = wait_for("message dialog", lambda: box_of(program))[0]
    wait_for("the box's frame", lambda: prop(box, "_NET_FRAME_EXTENTS"))
    time.sleep(0.5)
    if shots:
        subprocess.run(["import", "-silent", "-window", "root", os.path.join(shots, "message_box.png")])
    x, y, w, h = outer_frame(box)
    centre = (x + w / 2, y + h / 2)
    check("the framed dialog is centred on the screen",
          abs(centre[0] - SCREEN_W / 2) <= 0.5 and abs(centre[1] - SCREEN_H / 2) <= 0.5,
          f"frame {w}x{h} at {x},{y}, centre {centre}")
    key("ctrl+c")
    copied = clipboard()
    title = prop(box, "_NET_WM_NAME").strip('"')
    check("Ctrl+C copies caption and text",
          copied == f"{title}\n\nUnerlaubte Division durch Null!\n", repr(copied))
    key("Return")


def hidden(window):
    return "_NET_WM_STATE_HIDDEN" in prop(window, "_NET_WM_STATE")


def case_modal_boxes(program, shots):
    """Neither box disappears while it holds the window: it asks for no
    minimise button, belongs to the main window, and a minimise request
    takes the main window with it and both come back together, the box
    above."""
    for name, make_box in (("message dialog", lambda: (type_text("1"), program.click(EZ2), type_text("0"),
                                                        program.click(B_DIVIDE))),
                           ("error box", lambda: (type_text("x"), program.click(B_PLUS)))):
        program.click(EZ1)
        key("ctrl+a", "BackSpace")
        make_box()
        box = wait_for(name, lambda: box_of(program))[0]
        wait_for(f"{name}: frame", lambda: prop(box, "_NET_FRAME_EXTENTS"))
        # _MOTIF_WM_HINTS: flags, functions, decorations; bit 3 of the
        # functions and bit 5 of the decorations are the minimise button.
        hints = numbers(prop(box, "_MOTIF_WM_HINTS"))
        check(f"{name}: asks for no minimise button",
              len(hints) >= 3 and hints[0] & 3 == 3 and not hints[1] & 0x8 and not hints[2] & 0x20, str(hints))
        check(f"{name}: owned by the main window",
              numbers(prop(box, "WM_TRANSIENT_FOR")) == [program.main],
              prop(box, "WM_TRANSIENT_FOR"))

        # A minimise request, as the title bar's button sends it.
        run("xdotool", "windowminimize", str(box))
        time.sleep(0.5)
        check(f"{name}: never minimised without the main window",
              not hidden(box) or hidden(program.main),
              f"box {prop(box, '_NET_WM_STATE')}, main {prop(program.main, '_NET_WM_STATE')}")
        # The main window's taskbar entry brings both back.
        run("xdotool", "windowactivate", str(program.main), check_rc=False)
        time.sleep(0.5)
        check(f"{name}: shown again with the main window", not hidden(box) and not hidden(program.main),
              f"box {prop(box, '_NET_WM_STATE')}, main {prop(program.main, '_NET_WM_STATE')}")
        # Raising the main window leaves the box above it.
        run("xdotool", "windowraise", str(program.main), check_rc=False)
        time.sleep(0.3)
        order = client_windows()
        check(f"{name}: above the main window after the main window is raised",
              program.main in order and box in order and order.index(box) > order.index(program.main),
              str(order))
        if shots:
            subprocess.run(["import", "-silent", "-window", "root", os.path.join(shots, f"modal_{name}.png")])
        run("xdotool", "windowactivate", "--sync", str(box), check_rc=False)
        key("ctrl+c")
        title = prop(box, "_NET_WM_NAME").strip('"')
        copied = clipboard()
        check(f"{name}: Ctrl+C copies its caption and text",
              copied.startswith(f"{title}\n\n") and copied.endswith("\n") and len(copied) > len(title) + 10,
              repr(copied))
        key("Return")
        wait_for(f"{name} closed", lambda: box not in client_windows())


def close_request(window):
    """What a window manager sends when the close box or the taskbar's
    "Close" is used: _NET_CLOSE_WINDOW to the root window, which openbox
    turns into WM_DELETE_WINDOW for the window."""
    from Xlib import X, display as xdisplay, protocol
    d = xdisplay.Display()
    root = d.screen().root
    event = protocol.event.ClientMessage(window=d.create_resource_object("window", window),
                                         client_type=d.intern_atom("_NET_CLOSE_WINDOW"),
                                         data=(32, [X.CurrentTime, 2, 0, 0, 0]))
    root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    d.sync()
    d.close()


def case_box_holds(program, _):
    """While a box is open: the main window's close request does nothing,
    Alt+F4 closes the box alone, and SIGTERM still ends the program with 0."""
    program.click(EZ1)
    key("ctrl+a", "BackSpace")
    type_text("x")
    program.click(B_PLUS)
    box = wait_for("error box", lambda: box_of(program))[0]
    close_request(program.main)
    # Watched for a second: the program must neither end nor lose a window.
    deadline = time.monotonic() + 1
    while (time.monotonic() < deadline and program.process.poll() is None
           and program.main in client_windows() and box in client_windows()):
        time.sleep(0.05)
    check("close request to the main window: program still running", program.process.poll() is None)
    check("close request to the main window: box and window still there",
          box in client_windows() and program.main in client_windows(), str(client_windows()))
    run("xdotool", "windowactivate", "--sync", str(box), check_rc=False)
    key("alt+F4")
    wait_for("box closed by Alt+F4", lambda: box not in client_windows())
    check("Alt+F4 on the box: main window still there", program.main in client_windows()
          and program.process.poll() is None)
    program.activate()
    program.click(B_PLUS)
    wait_for("error box again", lambda: box_of(program))
    program.process.terminate()
    try:
        code = program.process.wait(10)
    except subprocess.TimeoutExpired:
        code = None
    check("SIGTERM with a box open: exit code 0", code == 0, str(code))
    # The same close request with no box open ends the program. (The X
    # server may give the new window the ended one's id.)
    Program.known.discard(program.main)
    again = Program(program.path)
    close_request(again.main)
    try:
        code = again.process.wait(10)
    except subprocess.TimeoutExpired:
        code = None
    check("close request with no box open: exit code 0", code == 0, str(code))


CASES = {
    "paste": case_paste,
    "box_holds": case_box_holds,
    "selection": case_selection,
    "border": case_border,
    "message_box": case_message_box,
    "modal_boxes": case_modal_boxes,
}


def main():
    case_name, program_path = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else ""
    if shots:
        os.makedirs(shots, exist_ok=True)
    os.environ.update({"LANG": "de_DE.UTF-8", "LC_ALL": "", "LC_NUMERIC": ""})
    with tempfile.TemporaryDirectory() as workdir:
        session = XSession(workdir)
        program = None
        try:
            program = Program(program_path)
            CASES[case_name](program, shots)
        except RuntimeError as error:
            check(str(error), False)
        finally:
            if program is not None:
                program.end()
            session.close()
    print(f"{case_name}: {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
