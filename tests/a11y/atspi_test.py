#!/usr/bin/python3
"""The calculator window as a screen reader meets it, over the desktop's
accessibility bus (AT-SPI): what each control is called and what kind of
control it is, typing and pressing buttons through the bus, reading the
result back, and the boxes that speak up when a calculation fails. Runs on a
desktop of its own (the desktop kit) with a screen reader announced.

    atspi_test.py P_RECHNER
"""
import subprocess
import sys
import warnings

from desktop.bus import Atspi, application, descendants, pump, top_windows as windows
from desktop.program import Program
from desktop.session import Session
from desktop.verdict import check, fail, verdict, wait_for

PROGRAM = sys.argv[1]

LABEL, TEXT, BUTTON = Atspi.Role.LABEL, Atspi.Role.TEXT, Atspi.Role.PUSH_BUTTON

# Every control, by what a screen reader calls it, and the kind of control
# it announces. Kinds are compared as roles: their names differ between
# library versions ("push button", later "button").
EXPECTED_CONTROLS = [
    ("Taschenrechner", LABEL),
    ("Rechenzeichen", LABEL),
    ("ist gleich", LABEL),
    ("Erster Operand", TEXT),
    ("Zweiter Operand", TEXT),
    ("Ergebnis", TEXT),
    ("Plus", BUTTON),
    ("Minus", BUTTON),
    ("Mal", BUTTON),
    ("Durch", BUTTON),
    ("Alles löschen", BUTTON),
    ("Rechnungen beenden", BUTTON),
]


def on_bus(probe):
    """The probe, asked once the library has taken in what the bus announced."""
    return lambda: (pump(), probe())[1]


def text_of(node):
    # Through the text interface: newer libraries resolve node.get_text to
    # the accessible's own, which takes no range.
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def check_text_queries(field, value):
    """What a screen reader asks a field whose text is value: every
    character, the word and the line at each offset up to and past the end,
    and the attribute runs. Each answer must come at once; a query that
    does not return within the bus timeout fails the test."""
    length = len(value)
    # By boundary, as Orca asks: the granularity calls that newer libraries
    # offer instead reach no method of Qt 6.4's bridge.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        T = Atspi.TextBoundaryType
        check(f"{value!r}: characters", [Atspi.Text.get_text_at_offset(field, i, T.CHAR).content
                                         for i in range(length + 1)], list(value) + [""])
        for offset in (0, length - 1, length, length + 5):
            word = Atspi.Text.get_text_at_offset(field, offset, T.WORD_START)
            check(f"{value!r}: word at {offset}", (word.content, word.start_offset, word.end_offset),
                  (value, 0, length))
            line = Atspi.Text.get_text_at_offset(field, offset, T.LINE_START)
            check(f"{value!r}: line at {offset}", (line.content, line.start_offset, line.end_offset),
                  (value, 0, length))
        after = Atspi.Text.get_text_after_offset(field, length, T.WORD_START)
        check(f"{value!r}: word after the end", after.content, "")
        before = Atspi.Text.get_text_before_offset(field, length, T.WORD_START)
        check(f"{value!r}: word before the only one", before.content, "")
    for offset in range(length):
        run = Atspi.Text.get_attribute_run(field, offset, True)
        check(f"{value!r}: attribute run at {offset}", (run.start_offset, run.end_offset), (0, length))


class Announcements:
    """What screen readers hear of the program's notifications, in order:
    ("name", TEXT) when a notification's label says its text changed,
    ("shown", TEXT) when a notification shows, with its label's text."""

    def __init__(self):
        self.events = []
        self.shown = Atspi.EventListener.new(self.on_showing)
        self.shown.register("object:state-changed:showing")
        self.renamed = Atspi.EventListener.new(self.on_name)
        self.renamed.register("object:property-change:accessible-name")

    def on_showing(self, event):
        # The message is the text of the notification's label.
        if event.detail1 and event.source.get_role() == Atspi.Role.NOTIFICATION:
            labels = [event.source.get_child_at_index(i) for i in range(event.source.get_child_count())]
            self.events.append(("shown", " ".join(label.get_name() for label in labels if label is not None)))

    def on_name(self, event):
        # The name as the library holds it now, which is what a screen
        # reader reads.
        parent = event.source.get_parent()
        if parent is not None and parent.get_role() == Atspi.Role.NOTIFICATION:
            self.events.append(("name", event.source.get_name()))

    def take(self):
        events, self.events = self.events, []
        return events

    def wait(self, count):
        """Waits until count events have come; returns those that came."""
        came = []
        wait_for(on_bus(lambda: (came.extend(self.take()), len(came) >= count)[1]), timeout=10)
        return came


