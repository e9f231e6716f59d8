#!/usr/bin/python3
"""Soak test: the real p_rechner on a desktop of its own (the desktop kit)
takes random clicks, key presses and pasted operands, hostile and ordinary,
for the given time; every box that comes up is dismissed. Then the program
must still run, its resident memory must not have grown more than
RSS_BOUND_KIB over its value after the warm-up, and 12,5 * 4 must still give
50. Prints the seed, the events sent and the memory figures.

    PYTHONPATH=tests tests/e2e/soak.py [SECONDS [PROGRAM [SEED]]]

(default 600 s, build/p_rechner/p_rechner)
"""
import os
import random
import sys
import time

from desktop import inputs
from desktop.program import CLEAR, DIVIDE, FIELDS, MINUS, PLUS, QUIT, RESULT, TIMES, Program
from desktop.session import Session
from desktop.verdict import HANG_GUARD_S, check, fail, verdict

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Memory may grow by this much over its value after the warm-up. The
# warm-up leaves behind what stays for good once the largest operand has
# been through the program. Above all each edit field's undo history: Qt
# records an edit character by character and keeps the history's buffer at
# its largest size when the history is cleared. The largest edit is a
# megabyte pasted over a megabyte (one removed, one inserted), which leaves
# some 64 MiB in the field for good, so the warm-up does that once in every
# field; it also quotes and copies the largest operand. What changes afterwards
# in the quiet state measured below is allocator slack, a few hundred KiB
# in practice. A leak of the pasted text on each paste of it (1 MiB, twice
# that as UTF-16) passes 8 MiB within a few pastes, while small leaks per
# click are LeakSanitizer's to find (cmake --workflow --preset gui-asan).
RSS_BOUND_KIB = 8 * 1024

BIG_BYTES = 1048576
OPERATORS = (PLUS, MINUS, TIMES, DIVIDE)
SAFE_KEYS = ("Tab shift+Tab Left Right Up Down Home End BackSpace Delete Escape "
             "0 1 2 3 4 5 6 7 8 9 comma period minus plus e E shift+Home ctrl+a").split()

# Ordinary texts, numbers and not; then hostile ones.
ORDINARY_AND_HOSTILE = [
    b"12,5", b"4", b"0", b"-0", b"0,0E7", b"7", b"-3,25", b" 5 ",
    b"1E308", b"1E-400", b"1,7976931348623157E308", b"99999999999999999999",
    b"0,1", b"abc", b" ", b"1.5", b"1E4999", b"1E5000", b",",
    b"%s%n%x%p%d%%%1$s", b"%n%n%n%n%n%n%n%n",
    b"1\x802\xc3(\xc0\xaf\xed\xa0\x80\xff",
    b"1\t2\r\n3\x01\x1b[31m\x7f\b4", b"\x1b]0;x\x07\x0b\x0c",
    "\u202e12\u200f,5\u202c".encode(),
    b'<b>x</b><img src="y">&amp;<br><a href="z">1</a>',
    b"<!DOCTYPE html><html><body><h1>1</h1>",
]
TYPED = 19  # the first texts, short enough to be typed key by key


