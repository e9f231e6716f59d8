"""How each check went, how long a test waits, and the verdict at the end.

One check, one wait, one verdict for every desktop test: a check passes
when what was seen is what was wanted; a wait polls a condition until it
holds or its time is up; the verdict counts the failures."""
import time

# How long a single step may take before it counts as a hang: a question
# over the accessibility bus, a megabyte pasted, a box coming up. Far above
# what any step takes on a busy machine.
HANG_GUARD_S = 120
# How long a process may take to end once asked: far above the program's
# own bound on ending after a signal (3 s).
END_GUARD_S = 20
# How long a wait goes on when the caller names no time.
WAIT_S = 20

failures = []
_TRUE = object()


def ok(what):
    print(f"ok: {what}", flush=True)


def fail(what):
    failures.append(what)
    print(f"FAIL: {what}", flush=True)


def info(what):
    print(f"info: {what}", flush=True)


def check(what, actual, expected=_TRUE, detail=""):
    """Passes when actual equals expected, or, with no expected given, when
    actual is true. detail tells more when it fails."""
    passed = bool(actual) if expected is _TRUE else actual == expected
    if passed:
        ok(what)
    elif expected is _TRUE:
        fail(f"{what}" + (f": {detail}" if detail != "" else ""))
    else:
        fail(f"{what}: got {actual!r}, want {expected!r}" + (f"; {detail}" if detail != "" else ""))
    return passed


def wait_for(probe, timeout=WAIT_S, interval=0.05):
    """Polls probe() until it gives something true and returns that; None
    when the time is up first."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def settled(probe, timeout=WAIT_S, times=3, steady_s=0.0):
    """Waits until probe() gives the same value, not None, times polls in a
    row and for at least steady_s seconds (a window that is being placed and
    sized, a picture being drawn, a style's transition running its course);
    returns it, or None when the time is up first."""
    seen = []
    since = [time.monotonic()]

    def same():
        seen.append(probe())
        if len(seen) < 2 or seen[-1] != seen[-2]:
            since[0] = time.monotonic()
        return (seen[-1] is not None and seen[-times:] == [seen[-1]] * times
                and time.monotonic() - since[0] >= steady_s)
    return seen[-1] if wait_for(same, timeout) else None


def verdict(name):
    """Prints how the test went; the exit code for sys.exit."""
    print(f"{name}: passed" if not failures else f"{name}: {len(failures)} failed", flush=True)
    return 1 if failures else 0
