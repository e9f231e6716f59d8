"""Orca, the desktop's screen reader, on a desktop of the kit: started
with its debug log written a line at a time, and what it says read from
that log as it grows (every version of Orca writes its utterances and
braille lines there; no speech engine is needed)."""
import os
import re
import subprocess
import time

from .verdict import wait_for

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


def speaks_window_role(version):
    """Whether Orca says a window's role when the window comes up, as
    Orca 43 (Debian 12) and 48 (Debian 13) do, "Taschenrechner Rahmen";
    Orca 51 (Debian testing) says its name alone and shows the role in
    braille only. (Orca 49 and 50 are untried.)"""
    return version < 51


def empty_field_stop(version):
    """What Orca 43 and 48 put after an empty text field's name and role, a
    full stop: "Erster Operand Text."; Orca 51 ends with the role."""
    return "." if version < 51 else ""


def cpu_seconds(pid):
    """The processor time the process has used, user and system."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class OrcaLog:
    """What Orca said and showed in braille, from its debug log, entry by
    entry as it comes."""

    # An entry is the time, then the utterance in quotes, perhaps followed by
    # its voice: a name, a dictionary or None.
    SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?:\s*(?:[{\[].*[}\]]|None))?$")
    BRAILLE = re.compile(r"BRAILLE LINE:  '(.*)'$")

    def __init__(self, path):
        self.path = path
        self.seen = 0
        self.orca = None

    def lines(self):
        """The log's entries, one string each. An entry starts at the left
        margin and goes on over the indented lines after it: Orca 51 prints
        a long voice dictionary over several lines, so that an utterance in
        the default voice ends lines further down than it starts."""
        try:
            with open(self.path, encoding="utf-8", errors="replace") as log:
                text = log.read()
        except FileNotFoundError:
            return []
        entries = []
        for line in text.splitlines():
            if entries and line[:1].isspace():
                entries[-1] += " " + line.strip()
            else:
                entries.append(line)
        return entries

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


def german_environment():
    """The environment of a German desktop session, for the program and the
    screen reader."""
    env = dict(os.environ, LANG="de_DE.UTF-8", LANGUAGE="de")
    for name in ("LC_ALL", "LC_MESSAGES", "LC_NUMERIC"):
        env.pop(name, None)
    return env
