#!/usr/bin/python3
"""The calculator as a blind user works it: Orca, the desktop's screen
reader, in German, runs against the real program, which is driven by the
keyboard alone; the test checks what Orca says. No speech engine is needed:
Orca logs every utterance and braille line, and this test reads that log.

Runs on a desktop of its own (tests/e2e/desktop.py), with a screen reader
announced before Orca comes up:
    orca_test.py P_RECHNER
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import desktop as d  # noqa: E402
from desktop import Atspi, GLib  # noqa: E402
import harness  # noqa: E402

PROGRAM = sys.argv[1]

# Orca's own regression-test loggers, "speech" and "braille", written to a
# file a line at a time (its debug file is buffered).
ORCA_WITH_LOG = """
import logging, runpy, sys
handler = logging.FileHandler(sys.argv[1])
handler.setFormatter(logging.Formatter("%(name)s: %(message)s"))
for name in ("speech", "braille"):
    logging.getLogger(name).addHandler(handler)
sys.argv = ["orca"] + sys.argv[2:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""

failures = []


def check(what, ok, detail=""):
    if ok:
        print(f"ok: {what}")
    else:
        failures.append(what)
        print(f"FAIL: {what} {detail}")


class OrcaLog:
    """What Orca said and showed in braille, line by line, as it comes."""

    # A line is the utterance in quotes, perhaps followed by its voice.
    SPEECH = re.compile(r"^speech: SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?: [{\[].*[}\]])?$")
    BRAILLE = re.compile(r"^braille: BRAILLE LINE:  '(.*)'$")

    def __init__(self, path):
        self.path = path
        self.seen = 0

    def lines(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def utterances_since(self, mark):
        return [m.group(1) for line in self.lines()[mark:] if (m := self.SPEECH.match(line))]

    def braille_since(self, mark):
        return [m.group(1) for line in self.lines()[mark:] if (m := self.BRAILLE.match(line))]

    def wait_for(self, wanted, timeout=10.0):
        """Waits until Orca has said something containing each of wanted, in
        that order, since the last call; returns all it said meanwhile."""
        deadline = time.monotonic() + timeout
        while True:
            said = self.utterances_since(self.seen)
            if in_order(said, wanted):
                self.seen = len(self.lines())
                return said
            if time.monotonic() > deadline:
                self.seen = len(self.lines())
                return said
            time.sleep(0.05)

    def quiet(self, seconds=0.7):
        """Waits until Orca has said nothing new for a while; returns what it
        said meanwhile."""
        start = self.seen
        count = len(self.lines())
        still_since = time.monotonic()
        while time.monotonic() - still_since < seconds:
            time.sleep(0.1)
            now = len(self.lines())
            if now != count:
                count, still_since = now, time.monotonic()
        self.seen = count
        return self.utterances_since(start)


def in_order(said, wanted):
    position = 0
    for piece in wanted:
        while position < len(said) and piece not in said[position]:
            position += 1
        if position == len(said):
            return False
        position += 1
    return True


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


def expect(log, what, action, wanted, timeout=10.0):
    """Runs action, then checks that Orca says each of wanted, in order."""
    action()
    said = log.wait_for(wanted, timeout)
    check(f"{what}: Orca says {wanted}", in_order(said, wanted), f"- it said {said}")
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
        app = d.application(program_pid)
        return app is not None and focused_in(app) is not None
    except GLib.Error as error:
        print(f"  the program did not answer: {error.message}")
        return False
    finally:
        # Back to the session's guard against a hang.
        Atspi.set_timeout(d.HANG_GUARD_S * 1000, d.HANG_GUARD_S * 1000)


def close_box(log, program, focus_after):
    """Closes a box with Enter and checks where the focus went back to. Not
    by what Orca says: when the window comes back, Orca 43 sometimes takes
    the field whose text the command changed as its focus before the focus
    event arrives, and then says nothing about the focus."""
    key("Return")
    log.quiet()
    deadline = time.monotonic() + 5
    focused = None
    while time.monotonic() < deadline:
        app = d.application(program.pid)
        focused = app and focused_in(app)
        if focused and focused.get_name() == focus_after:
            break
        time.sleep(0.1)
    name = focused.get_name() if focused else None
    check(f"Enter closes the box, the focus is on {focus_after}", name == focus_after, f"- it is on {name}")


def german_environment():
    """The environment of a German desktop session, for the program and the
    screen reader."""
    env = dict(os.environ, LANG="de_DE.UTF-8", LANGUAGE="de")
    for name in ("LC_ALL", "LC_MESSAGES", "LC_NUMERIC"):
        env.pop(name, None)
    return env


def main():
    if not os.path.exists("/usr/bin/orca"):
        print("FAIL: Orca is not installed (tools/install-deps.sh gui installs it)")
        return 1
    # RECHNER_ORCA_LOGS names a folder that keeps Orca's logs afterwards.
    keep = os.environ.get("RECHNER_ORCA_LOGS")
    # A test stopped from outside (a timeout) still ends what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    with tempfile.TemporaryDirectory() as scratch, d.Session():
        if keep:
            os.makedirs(keep, exist_ok=True)
            scratch = keep
        env = german_environment()
        log = OrcaLog(os.path.join(scratch, "orca-output.log"))
        prefs = os.path.join(scratch, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        orca = subprocess.Popen(
            ["/usr/bin/python3", "-c", ORCA_WITH_LOG, log.path, "--user-prefs", prefs,
             "--debug-file", os.path.join(scratch, "orca-debug.log")],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        program = None
        try:
            said = log.wait_for(["Bildschirmleser an"], timeout=30)
            if not in_order(said, ["Bildschirmleser an"]):
                check("Orca starts", False, f"- it said {said}")
                return 1
            program = subprocess.Popen([PROGRAM], env=env)
            run(log, program)
        finally:
            for process in (program, orca):
                if process is not None:
                    harness.stop(process)
            if failures:
                print("--- what Orca said and showed ---")
                print("\n".join(log.lines()))

    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("PASS")
    return 0


def run(log, program):
    # The window comes up with the focus in the first field.
    expect(log, "start", lambda: None, ["Taschenrechner Rahmen", "Erster Operand Text"], timeout=20)

    # Every focus stop, by its German name and kind, in tab order and round
    # to the first again; the fields read their whole values.
    type_text("12,5")
    log.quiet()
    expect(log, "Tab to the second operand", lambda: key("Tab"), ["Zweiter Operand Text"])
    type_text("4")
    log.quiet()
    stops = ["Ergebnis Text", "Plus Druckknopf", "Minus Druckknopf", "Mal Druckknopf",
             "Durch Druckknopf", "Alles löschen Druckknopf", "Rechnungen beenden Druckknopf",
             "Erster Operand Text"]
    for stop in stops:
        said = expect(log, f"Tab to {stop}", lambda: key("Tab"), [stop])
    said += log.quiet()
    check("the first field reads its whole value", in_order(said, ["Erster Operand Text", "12,5 ausgewählt"]),
          f"- it said {said}")

    # Word by word in a field with text. The word at the end of the text is
    # what Orca asks for after Ctrl+Right; the program must answer it.
    # The line edit's own word steps stop at the comma, and Orca reads the
    # piece crossed; the last step ends at the end of the text.
    key("Home")
    log.quiet()
    for piece in ["12", ",", "5"]:
        expect(log, f"Ctrl+Right over {piece!r}", lambda: ctrl("Right"), [piece])
    responsive = answers_at_once(program.pid)
    check("the program still answers at once after word navigation", responsive)
    if not responsive:
        return

    # To the Mal button (Shift+Tab from the first field wraps to the last
    # button) and press it: the focus stays, the result is spoken.
    for stop in ["Rechnungen beenden Druckknopf", "Alles löschen Druckknopf", "Durch Druckknopf",
                 "Mal Druckknopf"]:
        expect(log, f"Shift+Tab to {stop}", lambda: key("shift+Tab"), [stop])
    log.quiet()
    mark = log.seen
    said = expect(log, "Enter on Mal", lambda: key("Return"), ["Benachrichtigung", "Ergebnis 50"])
    said += log.quiet()
    check("the result shown in braille", "Ergebnis 50" in log.braille_since(mark),
          f"- braille showed {log.braille_since(mark)}")
    check("the focus stays on Mal: nothing else is announced",
          not any(utterance.endswith(" Text.") for utterance in said), f"- it said {said}")

    # Flat review: the line of buttons, then the line above it, where the
    # operator label names its sign.
    expect(log, "review the current line", lambda: key("KP_Up"), ["Plus Minus Mal Durch"])
    expect(log, "review the line above", lambda: key("KP_Home"),
           ["12,5 Rechenzeichen Mal 4 ist gleich 50"])

    # Back to the result field: its whole value.
    for stop in ["Minus Druckknopf", "Plus Druckknopf", "Ergebnis Text"]:
        said = expect(log, f"Shift+Tab to {stop}", lambda: key("shift+Tab"), [stop])
    said += log.quiet()
    check("the result field reads its whole value", in_order(said, ["Ergebnis Text", "50 ausgewählt"]),
          f"- it said {said}")

    # The boxes: division by zero, then a first operand that is no number.
    expect(log, "Shift+Tab to the second operand", lambda: key("shift+Tab"), ["Zweiter Operand Text"])
    type_text("0")
    log.quiet()
    for stop in ["Ergebnis Text", "Plus Druckknopf", "Minus Druckknopf", "Mal Druckknopf", "Durch Druckknopf"]:
        expect(log, f"Tab to {stop}", lambda: key("Tab"), [stop])
    log.quiet()
    expect(log, "Enter on Durch", lambda: key("Return"), ["Unerlaubte Division durch Null!"])
    log.quiet()
    close_box(log, program, "Zweiter Operand")

    # Clear the window: Orca hears it, and the fields sound empty.
    for stop in ["Ergebnis Text", "Plus Druckknopf", "Minus Druckknopf", "Mal Druckknopf",
                 "Durch Druckknopf", "Alles löschen Druckknopf"]:
        expect(log, f"Tab to {stop}", lambda: key("Tab"), [stop])
    log.quiet()
    said = expect(log, "Enter on Alles löschen", lambda: key("Return"), ["Benachrichtigung", "Alles gelöscht"])
    said += log.quiet()
    check("the focus stays on Alles löschen", not any(utterance.endswith(" Text.") for utterance in said),
          f"- it said {said}")
    # The fields hold a blank each, which looks empty and so reads empty.
    for stop in ["Rechnungen beenden Druckknopf", "Erster Operand Text"]:
        said = expect(log, f"Tab to {stop}", lambda: key("Tab"), [stop])
    said += log.quiet()
    check("the cleared first field reads as empty", said[-1:] == ["Erster Operand Text."], f"- it said {said}")
    # The commands still read the blank: Plus fails on it, and its box is
    # read out.
    for stop in ["Zweiter Operand Text", "Ergebnis Text", "Plus Druckknopf"]:
        expect(log, f"Tab to {stop}", lambda: key("Tab"), [stop])
    log.quiet()
    expect(log, "Enter on Plus", lambda: key("Return"), ["' ' ist kein gültiger Gleitkommawert."])
    log.quiet()
    close_box(log, program, "Plus")

    for stop in ["Minus Druckknopf", "Mal Druckknopf", "Durch Druckknopf", "Alles löschen Druckknopf",
                 "Rechnungen beenden Druckknopf"]:
        expect(log, f"Tab to {stop}", lambda: key("Tab"), [stop])
    log.quiet()
    key("Return")
    try:
        check("the program ends after Rechnungen beenden", program.wait(10) == 0)
    except subprocess.TimeoutExpired:
        check("the program ends after Rechnungen beenden", False)


if __name__ == "__main__":
    sys.exit(main())
