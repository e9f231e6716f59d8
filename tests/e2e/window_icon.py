#!/usr/bin/python3
"""The program's icon as the desktop gets it: title bars and taskbars draw the
images a window offers in _NET_WM_ICON.

    window_icon.py PROGRAM ICON_DIR
ICON_DIR holds the packaged icon as <size>x<size>/p_rechner.png.
"""
import os
import subprocess
import sys
import tempfile

from desktop.program import MAIN_CAPTION, Program
from desktop.session import Session
from desktop.verdict import fail, ok, verdict, wait_for


def read_icon(p, window):
    """The images of the window's _NET_WM_ICON as {(w, h): [ARGB pixel, ...]}.
    The property is a run of images: width, height, then width * height
    pixels."""
    values = list(p.prop(window, "_NET_WM_ICON") or [])
    images = {}
    while len(values) >= 2:
        w, h = values[0], values[1]
        images[(w, h)] = values[2:2 + w * h]
        values = values[2 + w * h:]
    return images


def icon_images(program, data_dir, home, want):
    """Starts the program with the data directories given and returns the
    images of its main window's icon once want(images) holds, or as they are
    after ten seconds: the program offers its large sizes and looks its name
    up in the icon theme only after its first frame, so those come a moment
    after the window."""
    p = Program(program, {"XDG_DATA_DIRS": data_dir, "XDG_DATA_HOME": home})
    main = wait_for(lambda: next(iter(p.windows(MAIN_CAPTION)), None), timeout=20)
    images = {}
    if main is None:
        fail("window did not appear")
    else:
        wait_for(lambda: want(read_icon(p, main)), timeout=10)
        images = read_icon(p, main)
    p.process.terminate()
    p.process.wait()
    return images


def pixels_differing(argb_pixels, png):
    """How many pixels differ from the PNG's. A translucent pixel may come
    back one step off in a colour channel from the toolkit's premultiplied
    alpha, and a fully transparent one may carry any colour."""
    rgba = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], capture_output=True,
                          check=True).stdout
    bad = abs(len(rgba) // 4 - len(argb_pixels))
    for i, argb in enumerate(argb_pixels[:len(rgba) // 4]):
        a, r, g, b = argb >> 24 & 255, argb >> 16 & 255, argb >> 8 & 255, argb & 255
        want_r, want_g, want_b, want_a = rgba[4 * i:4 * i + 4]
        if a != want_a:
            bad += 1
        elif a != 0:
            tolerance = 0 if a == 255 else 1
            bad += max(abs(r - want_r), abs(g - want_g), abs(b - want_b)) > tolerance
    return bad


def main(program, icon_dir):
    data = tempfile.mkdtemp()
    none = os.path.join(data, "none")
    os.makedirs(none)

    # With no icon theme that knows the program, its own images: the sizes
    # title bars and taskbars draw, and for task switchers 64 and 128.
    carried = {(size, size) for size in (16, 22, 24, 32, 48, 64, 128)}
    images = icon_images(program, none, none, lambda got: carried <= set(got))
    print("icon sizes:", " ".join(f"{w}x{h}" for w, h in sorted(images)))
    for size in sorted(carried - set(images)):
        fail(f"no {size[0]}x{size[1]} image in _NET_WM_ICON")

    # Every image is the packaged one of its size.
    for (w, h), pixels in sorted(images.items()):
        packaged = os.path.join(icon_dir, f"{w}x{h}", "p_rechner.png")
        if not os.path.isfile(packaged):
            fail(f"an image of {w}x{h}, which the package has not")
            continue
        differing = pixels_differing(pixels, packaged)
        if differing == 0:
            ok(f"{w}x{h} is the packaged image")
        else:
            fail(f"{w}x{h}: {differing} pixels differ from {packaged}")

    # An icon installed in the desktop's theme wins: here a red square.
    theme = os.path.join(data, "theme")
    apps = os.path.join(theme, "icons", "hicolor", "32x32", "apps")
    os.makedirs(apps)
    with open(os.path.join(theme, "icons", "hicolor", "index.theme"), "w") as index:
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n"
                    "[32x32/apps]\nSize=32\nType=Fixed\n")
    subprocess.run(["convert", "-size", "32x32", "xc:red", os.path.join(apps, "p_rechner.png")], check=True)
    red = {(32, 32): [0xFFFF0000] * 1024}
    themed = icon_images(program, theme, none, lambda got: got == red)
    if themed == red:
        ok("the theme's icon wins")
    else:
        fail("the theme's icon did not win: got sizes " + " ".join(f"{w}x{h}" for w, h in themed))
    subprocess.run(["rm", "-rf", data], check=False)


if __name__ == "__main__":
    with Session():
        main(*sys.argv[1:])
    sys.exit(verdict("e2e window_icon"))
