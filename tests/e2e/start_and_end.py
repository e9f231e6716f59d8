#!/usr/bin/env python3
"""The real program at the hard edges of its start and its end, as a user
meets them: exit codes, what it says on standard error, signals.

    start_and_end.py CASE PROGRAM [BLOCKED_LOOP_PROGRAM]

signals       SIGTERM, SIGINT and SIGHUP end the program with 0 at any moment
              after it begins, a start that waits for its display included
blocked_loop  SIGTERM ends the program with 0 even when its message loop is
              blocked for good (BLOCKED_LOOP_PROGRAM blocks it on purpose),
              whatever signal mask and dispositions it inherits
closed_streams  started with standard input, output or error closed, the
              window runs, and Qt's warnings on standard error end nothing
no_display    without a usable display: one German line and exit code 1
memory_limit  under a tight limit of address space the program shows its
              window, ends with 1 and a German line where it saw memory
              refused, or ends as the crash it is, by its signal: never a
              hang, never a wrong reason
crash         a crash stays a crash, however little address space is left:
              SIGSEGV, SIGBUS and SIGABRT end the window by that signal,
              with no line about memory
"""
import contextlib
import os
import random
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import time

from desktop.session import clean_env, ended, x_server
from desktop.verdict import END_GUARD_S, check, verdict, wait_for

NO_DISPLAY = "Es konnte keine Anzeige geöffnet werden."
NO_MEMORY = "Der Arbeitsspeicher reicht nicht aus"
END_OVERDUE = "Das geordnete Beenden wurde nicht rechtzeitig fertig; das Programm endet sofort."


def as_from_a_terminal():
    """A program started from a terminal takes SIGINT and SIGHUP by default,
    whatever the test runner ignores."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGHUP, signal.SIG_DFL)


def start(program, env, args=(), preexec=as_from_a_terminal, **popen):
    return subprocess.Popen([program, *args], env=env, preexec_fn=preexec,
                            stderr=subprocess.PIPE, text=True, **popen)


def catches_sigterm(pid):
    """Whether the process has its own handler for SIGTERM (/proc's SigCgt)."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) >> (signal.SIGTERM - 1) & 1 == 1
    except FileNotFoundError:
        pass
    return False


def free_display_number():
    while True:
        number = random.randrange(2000, 9000)
        if not os.path.exists(f"/tmp/.X{number}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return number


@contextlib.contextmanager
def silent_x_server():
    """An X server that takes the connection and never answers: the program's
    start waits for its display for as long as this lasts."""
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    number = free_display_number()
    # The abstract name is the first one Xlib's connection tries on Linux.
    listener.bind(f"\0/tmp/.X11-unix/X{number}")
    listener.listen(8)
    try:
        yield f":{number}", listener
    finally:
        listener.close()


def window_shown(display, pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Taschenrechner$"],
                           env=dict(os.environ, DISPLAY=display), capture_output=True, text=True)
    return found.stdout.strip() != ""


def case_signals(program, _):
    # A start that waits for its display: the signal comes while the toolkit
    # starts, long before any window.
    with silent_x_server() as (display, listener):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            process = start(program, clean_env(DISPLAY=display))
            listener.settimeout(END_GUARD_S)
            connection, _ = listener.accept()
            process.send_signal(sig)
            code, err = ended(process)
            connection.close()
            check(f"{sig.name} while the display is being opened: exit code", code == 0, detail=f"{code}; {err.strip()}")

    with x_server() as display:
        # From the moment the program takes signals, through the window's
        # building, its showing and the start of the loop.
        for delay in (0, 0.005, 0.02, 0.05, 0.1, 0.2, 0.4):
            process = start(program, clean_env(DISPLAY=display))
            wait_for(lambda: catches_sigterm(process.pid) or process.poll() is not None, interval=0.001)
            time.sleep(delay)
            process.send_signal(signal.SIGTERM)
            code, err = ended(process)
            check(f"SIGTERM {delay * 1000:g} ms into the start: exit code", code == 0, detail=f"{code}; {err.strip()}")

        # With the window up.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            process = start(program, clean_env(DISPLAY=display))
            shown = wait_for(lambda: window_shown(display, process.pid), interval=0.05)
            check(f"window shown before {sig.name}", shown)
            process.send_signal(sig)
            code, err = ended(process)
            check(f"{sig.name} with the window shown: exit code", code == 0, detail=f"{code}; {err.strip()}")
            check(f"{sig.name} with the window shown: an orderly end says nothing of one overdue",
                  END_OVERDUE not in err, detail=err.strip())

        # Started with SIGHUP ignored (nohup), it outlives its terminal.
        def as_from_nohup():
            as_from_a_terminal()
            signal.signal(signal.SIGHUP, signal.SIG_IGN)

        process = start(program, clean_env(DISPLAY=display), preexec=as_from_nohup)
        wait_for(lambda: window_shown(display, process.pid), interval=0.05)
        process.send_signal(signal.SIGHUP)
        # Given a second to end, which it must not.
        check("SIGHUP ignored under nohup", not wait_for(lambda: process.poll() is not None, timeout=1))
        process.send_signal(signal.SIGTERM)
        code, err = ended(process)
        check("SIGTERM after the ignored SIGHUP: exit code", code == 0, detail=f"{code}; {err.strip()}")


def case_blocked_loop(_, blocked_program):
    # The watchdog that ends a blocked loop runs on SIGALRM: a parent may hand
    # the program that signal blocked or ignored.
    def alarm_blocked():
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGALRM})

    def alarm_blocked_and_ignored():
        alarm_blocked()
        signal.signal(signal.SIGALRM, signal.SIG_IGN)

    def everything_blocked():
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGALRM, signal.SIGTERM, signal.SIGINT, signal.SIGHUP})

    rows = [
        ("as inherited from a terminal", as_from_a_terminal),
        ("SIGALRM blocked", alarm_blocked),
        ("SIGALRM blocked and ignored", alarm_blocked_and_ignored),
        ("SIGALRM and the termination signals blocked", everything_blocked),
    ]
    for name, preexec in rows:
        process = start(blocked_program, clean_env(QT_QPA_PLATFORM="offscreen"), preexec=preexec,
                        stdout=subprocess.PIPE)
        line = process.stdout.readline().strip()
        check(f"{name}: the message loop is blocked", line == "blocked", detail=line)
        sent = time.monotonic()
        process.send_signal(signal.SIGTERM)
        code, err = ended(process)
        print(f"{name}: ended {time.monotonic() - sent:.2f} s after SIGTERM")
        check(f"{name}: SIGTERM with the loop blocked: exit code", code == 0, detail=f"{code}; {err.strip()}")
        last = (err.strip().splitlines() or [""])[-1]
        check(f"{name}: says that the orderly end did not finish",
              last == f"{os.path.basename(blocked_program)}: {END_OVERDUE}", detail=err.strip())


