#!/usr/bin/python3
"""End-to-end cases: the real program on a desktop of its own (the desktop kit),
driven by keyboard and mouse as a person would.

    e2e_cases.py CASE PROGRAM [FAILING_PROGRAM]
"""
import os
import re
import signal
import sys

from desktop.bus import Atspi
from desktop.inputs import click_at, copy_out, key, type_text
from desktop.program import DIVIDE, FIRST, PLUS, QUIT, SECOND, TIMES, Program
from desktop.session import Session
from desktop.verdict import check, fail, ok, verdict, wait_for


def type_operands(first, second):
    """Types into the first field, which has the focus, and the second."""
    type_text(first)
    key("Tab")
    type_text(second)


def window(program):
    """Caption, place and outer size, the program's identity on the desktop."""
    p = Program(program).show()
    main = p.main
    check("caption", p.caption(main), "Taschenrechner")
    check("outer frame", p.frame(), (467, 133, 435, 300))
    check("WM_CLASS", p.prop(main, "WM_CLASS"), b"p_rechner\0p_rechner\0")
    check("icon name", p.prop(main, "_NET_WM_ICON_NAME", p.atom("UTF8_STRING")), b"p_rechner")
    check("focus starts in the window", p.has_focus(), True)
    first = p.control(FIRST)
    focused = wait_for(lambda: (first.clear_cache(), first.get_state_set().contains(Atspi.StateType.FOCUSED))[1])
    check("focus starts in the first operand", bool(focused), True)
    p.click(QUIT)
    p.expect_exit(0)


def calculate(program):
    """Typing with a German locale, buttons clicked with the mouse."""
    p = Program(program).show()
    type_operands("12,5", "4")
    p.click(TIMES)
    check("12,5 * 4", p.result(), "50")
    p.fill(SECOND, "0,5")
    p.click(PLUS)
    check("12,5 + 0,5", p.result(), "13")
    # Tab to "+" and Enter runs it too.
    p.fill(FIRST, "1,25")
    key("Tab", "Tab", "Tab", "Return")
    check("Enter on +", p.result(), "1,75")
    p.click(QUIT)
    p.expect_exit(0)


def error_box(program):
    p = Program(program).show()
    type_operands("abc", "1")
    p.click(PLUS)
    box = p.wait_for_box()
    if box is None:
        fail("no error box")
    else:
        check("error box caption", p.caption(box), "p_rechner")
        # A message box copies its caption and text with Ctrl+C.
        copied = copy_out().decode()
        check("error box text", [line for line in copied.splitlines() if "Gleitkommawert" in line],
              ["'abc' ist kein gültiger Gleitkommawert."])
        key("Return")
        if not p.gone(box):
            fail("error box did not close")
    # The calculator goes on; Alt+F4 ends it.
    p.fill(FIRST, "2")
    p.click(PLUS)
    check("after the box", p.result(), "3")
    key("alt+F4")
    p.expect_exit(0)


def division_by_zero(program):
    p = Program(program).show()
    type_operands("7", "0")
    p.click(DIVIDE)
    box = p.wait_for_box()
    if box is None:
        fail("no message dialog")
    else:
        key("Escape")
        if not p.gone(box):
            fail("dialog did not close")
    # The second operand is empty and has the focus: typing goes there.
    p.wait_for_focus()
    type_text("5")
    p.click(DIVIDE)
    check("7 / 5 after the guard", p.result(), "1,4")
    # The close box in the frame's top right corner.
    x, y, w, _ = p.frame()
    click_at(x + w - 11, y + 9)
    p.expect_exit(0)


def sigterm(program):
    p = Program(program).show()
    p.process.send_signal(signal.SIGTERM)
    p.expect_exit(0)
    # Also while a dialog runs its own loop.
    p = Program(program).show()
    type_text("1")
    key("Tab")
    type_text("0")
    p.click(DIVIDE)
    if p.wait_for_box() is None:
        fail("no message dialog")
    p.process.send_signal(signal.SIGTERM)
    p.expect_exit(0)


def startup_failure(program, failing_program):
    p = Program(failing_program)
    box = p.wait_for_box("Anwendungsfehler")
    if box is None:
        fail("no last-resort box")
    else:
        p.activate(box)
        text = [line for line in copy_out().decode().splitlines() if line.startswith("Exception")]
        if len(text) == 1 and re.fullmatch(r"Exception EConvertError in Modul failing_start bei [0-9A-F]{8}\.", text[0]):
            ok("last-resort text")
        else:
            fail(f"last-resort text: {text!r}")
        key("Return")
    p.expect_exit(1)


CASES = {f.__name__: f for f in (window, calculate, error_box, division_by_zero, sigterm, startup_failure)}

if __name__ == "__main__":
    name, program, *rest = sys.argv[1:]
    if name not in CASES:
        sys.exit(f"unknown case {name}")
    os.environ.pop("LC_ALL", None)
    with Session():
        CASES[name](program, *rest) if name == "startup_failure" else CASES[name](program)
    sys.exit(verdict(f"e2e {name}"))
