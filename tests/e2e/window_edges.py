#!/usr/bin/python3
"""The window's finer points as a user sees them, on a desktop of its own
(the desktop kit): the program driven with real keys and clicks; what each
case checks it reads from the screen (pixels), from the window manager
(frames, states, allowed actions) or through the clipboard.

    window_edges.py CASE PROGRAM [SCREENSHOT_DIR]

Cases: paste, selection, border, message_box, modal_boxes, box_holds.
"""
import os
import sys

from desktop.inputs import copy_out, key, offer, type_text, xdotool
from desktop.pictures import screenshot
from desktop.program import BOX_CAPTION, DIVIDE, FIRST, PLUS, SECOND, Program
from desktop.session import SCREEN, Session
from desktop.verdict import check, fail, settled, verdict, wait_for


def shot(shots, name):
    """Where a case keeps its picture called name, if pictures are kept."""
    return os.path.join(shots, f"{name}.png") if shots else None


def clear(program, field):
    program.click(field)
    key("ctrl+a", "BackSpace")


def case_paste(program, _):
    """The middle button pastes only the first line of the primary selection,
    at the place clicked; the clipboard's Ctrl+V likewise."""
    rows = [
        ("LF", "1,5\n", "1,5"),
        ("CR LF", "1,5\r\n7\r\n", "1,5"),
        ("line separator", "1,5\u20287", "1,5"),
        ("no line break", "1,5", "1,5"),
    ]
    for name, pasted, expected in rows:
        clear(program, FIRST)
        offer(pasted, "primary")
        program.click(FIRST, button=2)
        check(f"middle button, {name}", program.text(FIRST), expected)

    # In the middle of a text: the caret goes where the middle button presses.
    clear(program, FIRST)
    type_text("89")
    offer("1,5\n", "primary")
    program.click(FIRST, button=2, dx=3)  # before the first digit
    check("middle button before a text", program.text(FIRST), "1,589")

    clear(program, SECOND)
    offer("2\r\n")
    key("ctrl+v")
    check("Ctrl+V", program.text(SECOND), "2")


def is_highlight(rgb):
    """A selection's colour: clearly blue, not a shade of grey."""
    r, g, b = rgb
    return b > r + 60 and b > 100


def selection_shows(program, shots, name, shown):
    """Waits until the first field shows a selection, or none; whether it did."""
    def as_wanted():
        picture = program.picture(FIRST, save_as=shot(shots, f"selection_{name}"))
        highlighted = sum(map(is_highlight, picture.all_pixels()))
        return highlighted > 50 if shown else highlighted == 0
    return bool(wait_for(as_wanted, timeout=5))


def case_selection(program, shots):
    """A selection shows only while its field has the focus."""
    program.click(FIRST)
    type_text("12345")
    key("Tab", "shift+Tab")  # entering by the keyboard selects the whole text
    check("selection shown in the focused field", selection_shows(program, shots, "focused", True))
    key("Tab")
    check("no selection shown once the focus moved on", selection_shows(program, shots, "moved_on", False))
    key("shift+Tab")
    check("selection shown again on return", selection_shows(program, shots, "returned", True))

    # Another window becomes active: a second instance of the program, placed
    # where it does not cover the first.
    other = Program(program.path).show(controls=False)
    xdotool("windowmove", "--sync", str(other.main.id), "0", "600")
    other.activate()
    check("no selection shown in an inactive window",
          selection_shows(program, shots, "inactive_window", False))
    program.activate()
    check("selection shown again when the window is active again",
          selection_shows(program, shots, "reactivated", True))
    other.stop()