def press(node):
    """Runs the control's press action, as a screen reader's 'activate' does."""
    with warnings.catch_warnings():  # the newer name of the call is not in every release yet
        warnings.simplefilter("ignore", DeprecationWarning)
        names = [Atspi.Action.get_action_name(node, i).lower() for i in range(Atspi.Action.get_n_actions(node))]
    for wanted in ("press", "click"):
        if wanted in names:
            return Atspi.Action.do_action(node, names.index(wanted))
    raise AssertionError(f"{node.get_name()!r} offers no press action, only {names}")


def box_other_than(app, main):
    """A window of the program besides the main one: a box that came up."""
    for window in windows(app):
        if window is not None and window.get_name() != main.get_name():
            state = window.get_state_set()
            if state.contains(Atspi.StateType.VISIBLE):
                return window
    return None


def answer_box(app, main, what, expected_text):
    """Checks that a box came up that a screen reader can read out, and
    closes it with its OK button through the bus."""
    box = wait_for(on_bus(lambda: box_other_than(app, main)), timeout=10)
    if box is None:
        fail(f"{what}: no box came up")
        return
    role = box.get_role()
    check(f"{what}: a dialog or alert window ({role.value_nick})", role in (Atspi.Role.DIALOG, Atspi.Role.ALERT), True)
    nodes = list(descendants(box))
    spoken = [n.get_name() for n in nodes if n.get_role() == LABEL]
    check(f"{what}: a label reads {expected_text!r}", expected_text in spoken, True)
    if expected_text not in spoken:
        print(f"  labels in the box: {spoken}")
    ok = [n for n in nodes if n.get_role() == BUTTON and n.get_name() == "OK"]
    check(f"{what}: an OK button", len(ok), 1)
    if ok:
        press(ok[0])
    check(f"{what}: box gone after OK",
          wait_for(on_bus(lambda: box_other_than(app, main) is None), timeout=10), True)


def main():
    with Session():
        run(Program(PROGRAM).process)
    return verdict("a11y atspi")


def run(program):
    found = main_window_of(program)
    if found is None:
        return
    app, main_window = found
    controls = named_controls(main_window)
    # Listening for announcements from before the first command on.
    announcements = Announcements()
    calculate(controls, announcements)
    boxes_read_out(app, main_window, controls)
    clear_and_quit(app, main_window, controls, announcements, program)


def main_window_of(program):
    """The program and its main window on the bus: (app, window), or None."""
    app = wait_for(on_bus(lambda: application(program.pid)), timeout=10)
    if app is None:
        fail("program on the bus")
        return None
    main_window = wait_for(on_bus(lambda: next((w for w in windows(app) if w.get_name() == "Taschenrechner"), None)),
                           timeout=10)
    if main_window is None:
        fail("main window")
        return None
    check("main window's kind", main_window.get_role(), Atspi.Role.FRAME)
    return app, main_window


def named_controls(main_window):
    """Names and kinds, every control once: a name that two controls share
    would leave a screen reader user guessing. Returns them by name."""
    controls = {}
    seen = []
    for node in descendants(main_window):
        if node.get_role() in (LABEL, TEXT, BUTTON):
            seen.append((node.get_name(), node.get_role()))
            controls[node.get_name()] = node
    check("controls, their names and kinds", sorted(seen, key=str), sorted(EXPECTED_CONTROLS, key=str))
    return controls


