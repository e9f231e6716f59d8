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
import re
import signal
import subprocess
import sys
import tempfile
import time

from desktop.bus import Atspi, GLib, application
from desktop.session import Session, stop
from desktop.verdict import HANG_GUARD_S, check, failures, verdict, wait_for

PROGRAM = sys.argv[1]
ORCA = "/usr/bin/orca"

# Orca with its debug log written a line at a time. Orca opens the log with
# Python's default buffer, which would hold back what it says for kilobytes;
# every version of Orca writes its utterances and braille lines there.
ORCA_WITH_LOG = """
import builtins, runpy, sys
log_path = sys.argv[1]
buffered_open = builtins.open
def open_line_by_line(file, mode="r", buffering=-1, *args, **kwargs):
    if file == log_path:
        buffering = 1
    return buffered_open(file, mode, buffering, *args, **kwargs)
builtins.open = open_line_by_line
sys.argv = [sys.argv[2], "--debug-file", log_path] + sys.argv[3:]
runpy.run_path(sys.argv[0], run_name="__main__")
"""

# Orca's first start on a fresh machine imports its modules and GTK, reads
# its settings, tries the speech and braille servers and registers with the
# accessibility bus, all on the processor, and on a busy machine that takes
# minutes. Waiting stops when Orca has neither written its log nor used the
# processor for this long: then it is stuck, not slow. (A D-Bus call that
# nobody answers gives up after 25 s.)
STALLED_S = 60

# Orca is idle when it has written nothing and used no more than this much
# processor time for IDLE_S: what it was given to say is said.
IDLE_S = 0.7
IDLE_CPU_S = 0.02

def orca_version():
    """Orca's major version, from Orca itself ("orca 43.1")."""
    out = subprocess.run([ORCA, "--version"], capture_output=True, text=True, check=False).stdout
    found = re.search(r"(\d+)\.\d+", out)
    if not found:
        raise RuntimeError(f"orca --version said {out!r}")
    return int(found.group(1))


def button_word(version):
    """How Orca names a push button in German. Orca 43 (Debian 12) takes
    the role name from AT-SPI, "Druckknopf"; Orca 48 (Debian 13) has its
    own, "Knopf"."""
    return "Druckknopf" if version < 48 else "Knopf"


def cpu_seconds(pid):
    """The processor time the process has used, user and system."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class OrcaLog:
    """What Orca said and showed in braille, from its debug log, line by
    line as it comes."""

    # A line is the time, then the utterance in quotes, perhaps followed by
    # its voice: a name, a dictionary or None.
    SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?:\s*(?:[{\[].*[}\]]|None))?$")
    BRAILLE = re.compile(r"BRAILLE LINE:  '(.*)'$")

    def __init__(self, path):
        self.path = path
        self.seen = 0
        self.orca = None

    def lines(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def utterances_since(self, mark):
        return [m.group(1) for line in self.lines()[mark:] if (m := self.SPEECH.search(line))]

    def braille_since(self, mark):
        return [m.group(1) for line in self.lines()[mark:] if (m := self.BRAILLE.search(line))]

    def hear(self, wanted, timeout=30.0):
        """Waits until Orca has said something containing each of wanted, in
        that order, since the last call; returns all it said meanwhile. The
        timeout only ends a wait for what will not come."""
        said = wait_for(lambda: (s := self.utterances_since(self.seen)) and in_order(s, wanted) and s,
                        timeout=timeout) or self.utterances_since(self.seen)
        self.seen = len(self.lines())
        return said

    def wait_until_up(self, wanted):
        """Waits, as long as Orca keeps working, until it says wanted.
        Returns (whether it did, why not)."""
        count, cpu = -1, -1.0
        busy_since = time.monotonic()
        while True:
            lines = self.lines()
            if in_order(self.utterances_since(self.seen), [wanted]):
                self.seen = len(lines)
                return True, ""
            if self.orca.poll() is not None:
                return False, f"Orca ended with {self.orca.returncode}"
            now_cpu = cpu_seconds(self.orca.pid) or 0.0
            if len(lines) != count or now_cpu - cpu > IDLE_CPU_S:
                count, cpu, busy_since = len(lines), now_cpu, time.monotonic()
            elif time.monotonic() - busy_since > STALLED_S:
                return False, f"Orca stalled for {STALLED_S} s"
            time.sleep(0.1)

    def quiet(self):
        """Waits until Orca is idle: it has written nothing and used next to
        no processor time for a while. Returns what it said meanwhile."""
        start = self.seen
        count = len(self.lines())
        cpu = cpu_seconds(self.orca.pid) or 0.0
        still_since = time.monotonic()
        while time.monotonic() - still_since < IDLE_S:
            time.sleep(0.1)
            now, now_cpu = len(self.lines()), cpu_seconds(self.orca.pid) or 0.0
            if now != count or now_cpu - cpu > IDLE_CPU_S:
                count, cpu, still_since = now, now_cpu, time.monotonic()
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
    with tempfile.TemporaryDirectory() as scratch, Session():
        if keep:
            os.makedirs(keep, exist_ok=True)
            scratch = keep
        env = german_environment()
        button = button_word(orca_version())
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
            run(log, program, button)
        finally:
            for process in (program, orca):
                if process is not None:
                    stop(process)
            if failures:
                print("--- what Orca said and showed ---")
                print("\n".join(line for line in log.lines() if log.SPEECH.search(line) or log.BRAILLE.search(line)))

    return verdict("a11y orca")


def run(log, program, button):
    tab_round(log, button)
    if not word_by_word(log, program):
        return
    result_on_mal(log, button)
    boxes(log, program, button)
    cleared(log, program, button)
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


def tab_round(log, button):
    """The window comes up with the focus in the first field; then every
    focus stop, by its German name and kind, in tab order and round to the
    first again; the fields read their whole values."""
    expect(log, "start", lambda: None, ["Taschenrechner Rahmen", "Erster Operand Text"], timeout=60)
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
    expect(log, "Enter on Durch", lambda: key("Return"), ["Unerlaubte Division durch Null!"])
    log.quiet()
    close_box(log, program, "Zweiter Operand")


def cleared(log, program, button):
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
    check("the cleared first field reads as empty", said[-1:] == ["Erster Operand Text."], detail=f"- it said {said}")
    tab_through(log, "Tab", "Tab", ["Zweiter Operand Text", "Ergebnis Text", f"Plus {button}"])
    log.quiet()
    expect(log, "Enter on Plus", lambda: key("Return"), ["' ' ist kein gültiger Gleitkommawert."])
    log.quiet()
    close_box(log, program, "Plus")


if __name__ == "__main__":
    sys.exit(main())