def case_closed_streams(program, _):
    # Without XDG_RUNTIME_DIR Qt warns on standard error at start; it warns
    # again whenever something goes wrong later. Whatever descriptor the
    # program opens first must not take a closed stream's number.
    with x_server() as display:
        for fd, name in ((0, "standard input"), (1, "standard output"), (2, "standard error")):
            def closed():
                as_from_a_terminal()
                os.close(fd)

            env = clean_env(DISPLAY=display)
            env.pop("XDG_RUNTIME_DIR", None)
            # Standard output a pipe, as in `p_rechner 2>&- | less`.
            process = start(program, env, preexec=closed, stdout=subprocess.PIPE)
            shown = wait_for(lambda: window_shown(display, process.pid) or process.poll() is not None, interval=0.05)
            check(f"{name} closed: the window shows", shown and process.poll() is None, detail=f"{process.poll()}")
            if process.poll() is None:
                held = os.readlink(f"/proc/{process.pid}/fd/{fd}")
                check(f"{name} closed: descriptor {fd} holds /dev/null", held == "/dev/null", detail=held)
                # Given a second to end by itself, which it must not.
                gone = wait_for(lambda: process.poll() is not None, timeout=1)
                check(f"{name} closed: still running after its warnings", not gone, detail=f"{process.poll()}")
                process.send_signal(signal.SIGTERM)
            code, err = ended(process)
            check(f"{name} closed: SIGTERM ends it with 0", code == 0, detail=f"{code}; {err.strip()}")


def case_no_display(program, _):
    dead = f":{free_display_number()}"
    runtime_dir = tempfile.mkdtemp()
    os.chmod(runtime_dir, 0o700)
    rows = [
        ("no DISPLAY", clean_env(), []),
        ("DISPLAY of no server", clean_env(DISPLAY=dead), []),
        ("Wayland without a compositor", clean_env(QT_QPA_PLATFORM="wayland", XDG_RUNTIME_DIR=runtime_dir), []),
        # Qt's own option still counts, over the environment.
        ("-platform xcb without a server", clean_env(DISPLAY=dead, QT_QPA_PLATFORM="offscreen"), ["-platform", "xcb"]),
    ]
    for name, env, args in rows:
        code, err = ended(start(program, env, args))
        lines = err.strip().splitlines()
        check(f"{name}: exit code", code == 1, detail=str(code))
        check(f"{name}: the message", lines[-1:] == [f"{os.path.basename(program)}: {NO_DISPLAY}"], detail=err.strip())
        check(f"{name}: no advice to reinstall", "einstall" not in err, detail=err.strip())

    # The same option brings up a window where there is no display at all.
    process = start(program, clean_env(), ["-platform", "offscreen"])
    wait_for(lambda: catches_sigterm(process.pid) or process.poll() is not None, interval=0.001)
    check("-platform offscreen without a display runs", not wait_for(lambda: process.poll() is not None, timeout=1))
    process.send_signal(signal.SIGTERM)
    code, err = ended(process)
    check("-platform offscreen: exit code after SIGTERM", code == 0, detail=f"{code}; {err.strip()}")
    os.rmdir(runtime_dir)