def case_border(program, shots):
    """The fields' sunken border within their 89x21, the text in its place."""
    program.click(FIRST)
    type_text("8")
    program.click(SECOND)  # the focus elsewhere: no caret in the first field
    wait_for(lambda: program.focused(SECOND))
    _, _, w, h = program.rect(FIRST)
    check("the field's size", (w, h), (89, 21))

    # Drawn once two pictures in a row agree.
    settled(lambda: program.picture(FIRST, margin=1).pixels, timeout=5)
    picture = program.picture(FIRST, margin=1, save_as=shot(shots, "border"))

    def g(x, y):
        return picture.gray(x + 1, y + 1)  # field coordinates

    background = g(-1, h // 2)
    check("outside the field is the window's colour",
          g(-1, 0) == background and g(w, h // 2) == background and g(w // 2, h) == background,
          detail=f"{g(-1, 0)} {g(w, h // 2)} {g(w // 2, h)} {background}")
    # Two rings, each darker at the top and left than at the bottom and right.
    for ring in (0, 1):
        top = [g(x, ring) for x in range(ring + 2, w - ring - 2)]
        bottom = [g(x, h - 1 - ring) for x in range(ring + 2, w - ring - 2)]
        left = [g(ring, y) for y in range(ring + 2, h - ring - 2)]
        right = [g(w - 1 - ring, y) for y in range(ring + 2, h - ring - 2)]
        edges_even = all(len(set(edge)) == 1 for edge in (top, bottom, left, right))
        check(f"ring {ring}: each edge one shade", edges_even, detail=f"{top[:3]} {bottom[:3]} {left[:3]} {right[:3]}")
        check(f"ring {ring}: top and left darker than bottom and right",
              max(top + left) < min(bottom + right), detail=f"top {top[0]} left {left[0]} "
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
        check("the text keeps its place", min(xs) == 4 and min(ys) >= 4 and max(ys) <= 16, detail=str(place))


def division_box(program):
    """1 / 0 typed and clicked: the division guard's message dialog, framed
    and in its place; None when it did not come."""
    clear(program, FIRST)
    type_text("1")
    program.click(SECOND)
    type_text("0")
    program.click(DIVIDE)
    return framed_box(program, "message dialog")


def error_box(program):
    """x + (nothing) clicked: the error box, framed and in its place; None
    when it did not come."""
    clear(program, FIRST)
    type_text("x")
    program.click(PLUS)
    return framed_box(program, "error box")


def framed_box(program, name):
    box = program.wait_for_box()
    if box is None:
        fail(f"no {name}")
        return None
    # Placed by the program once it knows its frame: the frame settles.
    settled(lambda: program.frame(box))
    return box


def case_message_box(program, shots):
    """The division guard's message dialog: centred with its frame, Ctrl+C
    copies caption and text."""
    box = division_box(program)
    if box is None:
        return
    if shots:
        screenshot(shot(shots, "message_box"))
    x, y, w, h = program.frame(box)
    centre = (x + w / 2, y + h / 2)
    check("the framed dialog is centred on the screen",
          abs(centre[0] - SCREEN[0] / 2) <= 0.5 and abs(centre[1] - SCREEN[1] / 2) <= 0.5,
          detail=f"frame {w}x{h} at {x},{y}, centre {centre}")
    check("Ctrl+C copies caption and text", copy_out().decode(),
          f"{BOX_CAPTION}\n\nUnerlaubte Division durch Null!\n")
    key("Return")


def case_modal_boxes(program, shots):
    """Neither box disappears while it holds the window: it asks for no
    minimise button, belongs to the main window, and a minimise request
    takes the main window with it and both come back together, the box
    above."""
    main = program.main

    def hidden(window):
        return "HIDDEN" in program.states(window)

    for name, make_box in (("message dialog", division_box), ("error box", error_box)):
        box = make_box(program)
        if box is None:
            continue
        # _MOTIF_WM_HINTS: flags, functions, decorations; bit 3 of the
        # functions and bit 5 of the decorations are the minimise button.
        hints = list(program.prop(box, "_MOTIF_WM_HINTS") or [])
        check(f"{name}: asks for no minimise button",
              len(hints) >= 3 and hints[0] & 3 == 3 and not hints[1] & 0x8 and not hints[2] & 0x20, detail=str(hints))
        check(f"{name}: owned by the main window", list(program.prop(box, "WM_TRANSIENT_FOR") or []), [main.id])

        # A minimise request, as the title bar's button sends it.
        xdotool("windowminimize", str(box.id))
        wait_for(lambda: hidden(box) or hidden(main), timeout=5)
        check(f"{name}: never minimised without the main window", not hidden(box) or hidden(main),
              detail=f"box {program.states(box)}, main {program.states(main)}")
        # The main window's taskbar entry brings both back.
        xdotool("windowactivate", str(main.id))
        wait_for(lambda: not hidden(box) and not hidden(main), timeout=5)
        check(f"{name}: shown again with the main window", not hidden(box) and not hidden(main),
              detail=f"box {program.states(box)}, main {program.states(main)}")
        # Raising the main window leaves the box above it.
        xdotool("windowraise", str(main.id))

        def box_above():
            order = program.managed(stacking=True)
            return main.id in order and box.id in order and order.index(box.id) > order.index(main.id)
        wait_for(box_above, timeout=5)
        check(f"{name}: above the main window after the main window is raised", box_above(),
              detail=str(program.managed(stacking=True)))
        if shots:
            screenshot(shot(shots, f"modal_{name}"))
        program.activate(box)
        copied = copy_out().decode()
        check(f"{name}: Ctrl+C copies its caption and text",
              copied.startswith(f"{BOX_CAPTION}\n\n") and copied.endswith("\n") and len(copied) > len(BOX_CAPTION) + 10,
              detail=repr(copied))
        key("Return")
        check(f"{name}: closed by Enter", program.gone(box))
        program.activate()


def case_box_holds(program, _):
    """While a box is open: the main window's close request does nothing,
    Alt+F4 closes the box alone, and SIGTERM still ends the program with 0."""
    box = error_box(program)
    if box is None:
        return
    main = program.main
    program.close_request(main)

    def both_there():
        managed = program.managed()
        return main.id in managed and box.id in managed

    # Watched for a second: the program must neither end nor lose a window.
    wait_for(lambda: not program.alive() or not both_there(), timeout=1)
    check("close request to the main window: program still running", program.alive())
    check("close request to the main window: box and window still there", both_there(), detail=str(program.managed()))
    program.activate(box)
    key("alt+F4")
    check("Alt+F4 closes the box", program.gone(box))
    check("Alt+F4 on the box: main window still there", main.id in program.managed() and program.alive())
    program.activate()
    program.click(PLUS)
    check("the error box again", program.wait_for_box() is not None)
    program.process.terminate()
    program.expect_exit(0, what="SIGTERM with a box open: exit code")
    # The same close request with no box open ends the program.
    again = Program(program.path).show(controls=False)
    again.close_request()
    again.expect_exit(0, what="close request with no box open: exit code")


CASES = {
    "paste": case_paste,
    "box_holds": case_box_holds,
    "selection": case_selection,
    "border": case_border,
    "message_box": case_message_box,
    "modal_boxes": case_modal_boxes,
}


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in CASES:
        sys.exit(__doc__)
    case_name, program_path = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else ""
    if shots:
        os.makedirs(shots, exist_ok=True)
    with Session():
        CASES[case_name](Program(program_path).show(), shots)
    return verdict(case_name)


if __name__ == "__main__":
    sys.exit(main())
