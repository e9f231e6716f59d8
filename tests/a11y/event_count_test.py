#!/usr/bin/python3
"""The accessibility events the window sends as it is typed on, counted by
kind: a screen reader handles each one, and one that gets more than it can
handle at typing speed falls behind and drops what it should speak. Each
step must send what a screen reader needs and nothing twice:

  - a field entered by Tab or Shift+Tab announces its selection once;
  - a result is announced by one report that the notification shows (and
    its new name), never a hide and a show.

Runs on a desktop of its own (the desktop kit), driven by the keyboard:
    event_count_test.py P_RECHNER
"""
import collections
import sys
import time

from desktop.bus import Atspi, pump
from desktop.inputs import key, type_text
from desktop.program import FIRST, MINUS, PLUS, SECOND, Program
from desktop.session import Session
from desktop.verdict import HANG_GUARD_S, check, info, verdict, wait_for

PROGRAM = sys.argv[1]

# What a screen reader listens for.
KINDS = ["focus:", "object:state-changed", "object:text-selection-changed", "object:text-changed",
         "object:text-caret-moved", "object:property-change:accessible-name"]

# The window has sent all of a step once nothing more comes for this long.
SETTLED_S = 1.0


class Recorder:
    """The program's events as they come: (kind, role, name, detail1)."""

    def __init__(self, pid):
        self.pid = pid
        self.events = []
        self.listener = Atspi.EventListener.new(self.on_event)
        for kind in KINDS:
            self.listener.register(kind)

    def on_event(self, event):
        source = event.source
        try:
            if source is None or source.get_process_id() != self.pid:
                return
            self.events.append((event.type, source.get_role(), source.get_name(), event.detail1))
        except Exception as error:  # an object gone by now is no count
            print(f"info: unreadable event {event.type}: {error}", flush=True)

    def step(self, action, until):
        """Runs action; returns the events it brought, once until(events)
        holds and nothing more has come for SETTLED_S."""
        pump()
        self.events = []
        action()
        deadline = time.monotonic() + HANG_GUARD_S
        count, still_since = -1, time.monotonic()
        while time.monotonic() < deadline:
            pump()
            if len(self.events) != count:
                count, still_since = len(self.events), time.monotonic()
            elif until(self.events) and time.monotonic() - still_since >= SETTLED_S:
                break
            time.sleep(0.02)
        return list(self.events)


def of(events, kind, name=None, role=None):
    return [e for e in events if e[0] == kind and (name is None or e[2] == name) and (role is None or e[1] == role)]


def focused_on(name):
    return lambda events: any(e[0] == "object:state-changed:focused" and e[2] == name and e[3] for e in events)


def entered(name):
    """The focus on name, as both its state and the focus event tell."""
    return lambda events: focused_on(name)(events) and any(e[0] == "focus:" and e[2] == name for e in events)


def shown(events):
    return any(e[0] == "object:state-changed:showing" and e[1] == Atspi.Role.NOTIFICATION for e in events)


def tally(events):
    return dict(collections.Counter(f"{e[0]} {e[2]!r}" for e in events))


def main():
    with Session():
        program = Program(PROGRAM).show()
        recorder = Recorder(program.pid)
        type_text("12")
        key("Tab")
        type_text("4")

        # Entering a field with text, by Shift+Tab and by Tab; the second
        # leaves a field whose text the first selected. The focus alone
        # tells: a screen reader reads the field with its selection.
        for what, keys, name, left in [("Shift+Tab", "shift+Tab", FIRST, SECOND), ("Tab", "Tab", SECOND, FIRST)]:
            events = recorder.step(lambda: key(keys), entered(name))
            info(f"{what} into {name}: {tally(events)}")
            check(f"{what} into {name}: the focus told once", len(of(events, "focus:", name)), 1)
            check(f"{what} into {name} with text: the selection it makes goes untold",
                    of(events, "object:text-selection-changed", name), [])
            check(f"{what} out of {left}: the selection it drops goes untold",
                    of(events, "object:text-selection-changed", left), [])

        # Typing over the selection: the changed text tells that the
        # selection went; a key that selects is told.
        selection = "object:text-selection-changed"
        events = recorder.step(lambda: type_text("5"), lambda ev: of(ev, "object:text-changed:insert", SECOND))
        info(f"typing over the selection in {SECOND}: {tally(events)}")
        check("typing over the selection: the text's change told", len(of(events, "object:text-changed:insert", SECOND)), 1)
        check("typing over the selection: the selection it drops goes untold", of(events, selection), [])
        events = recorder.step(lambda: key("shift+Home"), lambda ev: of(ev, selection, SECOND))
        check("Shift+Home: the selection told", len(of(events, selection, SECOND)), 1)

        # To Plus and compute, then Minus: each result one report that the
        # notification shows, and not one that it hides.
        key("Tab", "Tab")
        wait_for(lambda: program.control(PLUS).get_state_set().contains(Atspi.StateType.FOCUSED))
        for button, result in [(PLUS, "17"), (MINUS, "7")]:
            if button != PLUS:
                recorder.step(lambda: key("Tab"), focused_on(button))
            events = recorder.step(lambda: key("Return"), shown)
            info(f"Enter on {button}: {tally(events)}")
            showing = of(events, "object:state-changed:showing", role=Atspi.Role.NOTIFICATION)
            check(f"{button}: the notification reported shown once, not hidden",
                    [e[3] for e in showing], [1])
            check(f"{button}: the notification's label renamed once",
                    [e[2] for e in of(events, "object:property-change:accessible-name", role=Atspi.Role.LABEL)
                     if e[2].startswith("Ergebnis")], [f"Ergebnis {result}"])
            check(f"{button}: no field announces a selection or the focus",
                    of(events, "object:text-selection-changed") + of(events, "focus:"), [])
    return verdict("a11y events")


if __name__ == "__main__":
    sys.exit(main())
