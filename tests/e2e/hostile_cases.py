#!/usr/bin/python3
"""Hostile operands pasted into the real program, as a user pastes them: put
on the clipboard by another program (xclip), then Ctrl+V in the field. The
error box must quote what the field holds, byte for byte, and the
calculator must go on. Times are printed, not judged; only a hang fails.

    hostile_cases.py CASE PROGRAM
HOSTILE_SHOT_DIR=/some/dir keeps a picture of the screen with each box.
"""
import os
import random
import sys
import time

from desktop.inputs import copy_out, key, offer
from desktop.pictures import screenshot
from desktop.program import FIRST, PLUS, QUIT, SECOND, Program
from desktop.session import Session
from desktop.verdict import HANG_GUARD_S, fail, info, ok, verdict


def now_ms():
    return time.monotonic_ns() // 1_000_000


def paste_and_add(p, case, operand, field):
    """Pastes the operand into the field, clicks "+" with "1" in the other
    field and checks the error box's text against what the field held."""
    p.fill(SECOND if field == FIRST else FIRST, "1")

    t0 = now_ms()
    offer(operand)
    p.click(field)
    key("ctrl+a", "ctrl+v")
    if not p.comes_to_rest(300):
        fail(f"p_rechner still busy {HANG_GUARD_S} s after the paste")
    info(f"at rest after the paste: {now_ms() - t0} ms")
    held = p.copy_field(field)
    info(f"paste and copy back: {now_ms() - t0} ms, field holds {len(held)} bytes")
    if held == operand:
        ok(f"{field} holds the pasted text")
    else:
        fail(f"{field} does not hold the pasted text")

    t0 = now_ms()
    p.click(PLUS)
    box = p.wait_for_box(timeout=HANG_GUARD_S)
    if box is None:
        fail(f"no error box within {HANG_GUARD_S} s")
        return
    info(f"error box up after {now_ms() - t0} ms")
    if os.environ.get("HOSTILE_SHOT_DIR"):
        p.comes_to_rest(500)
        screenshot(os.path.join(os.environ["HOSTILE_SHOT_DIR"], f"{case}-{field.replace(' ', '_')}.png"))
    # The box copies its caption, a blank line, its text and a line end; an
    # operand outside ASCII stands between the isolate marks U+2068 and U+2069.
    quoted = held if held.isascii() else "\u2068".encode() + held + "\u2069".encode()
    expected = b"p_rechner\n\n'" + quoted + "' ist kein gültiger Gleitkommawert.\n".encode()
    p.activate(box)
    shown = copy_out()
    if shown == expected:
        ok(f"error box quotes the field's text ({len(shown)} bytes)")
    else:
        fail(f"error box text differs: {len(shown)} bytes shown, {len(expected)} expected; "
             f"starts {shown[:80]!r}")
    t0 = now_ms()
    key("Return")
    if not p.gone(box):
        fail("error box did not close")
    info(f"error box gone after {now_ms() - t0} ms")


def scripts_megabyte():
    """A megabyte of characters from a dozen scripts in random order, each a
    run of its own for the text layout: Latin, Greek, Cyrillic, Hebrew,
    Arabic, Devanagari, Thai, kana, Han, Hangul, emoji, combining marks."""
    blocks = [(0x21, 0x7E), (0xA1, 0x24F), (0x391, 0x3C9), (0x410, 0x44F), (0x5D0, 0x5EA),
              (0x621, 0x64A), (0x905, 0x939), (0xE01, 0xE30), (0x3041, 0x3096),
              (0x4E00, 0x9FFF), (0xAC00, 0xD7A3), (0x1F600, 0x1F64F), (0x300, 0x36F)]
    rng = random.Random(20261216)
    out = bytearray()
    while len(out) < 1048576 - 4:
        low, high = rng.choice(blocks)
        out += chr(rng.randint(low, high)).encode()
    return bytes(out)


# Each case: the operands, each with the field it is pasted into.
CASES = {
    # 2^20 digits: far beyond any number's length, so no number.
    "megabyte": lambda: [(b"7" * 1048576, FIRST)],
    "scripts": lambda: [(scripts_megabyte(), FIRST)],
    # printf's directives, which would read or write memory if the operand
    # were ever used as a format.
    "format": lambda: [(b"%s%n%x%p%d%%%1$s%ls", SECOND), (b"%n%n%n%n", FIRST)],
    # Markup that a rich-text label would draw, and direction marks that
    # reorder what is shown but never what is quoted.
    "markup": lambda: [(b'<b>x</b><img src="y"><a href="z">1</a>&amp;', FIRST),
                       ("\u202e12,5\u200f\u202c".encode(), SECOND)],
}

if __name__ == "__main__":
    case, program = sys.argv[1:]
    if case not in CASES:
        sys.exit(f"unknown case {case}")
    with Session():
        p = Program(program).show()
        for operand, field in CASES[case]():
            paste_and_add(p, case, operand, field)
        p.still_calculates()
        p.click(QUIT)
        p.expect_exit(0)
    sys.exit(verdict(f"e2e hostile {case}"))