def calculate(controls, announcements):
    """12,5 typed on the keyboard into the first field, after moving there
    through the bus; 4 put into the second by the bus's text editing; Mal
    pressed through the bus, and the result read and announced."""
    first, second, result = controls["Erster Operand"], controls["Zweiter Operand"], controls["Ergebnis"]
    first.grab_focus()
    wait_for(on_bus(lambda: first.get_state_set().contains(Atspi.StateType.FOCUSED)), timeout=10)
    subprocess.run(["xdotool", "type", "--delay", "30", "12,5"], check=True)
    check("first operand as the bus reads it",
          wait_for(on_bus(lambda: text_of(first) == "12,5" and text_of(first)), timeout=10) or text_of(first),
          "12,5")
    Atspi.EditableText.set_text_contents(second, "4")
    check("second operand as the bus reads it", text_of(second), "4")

    press(controls["Mal"])
    check("result after Mal",
          wait_for(on_bus(lambda: text_of(result) == "50" and "50"), timeout=10) or text_of(result), "50")
    # A screen reader that has read the label keeps its name until told it
    # changed: the new text must be told before the notification shows.
    check("the result announced, its text told first", announcements.wait(2),
          [("name", "Ergebnis 50"), ("shown", "Ergebnis 50")])
    press(controls["Mal"])
    # Again, in the next of the window's notifications: each message has one
    # of its own, so that a reader that is behind still finds it there.
    check("the same result announced again", announcements.wait(2),
          [("name", "Ergebnis 50"), ("shown", "Ergebnis 50")])
    sign = controls["Rechenzeichen"]
    sign.clear_cache()
    check("operator sign named with the sign after Mal", sign.get_name(), "Rechenzeichen Mal")

    check_text_queries(first, "12,5")
    check_text_queries(result, "50")


def boxes_read_out(app, main_window, controls):
    """The boxes a failed calculation brings up must be read out too."""
    first, second = controls["Erster Operand"], controls["Zweiter Operand"]
    Atspi.EditableText.set_text_contents(second, "0")
    press(controls["Durch"])
    answer_box(app, main_window, "division by zero", "Unerlaubte Division durch Null!")
    check("second operand emptied by the division guard", text_of(second), "")

    Atspi.EditableText.set_text_contents(first, "abc")
    Atspi.EditableText.set_text_contents(second, "1")
    press(controls["Plus"])
    answer_box(app, main_window, "no number", "'abc' ist kein gültiger Gleitkommawert.")


def clear_and_quit(app, main_window, controls, announcements, program):
    """Alles löschen announced, the fields read empty, the blank they hold
    still read by the commands; then Rechnungen beenden ends the program."""
    announcements.take()
    press(controls["Alles löschen"])
    check("clearing announced, its text told first", announcements.wait(2),
          [("name", "Alles gelöscht"), ("shown", "Alles gelöscht")])
    sign = controls["Rechenzeichen"]
    sign.clear_cache()
    check("operator sign named without a sign after Alles löschen", sign.get_name(), "Rechenzeichen")
    # Each field holds one blank, which looks empty and reads empty; the
    # commands still read the blank.
    result = controls["Ergebnis"]
    check("result after Alles löschen reads empty",
          wait_for(on_bus(lambda: text_of(result) == "" and "(empty)"), timeout=10) or text_of(result), "(empty)")
    for field in (controls["Erster Operand"], controls["Zweiter Operand"]):
        check(f"{field.get_name()} after Alles löschen reads empty",
              (text_of(field), Atspi.Text.get_character_count(field), Atspi.Text.get_n_selections(field)), ("", 0, 0))
    press(controls["Plus"])
    answer_box(app, main_window, "the blank left by Alles löschen", "' ' ist kein gültiger Gleitkommawert.")

    press(controls["Rechnungen beenden"])
    try:
        check("exit code after Rechnungen beenden", program.wait(10), 0)
    except subprocess.TimeoutExpired:
        fail("the program did not end after Rechnungen beenden")


if __name__ == "__main__":
    sys.exit(main())