class Soak:
    def __init__(self, program, seed):
        self.rng = random.Random(seed)
        self.program = program
        self.events = self.actions = self.boxes = 0
        self.slowest_ms, self.slowest_what = 0, ""
        self.samples, self.parts = [], []
        self.last_big_s = 0
        rng = random.Random(seed)
        # Long texts: 4934 digits (one too many for any number), 64 KiB of
        # digits and of random bytes.
        self.long = [b"9" * 4934, b"5" * 65536, rng.randbytes(65536)]
        # The largest operands, pasted in the warm-up and then now and again.
        self.big_digits = b"7" * BIG_BYTES
        self.big_random = random.Random(seed + 1).randbytes(BIG_BYTES)

    def alive(self):
        if not self.p.alive():
            fail(f"p_rechner ended during the soak (exit code {self.p.process.returncode}) "
                 f"after {self.actions} actions")
            sys.exit(1)

    def wait_idle(self, what):
        """Waits until the program has used no processor time for 60 ms: it
        has handled what was sent. Fails on a hang."""
        t0 = time.monotonic()
        if not self.p.comes_to_rest(60):
            self.alive()
            fail(f"p_rechner busy for {HANG_GUARD_S} s after: {what}")
            sys.exit(1)
        self.alive()
        took = int((time.monotonic() - t0) * 1000)
        if took > self.slowest_ms:
            self.slowest_ms, self.slowest_what = took, what

    def keys(self, *keys):
        inputs.key(*keys)
        self.events += len(keys)

    def click(self, name, button=1):
        self.p.click(name, button)
        self.events += 1

    def any_field(self):
        return self.rng.choice(FIELDS)

    def dismiss_boxes(self):
        """Dismisses every box that is up: the error box and the division
        message both carry the application's name."""
        for _ in range(6):
            box = self.p.box()
            if box is None:
                return
            self.boxes += 1
            key = self.rng.choice(("Return", "Escape", "space"))
            self.p.activate(box)
            self.keys(key)
            self.wait_idle(f"dismissing a box with {key}")
            self.p.gone(box)
        fail("a box would not go away")
        sys.exit(1)

    def paste(self, data, field=None):
        inputs.offer(data)
        self.click(field or self.any_field())
        self.keys("ctrl+a", "ctrl+v")
        self.wait_idle(f"pasting {len(data)} bytes")

    def one_action(self):
        rng = self.rng
        roll = rng.randrange(100)
        self.actions += 1
        if roll < 30:
            self.click(rng.choice(OPERATORS))
            # The clicked button has the focus, or a box has: Enter or Space
            # then runs the command again or closes the box. Never
            # "Rechnungen beenden".
            if rng.randrange(4) == 0:
                self.keys(rng.choice(("Return", "space")))
            self.wait_idle("an operator button")
        elif roll < 35:
            self.click(CLEAR)
        elif roll < 50:
            if rng.randrange(10) == 0:
                self.paste(rng.choice(self.long))
            else:
                self.paste(rng.choice(ORDINARY_AND_HOSTILE))
        elif roll < 65:
            self.click(self.any_field())
            self.keys("ctrl+a")
            text = ORDINARY_AND_HOSTILE[rng.randrange(TYPED)].replace(b"\n", b"")
            if text:
                inputs.type_text(text, delay_ms=5)
                self.events += len(text)
        elif roll < 90:
            self.keys(*(rng.choice(SAFE_KEYS) for _ in range(1 + rng.randrange(8))))
        elif roll < 95:
            self.click(self.any_field())
        elif roll < 97:
            # The edit field's context menu, closed again.
            self.click(self.any_field())
            inputs.xdotool("click", "3")  # where the pointer is: on the field
            self.events += 1
            self.keys("Escape")
        else:
            self.click(self.any_field())
            self.keys(rng.choice(("ctrl+z", "ctrl+shift+z", "ctrl+x", "ctrl+c")))
        self.alive()
        # Only a command brings up a box: an operator button, or Enter or
        # Space right after one.
        if roll < 30:
            self.dismiss_boxes()

    def measure_quiet(self):
        """The quiet state in which memory is compared: no box or menu up,
        the fields cleared, the clipboard owned by another program. Returns
        VmRSS and adds it to the samples, with its split into anonymous
        memory (the heap) and mapped files (fonts, libraries) to the parts."""
        self.dismiss_boxes()
        self.keys("Escape")
        self.click(CLEAR)
        inputs.offer(b"ruhig")
        self.wait_idle("clearing")
        # Half a second without work: what the program hands back to the
        # system once it is idle has gone back.
        self.p.comes_to_rest(500)
        rss = self.p.status("VmRSS")
        self.samples.append(rss)
        self.parts.append(f"{self.p.status('RssAnon')}+{self.p.status('RssFile')}")
        return rss

    def big_paste_and_add(self, data, field=None):
        """The largest operand into a field, then "+" and its error box."""
        self.paste(data, field)
        self.click(PLUS)
        self.wait_idle(f"a {BIG_BYTES}-byte operand and +")
        self.dismiss_boxes()
        self.last_big_s = time.monotonic()

    def run(self, seconds):
        start_s = time.monotonic()

        def elapsed():
            return int(time.monotonic() - start_s)

        self.p = Program(self.program).show()
        rss_start = self.p.status("VmRSS")

        # Warm-up: a little of everything; in every field the largest
        # operands, the one pasted over the other.
        for _ in range(60):
            self.one_action()
        print(f"soak: 60 actions after {elapsed()} s", flush=True)
        for field in FIELDS:
            self.paste(self.big_digits, field)
            self.big_paste_and_add(self.big_random, field)
            print(f"soak: largest operands in {field} after {elapsed()} s", flush=True)
        self.click(RESULT)
        self.keys("ctrl+a", "ctrl+c")
        self.wait_idle("copying")
        print(f"soak: copy after {elapsed()} s", flush=True)
        for _ in range(60):
            self.one_action()
        rss_base = self.measure_quiet()
        print(f"soak: warm-up done after {elapsed()} s, {self.events} events; "
              f"VmRSS at start {rss_start} KiB, after warm-up {rss_base} KiB", flush=True)

        end_s = start_s + seconds
        next_sample_s = time.monotonic() + 15
        while time.monotonic() < end_s:
            self.one_action()
            now_s = time.monotonic()
            if now_s - self.last_big_s >= 60 and end_s - now_s >= 40:
                self.big_paste_and_add(self.rng.choice((self.big_digits, self.big_random)))
            if now_s >= next_sample_s:
                self.measure_quiet()
                next_sample_s = now_s + 15

        rss_end = self.measure_quiet()
        growth = rss_end - rss_base
        print(f"soak: {elapsed()} s, {self.actions} actions, {self.events} events sent, "
              f"{self.boxes} boxes dismissed")
        print(f"soak: slowest until idle: {self.slowest_ms} ms ({self.slowest_what})")
        print("soak: VmRSS KiB in the quiet state, every 15 s:", " ".join(map(str, self.samples)))
        print("soak: of it anonymous + mapped files:", " ".join(self.parts))
        print(f"soak: VmRSS after warm-up {rss_base} KiB, at the end {rss_end} KiB, growth {growth} KiB "
              f"(bound {RSS_BOUND_KIB} KiB); peak (VmHWM) {self.p.status('VmHWM')} KiB", flush=True)
        check("memory growth within the bound", growth <= RSS_BOUND_KIB, True)

        self.p.still_calculates()
        self.p.click(QUIT)
        self.p.expect_exit(0)


def main():
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 600
    program = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build", "p_rechner", "p_rechner")
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else random.randrange(2**30)
    if not os.access(program, os.X_OK):
        sys.exit(f"soak: no program at {program}")
    print(f"soak: {seconds} s, seed {seed}, largest operand {BIG_BYTES} bytes", flush=True)
    with Session():
        Soak(program, seed).run(seconds)
    return verdict("soak")


if __name__ == "__main__":
    sys.exit(main())
