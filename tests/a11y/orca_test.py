#!/usr/bin/python3
"""The calculator as a blind user works it: Orca, the desktop's screen
reader, in German, runs against the real program, which is driven by the
keyboard alone; the test checks what Orca says. No speech engine is needed:
Orca writes every utterance and braille line to its debug log, and this test
reads that log as it grows.

Runs on a desktop of its own (the desktop kit), with a screen reader
announced before Orca comes up:
    orca_test.py P_RECHNER
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from desktop.bus import Atspi, GLib, application
from desktop.orca import (ORCA, ORCA_WITH_LOG, OrcaLog, button_word, empty_field_stop, german_environment, in_order,
                          orca_version, speaks_window_role)
from desktop.session import Session, stop
from desktop.verdict import HANG_GUARD_S, check, failures, verdict, wait_for

PROGRAM = sys.argv[1]
def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True)


def ctrl(key_name):
    """Ctrl held down over a key, as a person's fingers do (a press and
    release quicker than Orca reads the caret would look like no Ctrl)."""
    subprocess.run(["xdotool", "keydown", "Control_L"], check=True)
    time.sleep(0.1)
    key(key_name)
    time.sleep(0.3)
    subprocess.run(["xdotool", "keyup", "Control_L"], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "120", text], check=True)


def expect(log, what, action, wanted, timeout=30.0):
    """Runs action, then checks that Orca says each of wanted, in order."""
    action()
    said = log.hear(wanted, timeout)
    check(f"{what}: Orca says {wanted}", in_order(said, wanted), detail=f"- it said {said}")
    return said


def focused_in(node):
    """The object with the keyboard focus under node, asked of the program
    itself (an answer from a frozen program never comes)."""
    node.clear_cache()
    if node.get_state_set().contains(Atspi.StateType.FOCUSED):
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = child is not None and focused_in(child)
        if found:
            return found
    return None


def answers_at_once(program_pid):
    """Whether the program answers the accessibility bus within a second."""
    Atspi.set_timeout(1000, 1000)
    try:
        app = application(program_pid)
        return app is not None and focused_in(app) is not None
    except GLib.Error as error:
        print(f"  the program did not answer: {error.message}")
        return False
    finally:
        # Back to the session's guard against a hang.
        Atspi.set_timeout(HANG_GUARD_S * 1000, HANG_GUARD_S * 1000)


def box_read_once(log, what, message):
    """Enter brings up a box: Orca reads its message, and once only (a
    message both in a label and in the box's description can be read
    twice)."""
    said = expect(log, what, lambda: key("Return"), [message])
    said += log.quiet()
    check(f"{what}: the message is said once", sum(message in utterance for utterance in said) == 1,
          detail=f"- it said {said}")


def close_box(log, program, focus_after):
    """Closes a box with Enter and checks where the focus went back to. Not
    by what Orca says: when the window comes back, Orca 43 sometimes takes
    the field whose text the command changed as its focus before the focus
    event arrives, and then says nothing about the focus."""
    key("Return")
    log.quiet()
    def focused_name():
        app = application(program.pid)
        focused = app and focused_in(app)
        return focused.get_name() if focused else None
    name = wait_for(lambda: focused_name() == focus_after and focus_after, timeout=5, interval=0.1) or focused_name()
    check(f"Enter closes the box, the focus is on {focus_after}", name == focus_after, detail=f"- it is on {name}")


def main():
    if not os.path.exists("/usr/bin/orca"):
        print("FAIL: Orca is not installed (tools/install-deps.sh gui installs it)")
        return 1
    # RECHNER_ORCA_LOGS names a folder that keeps Orca's logs afterwards.
    keep = os.environ.get("RECHNER_ORCA_LOGS")
    # A test stopped from outside (a timeout) still ends what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    with tempfile.TemporaryDirectory() as scratch, Session():
        if keep:
            os.makedirs(keep, exist_ok=True)
            scratch = keep
        env = german_environment()
        version = orca_version()
        print(f"info: Orca {version}", flush=True)
        log = OrcaLog(os.path.join(scratch, "orca-debug.log"))
        prefs = os.path.join(scratch, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        # What Orca prints itself, such as that another Orca of this user runs.
        orca_output = open(os.path.join(scratch, "orca-output.txt"), "w")
        log.orca = orca = subprocess.Popen(
            ["/usr/bin/python3", "-c", ORCA_WITH_LOG, log.path, ORCA, "--user-prefs", prefs],
            env=env, stdout=orca_output, stderr=subprocess.STDOUT)
        program = None
        try:
            started = time.monotonic()
            up, why = log.wait_until_up("Bildschirmleser an")
            if not up:
                with open(orca_output.name, errors="replace") as printed:
                    check("Orca starts", False, detail=f"- {why}; it said {log.utterances_since(0)}, printed {printed.read()!r}")
                return 1
            print(f"info: Orca was up after {time.monotonic() - started:.1f} s", flush=True)
            log.quiet()
            program = subprocess.Popen([PROGRAM], env=env)
            run(log, program, version)
        finally:
            for process in (program, orca):
                if process is not None:
                    stop(process)
            if failures:
                print("--- what Orca said and showed ---")
                print("\n".join(line for line in log.lines() if log.SPEECH.search(line) or log.BRAILLE.search(line)))

    return verdict("a11y orca")


def run(log, program, version):
    button = button_word(version)
    tab_round(log, button, version)
    selecting_after_typing(log)
    if not word_by_word(log, program):
        return
    result_on_mal(log, button)
    boxes(log, program, button)
    cleared(log, program, button, version)
    for stop_name in [f"Minus {button}", f"Mal {button}", f"Durch {button}", f"Alles löschen {button}",
                      f"Rechnungen beenden {button}"]:
        expect(log, f"Tab to {stop_name}", lambda: key("Tab"), [stop_name])
    log.quiet()
    key("Return")
    try:
        check("the program ends after Rechnungen beenden", program.wait(10) == 0)
    except subprocess.TimeoutExpired:
        check("the program ends after Rechnungen beenden", False)


def tab_through(log, what, keys, stops):
    """Presses keys once for each focus stop and checks that Orca names it;
    returns what Orca said at the last one."""
    said = []
    for stop_name in stops:
        said = expect(log, f"{what} to {stop_name}", lambda: key(keys), [stop_name])
    return said


def tab_round(log, button, version):
    """The window comes up with the focus in the first field; then every
    focus stop, by its German name and kind, in tab order and round to the
    first again; the fields read their whole values."""
    mark = log.seen
    window = "Taschenrechner Rahmen" if speaks_window_role(version) else "Taschenrechner"
    expect(log, "start", lambda: None, [window, "Erster Operand Text"], timeout=60)
    check("the window shown in braille by name and role",
          any("Taschenrechner Rahmen" in line for line in log.braille_since(mark)),
          detail=f"- braille showed {log.braille_since(mark)}")
    type_text("12,5")
    log.quiet()
    expect(log, "Tab to the second operand", lambda: key("Tab"), ["Zweiter Operand Text"])
    type_text("4")
    log.quiet()
    said = tab_through(log, "Tab", "Tab", ["Ergebnis Text", f"Plus {button}", f"Minus {button}", f"Mal {button}",
                                           f"Durch {button}", f"Alles löschen {button}",
                                           f"Rechnungen beenden {button}", "Erster Operand Text"])
    said += log.quiet()
    check("the first field reads its whole value", in_order(said, ["Erster Operand Text", "12,5 ausgewählt"]),
          detail=f"- it said {said}")


def selecting_after_typing(log):
    """Typing over the selected value, then selecting what was typed: Orca
    must read the new selection, not take it for what is left of the old
    one. The field gets its value back."""
    type_text("7")
    log.quiet()
    said = expect(log, "Shift+Home after typing over the selection", lambda: key("shift+Home"), ["7", "ausgewählt"])
    check("nothing read as no longer selected", not any("nicht" in utterance for utterance in said),
          detail=f"- it said {said}")
    type_text("12,5")
    log.quiet()


def word_by_word(log, program):
    """Word by word in a field with text. The word at the end of the text is
    what Orca asks for after Ctrl+Right; the program must answer it. The
    line edit's own word steps stop at the comma, and Orca reads the piece
    crossed; the last step ends at the end of the text. Returns whether the
    program still answers."""
    key("Home")
    log.quiet()
    for piece in ["12", ",", "5"]:
        expect(log, f"Ctrl+Right over {piece!r}", lambda: ctrl("Right"), [piece])
    responsive = answers_at_once(program.pid)
    check("the program still answers at once after word navigation", responsive)
    return responsive


def result_on_mal(log, button):
    """To the Mal button (Shift+Tab from the first field wraps to the last
    button) and press it: the focus stays, the result is spoken and shown
    in braille; flat review reads the lines; back to the result field."""
    tab_through(log, "Shift+Tab", "shift+Tab", [f"Rechnungen beenden {button}", f"Alles löschen {button}",
                                                f"Durch {button}", f"Mal {button}"])
    log.quiet()
    mark = log.seen
    said = expect(log, "Enter on Mal", lambda: key("Return"), ["Benachrichtigung", "Ergebnis 50"])
    said += log.quiet()
    check("the result shown in braille", "Ergebnis 50" in log.braille_since(mark),
          detail=f"- braille showed {log.braille_since(mark)}")
    check("the focus stays on Mal: nothing else is announced",
          not any(utterance.endswith(" Text.") for utterance in said), detail=f"- it said {said}")

    # Flat review: the line of buttons, then the line above it, where the
    # operator label names its sign.
    expect(log, "review the current line", lambda: key("KP_Up"), ["Plus Minus Mal Durch"])
    expect(log, "review the line above", lambda: key("KP_Home"),
           ["12,5 Rechenzeichen Mal 4 ist gleich 50"])

    # Back to the result field: its whole value.
    said = tab_through(log, "Shift+Tab", "shift+Tab", [f"Minus {button}", f"Plus {button}", "Ergebnis Text"])
    said += log.quiet()
    check("the result field reads its whole value", in_order(said, ["Ergebnis Text", "50 ausgewählt"]),
          detail=f"- it said {said}")


def boxes(log, program, button):
    """Division by zero: its box is read out, and Enter closes it."""
    expect(log, "Shift+Tab to the second operand", lambda: key("shift+Tab"), ["Zweiter Operand Text"])
    type_text("0")
    log.quiet()
    tab_through(log, "Tab", "Tab", ["Ergebnis Text", f"Plus {button}", f"Minus {button}", f"Mal {button}",
                                    f"Durch {button}"])
    log.quiet()
    box_read_once(log, "Enter on Durch", "Unerlaubte Division durch Null!")
    close_box(log, program, "Zweiter Operand")


def cleared(log, program, button, version):
    """Clear the window: Orca hears it, and the fields sound empty; the
    commands still read the blank each field holds, and Plus's box on it is
    read out."""
    tab_through(log, "Tab", "Tab", ["Ergebnis Text", f"Plus {button}", f"Minus {button}", f"Mal {button}",
                                    f"Durch {button}", f"Alles löschen {button}"])
    log.quiet()
    said = expect(log, "Enter on Alles löschen", lambda: key("Return"), ["Benachrichtigung", "Alles gelöscht"])
    said += log.quiet()
    check("the focus stays on Alles löschen", not any(utterance.endswith(" Text.") for utterance in said),
          detail=f"- it said {said}")
    # The fields hold a blank each, which looks empty and so reads empty.
    said = tab_through(log, "Tab", "Tab", [f"Rechnungen beenden {button}", "Erster Operand Text"])
    said += log.quiet()
    empty = "Erster Operand Text" + empty_field_stop(version)
    check("the cleared first field reads as empty", said[-1:] == [empty], detail=f"- it said {said}")
    tab_through(log, "Tab", "Tab", ["Zweiter Operand Text", "Ergebnis Text", f"Plus {button}"])
    log.quiet()
    box_read_once(log, "Enter on Plus", "' ' ist kein gültiger Gleitkommawert.")
    close_box(log, program, "Plus")


if __name__ == "__main__":
    sys.exit(main())
