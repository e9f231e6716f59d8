#!/usr/bin/python3
"""How Orca keeps up with the calculator typed at speed.

Each run starts a desktop of its own (Xvfb, openbox, a D-Bus session with
the accessibility bus), Orca in German with its debug log, and the program;
then it types calculations with XTest key events at a fixed pace, each one
"A Tab B Tab Tab Return" (Plus) and Shift+Tab three times back to the
first field, and reports from Orca's log and the program:

  - for each result, whether Orca spoke it and how long after the Return;
  - whether Orca fell into its flood mode (its event queue over 50) and the
    largest queue it reported;
  - how often Qt logged a key event that the accessibility registry left
    unanswered (keyEventError);
  - the processor time the program used;
  - the accessibility events Orca received from the program per
    calculation, by kind.

It reports figures; it is a benchmark, not a test. Run with the system's
Python (python3-xlib, python3-gi):

    PYTHONPATH=tests /usr/bin/python3 bench/screen-reader/orca_at_speed.py build/p_rechner/p_rechner \
        [--ms 40] [--runs 3] [--calculations 20] [--wait 120] [--keep DIR]
"""
import argparse
import collections
import datetime
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK
from Xlib import display as xdisplay
from Xlib.ext import xtest

# The desktop kit's Orca: its debug log written line by line and read as it
# grows, the German session, processor time.
from desktop import orca
from desktop.session import Session, stop

# Orca's debug log: "HH:MM:SS.ffffff - " before what it logs with a time.
STAMP = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - ")
RESULT = re.compile(r"SPEECH OUTPUT: '[^']*\bErgebnis (\d+)\b")
FLOOD = re.compile(r"EVENT MANAGER: (?:FLOOD\?|DELUGE!) Queue size is (\d+)")
# How long to wait for another user's Orca to end.
OTHER_ORCA_WAIT_S = 900
EVENT = re.compile(r"EVENT MANAGER: (\S+) for .* in \[application \| ([^\]]+)\]")


