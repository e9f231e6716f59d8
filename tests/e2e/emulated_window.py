#!/usr/bin/python3
"""The window built for another processor, run under a user-mode emulator
on a desktop of its own: it computes 12,5 * 4 typed on the keyboard, and
its picture is the native window's, pixel for pixel.

    emulated_window.py EMULATOR P_RECHNER OUTPUT_DIR REFERENCE.png [NATIVE_P_RECHNER]

EMULATOR is the command the program runs under, arguments included
("qemu-aarch64"). The picture OUTPUT_DIR/emulated.png is taken as
tools/screenshot.py takes the README's (REFERENCE.png, docs/screenshot.png)
and must equal it. Given the native program of the same sources, its
picture is taken by tools/screenshot.py, as OUTPUT_DIR/native.png, and
must equal the emulated one too: the check then holds even where the
reference picture is older than the sources.
"""
import os
import shlex
import subprocess
import sys

from desktop.program import picture_of_a_calculation
from desktop.session import Session
from desktop.verdict import check, info, verdict

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def differing_pixels(a, b):
    """How many pixels differ between two pictures (ImageMagick's absolute
    error count, no fuzz); None when they cannot be compared, such as
    pictures of different sizes."""
    run = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True,
                         check=False)
    try:
        return int(float(run.stderr.split()[0]))
    except (IndexError, ValueError):
        info(f"compare {a} {b}: {run.stderr.strip()}")
        return None


def size(picture):
    return subprocess.run(["identify", "-format", "%wx%h", picture], capture_output=True, text=True,
                          check=False).stdout


def same_picture(what, a, b):
    # ImageMagick compares pictures of different sizes over their overlap.
    check(f"{what}: size", size(a), size(b))
    check(f"{what}: pixels that differ", differing_pixels(a, b), 0)


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    emulator = shlex.split(sys.argv[1])
    program, output_dir, reference = (os.path.abspath(a) for a in sys.argv[2:5])
    native = os.path.abspath(sys.argv[5]) if len(sys.argv) == 6 else None
    os.makedirs(output_dir, exist_ok=True)
    emulated_png = os.path.join(output_dir, "emulated.png")
    native_png = os.path.join(output_dir, "native.png")

    with Session():
        p = picture_of_a_calculation(emulated_png, program, emulator)
        check("12,5 * 4 typed into the emulated window", p.result(), "50")
        p.stop()
    same_picture(f"emulated window against {reference}", emulated_png, reference)

    if native:
        # By the README's screenshot tool itself, in a process of its own: a
        # process keeps talking to the accessibility bus of its first session.
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "screenshot.py"), native_png, native],
                       check=False, stdout=subprocess.DEVNULL)
        same_picture("emulated window against the native one", emulated_png, native_png)
    print(f"pictures in {output_dir}", flush=True)
    return verdict("emulated_window")


if __name__ == "__main__":
    sys.exit(main())