def case_memory_limit(program, _):
    # Limits around the one at which the libraries no longer fit (about 100 MB
    # here): below it the program cannot start, above it the window shows. In
    # between, whatever allocation fails first (a thread, the X keyboard map,
    # GLib's slices, Qt's own objects) decides how it ends. Where the program's
    # own code sees the refusal it says so in German and ends with 1; a library
    # that crashes on its own refusal, or aborts with its own words, ends as
    # that crash, by its signal. What may never happen: a hang, an exit code 1
    # that names another reason, or a line about memory from a crash.
    outcomes = set()
    with x_server() as display:
        # Every 1,000 kB: the allocations that fail first change with each
        # step, and a coarser grid has missed some.
        for kilobytes in range(80000, 130001, 1000):
            def limited():
                as_from_a_terminal()
                resource.setrlimit(resource.RLIMIT_AS, (kilobytes * 1024, kilobytes * 1024))
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

            process = start(program, clean_env(DISPLAY=display), preexec=limited)
            # Until the window shows or the program ends; a slow start on a
            # busy machine is no hang, one that outlasts the guard is.
            wait_for(lambda: process.poll() is not None or window_shown(display, process.pid), interval=0.05)
            shown = process.poll() is None and window_shown(display, process.pid)
            hung = process.poll() is None and not shown
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
            code, err = ended(process)
            last = (err.strip().splitlines() or [""])[-1]
            memory_line = last.startswith(f"{os.path.basename(program)}: {NO_MEMORY}: ")
            outcome = ("hung" if hung else "shown" if shown else
                       "told" if code == 1 else f"signal {-code}" if code is not None and code < 0 else f"exit {code}")
            print(f"{kilobytes} kB: {outcome}, exit code {code}, last line '{last}'")
            if code == 127:  # the dynamic loader's own failure, before main
                continue
            outcomes.add("shown" if shown else "not shown")
            check(f"{kilobytes} kB: no hang", not hung, detail=f"{code}; {last}")
            if hung:
                continue
            if code is not None and code < 0:
                # A crash, an abort: its own signal, and no guessed reason.
                check(f"{kilobytes} kB: a crash says nothing of memory", NO_MEMORY not in err, detail=last)
            elif shown and code == 0:
                pass  # SIGTERM ended the window it showed
            else:
                # A window that showed may still run out on its first steps (the
                # icon theme is read after the first frame): then it says so.
                check(f"{kilobytes} kB: exit code 1, too little memory told in German",
                      code == 1 and memory_line, detail=f"{code}; {last}")
    # The range must straddle the edge, or it proves nothing about it.
    check("some limit was too tight for the window", "not shown" in outcomes)
    check("some limit let the window show", "shown" in outcomes)


def vm_size_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1])
    raise RuntimeError("no VmSize")


def case_crash(program, _):
    # The window, shown and idle, is left little address space above what it
    # uses and then sent a crash's signal from outside. With any headroom, or
    # none, the end is that signal's: exit by the signal, no German line
    # about memory, no exit code 1.
    def no_core_file():
        as_from_a_terminal()
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    with x_server() as display:
        for headroom_mib in (0, 32, 128, None):
            for sig in (signal.SIGSEGV, signal.SIGBUS, signal.SIGABRT):
                name = f"{sig.name} with {'no limit' if headroom_mib is None else f'{headroom_mib} MiB headroom'}"
                process = start(program, clean_env(DISPLAY=display), preexec=no_core_file)
                shown = wait_for(lambda: window_shown(display, process.pid) or process.poll() is not None,
                                 interval=0.05)
                check(f"{name}: the window shows", shown and process.poll() is None, detail=f"{process.poll()}")
                if process.poll() is not None:
                    ended(process)
                    continue
                if headroom_mib is not None:
                    limit = (vm_size_kb(process.pid) + headroom_mib * 1024) * 1024
                    resource.prlimit(process.pid, resource.RLIMIT_AS, (limit, limit))
                process.send_signal(sig)
                code, err = ended(process)
                check(f"{name}: ends by its signal", code == -sig, detail=f"{code}; {err.strip()}")
                check(f"{name}: says nothing of memory", NO_MEMORY not in err, detail=err.strip())


CASES = {
    "signals": case_signals,
    "blocked_loop": case_blocked_loop,
    "closed_streams": case_closed_streams,
    "no_display": case_no_display,
    "memory_limit": case_memory_limit,
    "crash": case_crash,
}

if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] not in CASES:
        sys.exit(__doc__)
    CASES[sys.argv[1]](sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
    sys.exit(verdict(sys.argv[1]))
