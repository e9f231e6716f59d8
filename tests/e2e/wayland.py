#!/usr/bin/env python3
"""The real program under weston, the Wayland compositor.

    wayland.py CASE PROGRAM

native    natively on Wayland (Qt's Wayland plugin) under a headless weston:
          the window shows at its outer size with Qt's own decorations, its
          controls drawn as on X and placed as there, inside the frame; SIGTERM
          ends it with 0. Compared against the same window on a virtual X
          server.
xwayland  through weston's XWayland, as an X program: 12,5 * 4 computed by
          keyboard. The headless backend has no seat, so no keyboard reaches
          any client there; this case runs weston's X11 backend inside a
          virtual X server and types into weston's window on it.
"""
import contextlib
import glob
import os
import re
import signal
import subprocess
import sys
import tempfile

from desktop.pictures import Picture
from desktop.session import clean_env, ended, stop, x_server
from desktop.verdict import check, settled, verdict, wait_for

# The window's outer size, decorations included.
OUTER_SIZE = (435, 300)
# weston's desktop panel across the top of the screen, with a clock.
PANEL_HEIGHT = 32


def differing_box(a, b, top):
    """The bounding box (x0, y0, x1, y1) of the pixels that differ from top down."""
    box = None
    for y in range(top, a.height):
        ra, rb = a.row(y), b.row(y)
        if ra == rb:
            continue
        xs = [x for x in range(a.width) if ra[3 * x:3 * x + 3] != rb[3 * x:3 * x + 3]]
        x0, x1 = xs[0], xs[-1] + 1
        box = (x0, y, x1, y + 1) if box is None else (min(box[0], x0), box[1], max(box[2], x1), y + 1)
    return box


def content_box(image):
    """The box of everything that differs from the background at the top left."""
    background = image.row(2, 2, 3)
    xs, ys = [], []
    for y in range(image.height):
        row = image.row(y)
        for x in range(image.width):
            if row[3 * x:3 * x + 3] != background:
                xs.append(x)
                ys.append(y)
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def find(block, box, image, within):
    """Where the part box of block appears in image inside within, or None."""
    x0, y0, x1, y1 = box
    rows = [block.row(y, x0, x1) for y in range(y0, y1)]
    # The row with the most colours pins the place down.
    key = max(range(len(rows)), key=lambda i: len({rows[i][j:j + 3] for j in range(0, len(rows[i]), 3)}))
    wx0, wy0, wx1, wy1 = within
    for y in range(wy0 + key, wy1 - (len(rows) - key) + 1):
        line = image.row(y, wx0, wx1)
        at = line.find(rows[key])
        while at >= 0:
            if at % 3 == 0:
                x, top = wx0 + at // 3, y - key
                if all(image.row(top + i, x, x + (x1 - x0)) == rows[i] for i in range(len(rows))):
                    return x, top
            at = line.find(rows[key], at + 1)
    return None


def check_sigterm_ends(process):
    process.send_signal(signal.SIGTERM)
    code, err = ended(process)
    check("SIGTERM ends it with 0", code == 0, detail=f"{code}; {err.strip()}")


@contextlib.contextmanager
def weston(backend, runtime_dir, *extra, env=None):
    """weston on its own socket; yields the process and its log's path."""
    log_path = os.path.join(runtime_dir, "weston.log")
    with open(log_path, "w") as log:
        process = subprocess.Popen(
            ["weston", f"--backend={backend}", "--use-pixman", "--socket=wayland-rechner",
             "--width=1280", "--height=1024", *extra],
            env=env or clean_env(XDG_RUNTIME_DIR=runtime_dir), cwd=runtime_dir,
            stdout=log, stderr=subprocess.STDOUT)
    try:
        if not wait_for(lambda: os.path.exists(os.path.join(runtime_dir, "wayland-rechner"))):
            raise SystemExit("weston did not start:\n" + open(log_path).read())
        yield process, log_path
    finally:
        stop(process)


def screenshot(runtime_dir):
    """A picture of weston's whole output, by its screenshooter."""
    before = set(glob.glob(os.path.join(runtime_dir, "wayland-screenshot-*.png")))
    subprocess.run(["weston-screenshooter"], env=clean_env(XDG_RUNTIME_DIR=runtime_dir,
                                                           WAYLAND_DISPLAY="wayland-rechner"),
                   cwd=runtime_dir, check=True, capture_output=True)
    (made,) = set(glob.glob(os.path.join(runtime_dir, "wayland-screenshot-*.png"))) - before
    image = Picture.of_file(made)
    os.remove(made)
    return image


def window_on_x(program, work):
    """The main window's client area as the program draws it on X."""
    with x_server() as display:
        process = subprocess.Popen([program], env=clean_env(DISPLAY=display, QT_QPA_PLATFORM="xcb"),
                                   stderr=subprocess.DEVNULL)
        try:
            window = wait_for(lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(process.pid), "--name", "^Taschenrechner$"],
                env=dict(os.environ, DISPLAY=display), capture_output=True, text=True).stdout.split())
            if not window:
                raise SystemExit("the window did not show on X")
            path = os.path.join(work, "x.png")

            def painted():
                subprocess.run(["import", "-display", display, "-window", window[0], path], check=True)
                image = Picture.of_file(path)
                return image.pixels if content_box(image)[2] > 0 else None
            # Painted once two pictures in a row agree.
            if settled(painted, times=2) is None:
                raise SystemExit("the window on X did not settle")
            return Picture.of_file(path)
        finally:
            stop(process)