class Keyboard:
    """Key presses through the XTEST extension, as a keyboard makes them."""

    def __init__(self):
        self.x = xdisplay.Display()

    def code(self, name):
        return self.x.keysym_to_keycode(XK.string_to_keysym(name))

    def press(self, names):
        """Presses names together (a modifier first) and lets go."""
        codes = [self.code(name) for name in names]
        for code in codes:
            xtest.fake_input(self.x, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()


def calculation_keys(index):
    """The keys of one calculation and the result Orca should speak. The
    first starts in the first field; the others go back to it from Plus."""
    a, b = 10 + index, 7
    keys = [] if index == 0 else [["Shift_L", "Tab"]] * 3
    keys += [[c] for c in str(a)] + [["Tab"]] + [[c] for c in str(b)]
    keys += [["Tab"], ["Tab"], ["Return"]]
    return keys, a + b


def seconds_of_day(stamp):
    hours, minutes, seconds = stamp.groups()
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


def wall_seconds_of_day(t):
    moment = datetime.datetime.fromtimestamp(t)
    return moment.hour * 3600 + moment.minute * 60 + moment.second + moment.microsecond / 1e6


def one_run(program_path, ms, calculations, wait_s, scratch):
    env = orca.german_environment()
    log = orca.OrcaLog(os.path.join(scratch, "orca-debug.log"))
    prefs = os.path.join(scratch, "orca-prefs")
    os.makedirs(prefs, exist_ok=True)
    program = orca_process = None
    try:
        # Orca refuses to start while another Orca of the same user runs,
        # such as a test's on this machine: it is waited for.
        deadline = time.monotonic() + OTHER_ORCA_WAIT_S
        while True:
            orca_output = open(os.path.join(scratch, "orca-output.txt"), "w")
            log.orca = orca_process = subprocess.Popen(
                ["/usr/bin/python3", "-c", orca.ORCA_WITH_LOG, log.path, orca.ORCA, "--user-prefs", prefs],
                env=env, stdout=orca_output, stderr=subprocess.STDOUT)
            up, why = log.wait_until_up("Bildschirmleser an")
            if up:
                break
            orca_output.close()
            with open(orca_output.name, errors="replace") as printed:
                another = "--replace" in printed.read()
            if not another or time.monotonic() > deadline:
                raise RuntimeError(f"Orca did not come up: {why}")
            time.sleep(5)
        log.quiet()
        program_output = open(os.path.join(scratch, "program-stderr.txt"), "w")
        program = subprocess.Popen([program_path], env=env, stderr=program_output)
        said = log.hear(["Erster Operand Text"], timeout=60)
        if not orca.in_order(said, ["Erster Operand Text"]):
            raise RuntimeError(f"the window was not announced: {said}")
        log.quiet()
        first_line = len(log.lines())
        cpu_before = orca.cpu_seconds(program.pid)
        load_before = os.getloadavg()

        keyboard = Keyboard()
        pressed = {}  # result -> when its Return went down, seconds of the day
        interval = ms / 1000.0
        next_at = time.monotonic()
        for index in range(calculations):
            keys, result = calculation_keys(index)
            for names in keys:
                delay = next_at - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                if names == ["Return"]:
                    pressed[result] = wall_seconds_of_day(time.time())
                keyboard.press(names)
                next_at += interval
        typed_at = time.monotonic()

        # Until every result is spoken, or Orca has said nothing for a while
        # after the typing, or the wait is up.
        spoken = {}
        lines = []
        deadline = typed_at + wait_s
        while time.monotonic() < deadline:
            lines = log.lines()[first_line:]
            spoken = {}
            for line in lines:
                found, stamp = RESULT.search(line), STAMP.match(line)
                if found and stamp and int(found.group(1)) in pressed:
                    spoken.setdefault(int(found.group(1)), seconds_of_day(stamp))
            if len(spoken) == len(pressed):
                break
            time.sleep(0.5)
        caught_up_s = time.monotonic() - typed_at
        cpu_s = orca.cpu_seconds(program.pid) - cpu_before
        load_after = os.getloadavg()
        # Orca in a flood may work through its queue for minutes more; the
        # figures are those at the end of the wait.
        lines = log.lines()[first_line:]
        program.terminate()
        program.wait(10)
        program_output.close()
        with open(program_output.name, errors="replace") as printed:
            key_errors = printed.read().count("keyEventError")

        floods = [int(m.group(1)) for line in lines if (m := FLOOD.search(line))]
        events = collections.Counter(m.group(1) for line in lines
                                     if (m := EVENT.search(line)) and "p_rechner" in m.group(2))
        lags = {result: spoken[result] - pressed[result] for result in spoken}
        return {
            "load": (load_before[0], load_after[0]),
            "spoken": len(spoken), "expected": len(pressed),
            "lags": [lags.get(result) for result in pressed],
            "floods": len(floods), "largest_queue": max(floods, default=0),
            "key_errors": key_errors, "cpu_s": cpu_s, "caught_up_s": caught_up_s,
            "events": events, "calculations": calculations,
        }
    finally:
        for process in (program, orca_process):
            if process is not None:
                stop(process)


def report(number, figures):
    lags = figures["lags"]
    known = [lag for lag in lags if lag is not None]
    shown = " ".join("-" if lag is None else f"{lag:.2f}" for lag in lags)
    print(f"run {number}: load {figures['load'][0]:.2f} -> {figures['load'][1]:.2f}; "
          f"spoken {figures['spoken']}/{figures['expected']}; "
          f"lag max {max(known, default=float('nan')):.2f} s; "
          f"flood {'yes' if figures['floods'] else 'no'} (largest queue {figures['largest_queue']}); "
          f"keyEventError {figures['key_errors']}; program CPU {figures['cpu_s']:.2f} s; "
          f"all spoken or given up after {figures['caught_up_s']:.1f} s", flush=True)
    print(f"  lags (s) per result: {shown}")
    total = sum(figures["events"].values())
    per = figures["calculations"]
    print(f"  events per calculation: {total / per:.1f}")
    for kind, count in sorted(figures["events"].items(), key=lambda item: (-item[1], item[0])):
        print(f"    {count / per:6.2f}  {kind}")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--ms", type=float, default=40, help="milliseconds from one key to the next")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--calculations", type=int, default=20)
    parser.add_argument("--wait", type=float, default=120,
                        help="seconds to wait after the typing for the results still unspoken")
    parser.add_argument("--keep", help="a folder that keeps each run's logs")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    print(f"{args.runs} run(s) of {args.calculations} calculations at {args.ms:g} ms per key; "
          f"Orca {orca.orca_version()}", flush=True)
    good = 0
    for number in range(1, args.runs + 1):
        with tempfile.TemporaryDirectory() as scratch, Session():
            if args.keep:
                scratch = os.path.join(args.keep, f"run-{number}")
                os.makedirs(scratch, exist_ok=True)
            try:
                figures = one_run(os.path.abspath(args.program), args.ms, args.calculations, args.wait, scratch)
            except RuntimeError as error:
                print(f"run {number}: not measured: {error}", flush=True)
                continue
        report(number, figures)
        known = [lag for lag in figures["lags"] if lag is not None]
        if figures["spoken"] == figures["expected"] and max(known, default=0) <= 1.0:
            good += 1
    print(f"every result spoken within 1 s in {good} of {args.runs} runs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