def case_native(program):
    with tempfile.TemporaryDirectory() as work:
        reference = window_on_x(program, work)
        controls = content_box(reference)
        runtime_dir = os.path.join(work, "run")
        os.mkdir(runtime_dir, 0o700)
        # The screenshooter is a debugging protocol: weston offers it with --debug.
        with weston("headless-backend.so", runtime_dir, "--debug"):
            # The empty desktop, once its background is drawn.
            def desktop_drawn(previous=[None]):
                shot = screenshot(runtime_dir)
                same = previous[0] is not None and differing_box(previous[0], shot, PANEL_HEIGHT) is None
                previous[0] = shot
                return shot if same else None

            desktop = wait_for(desktop_drawn, interval=0.2)
            process = subprocess.Popen(
                [program], env=clean_env(XDG_RUNTIME_DIR=runtime_dir, WAYLAND_DISPLAY="wayland-rechner",
                                         QT_QPA_PLATFORM="wayland"),
                stderr=subprocess.PIPE, text=True)

            # The window has shown once the changed part of the screen stays
            # the same between two pictures.
            def window_settled(previous=[None]):
                box = differing_box(desktop, shot := screenshot(runtime_dir), PANEL_HEIGHT)
                stable = box is not None and box == previous[0]
                previous[0] = box
                return (box, shot) if stable else None

            shown = wait_for(window_settled, interval=0.2)
            check("the window shows on Wayland", shown is not None)
            if shown:
                (x0, y0, x1, y1), shot = shown
                check("outer size with the decorations", (x1 - x0, y1 - y0) == OUTER_SIZE, detail=f"{x1 - x0}x{y1 - y0}")
                at = find(reference, controls, shot, (x0, y0, x1, y1))
                check("the controls as on X, inside the frame", at is not None)
                if at is not None:
                    # Where the client area starts, by the controls' place in it.
                    left, top = at[0] - controls[0] - x0, at[1] - controls[1] - y0
                    print(f"frame at {x0},{y0}; client area at +{left}+{top} in it (placed by weston)")
                    check("the client area's corner inside the frame", 0 <= left < x1 - x0 and 0 <= top < y1 - y0)
            check_sigterm_ends(process)


def case_xwayland(program):
    with tempfile.TemporaryDirectory() as work, x_server() as outer:
        runtime_dir = os.path.join(work, "run")
        os.mkdir(runtime_dir, 0o700)
        with weston("x11-backend.so", runtime_dir, "--xwayland",
                    env=clean_env(XDG_RUNTIME_DIR=runtime_dir, DISPLAY=outer)) as (_, log_path):
            def xwayland_display():
                found = re.search(r"xserver listening on display (:\d+)", open(log_path).read())
                return found.group(1) if found else None
            display = wait_for(xwayland_display)
            check("weston offers XWayland", display is not None)
            if display is None:
                return
            inner = dict(os.environ, DISPLAY=display)
            process = subprocess.Popen([program], env=clean_env(DISPLAY=display, XDG_RUNTIME_DIR=runtime_dir,
                                                                QT_QPA_PLATFORM="xcb"),
                                       stderr=subprocess.PIPE, text=True)

            def xdotool(display_env, *args):
                return subprocess.run(["xdotool", *args], env=display_env, capture_output=True, text=True).stdout

            window = wait_for(lambda: xdotool(inner, "search", "--onlyvisible", "--pid", str(process.pid),
                                                "--name", "^Taschenrechner$").split())
            check("the window shows through XWayland", bool(window))
            focused = window and wait_for(lambda: xdotool(inner, "getwindowfocus").strip() == window[0])
            check("the window has the keyboard", bool(focused))
            if focused:
                typing = dict(os.environ, DISPLAY=outer)
                # Into weston's window on the outer server, which hands the
                # keys to the window that has its keyboard.
                xdotool(typing, "type", "--delay", "50", "12,5")
                xdotool(typing, "key", "--delay", "50", "Tab")
                xdotool(typing, "type", "--delay", "50", "4")
                # EErg, "+", "-", "*": Space runs "*".
                xdotool(typing, "key", "--delay", "50", "Tab", "Tab", "Tab", "Tab", "space")
                # Back to EErg; its text through the clipboard.
                xdotool(typing, "key", "--delay", "50", "shift+Tab", "shift+Tab", "shift+Tab", "ctrl+a", "ctrl+c")

                def result():
                    copied = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=inner,
                                            capture_output=True, text=True).stdout
                    return copied or None
                text = wait_for(result, timeout=5)
                check("12,5 * 4 by keyboard", text == "50", detail=repr(text))
            check_sigterm_ends(process)


CASES = {"native": case_native, "xwayland": case_xwayland}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in CASES:
        sys.exit(__doc__)
    CASES[sys.argv[1]](sys.argv[2])
    sys.exit(verdict(sys.argv[1]))
