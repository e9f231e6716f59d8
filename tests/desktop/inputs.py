"""Keys, typing, clicks and the clipboard, as a person's hands and another
program on the desktop make them: real X events through the XTEST extension
(xdotool), the clipboard served and read by xclip."""
import subprocess

from .verdict import HANG_GUARD_S, fail, wait_for


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=False)


def key(*keys):
    """Presses and releases each key (xdotool's names: "Tab", "ctrl+a")."""
    xdotool("key", "--clearmodifiers", *keys)


def type_text(text, delay_ms=30):
    """Types the text key by key; bytes are typed as they are."""
    subprocess.run(["xdotool", "type", "--clearmodifiers", "--delay", str(delay_ms), "--", text], check=False)


def click_at(x, y, button=1):
    xdotool("mousemove", str(x), str(y), "click", str(button))


def selection(name="clipboard"):
    """The bytes the X selection (clipboard or primary) holds."""
    return subprocess.run(["xclip", "-o", "-selection", name], capture_output=True, check=False).stdout


def clipboard():
    return selection("clipboard")


def offer(data, name="clipboard"):
    """Puts the bytes on the X selection. xclip goes on serving them in the
    background until another program takes the selection or the X server
    ends. It may take the selection only after it has gone to the
    background, so the bytes are read back before anything relies on them."""
    if isinstance(data, str):
        data = data.encode()
    subprocess.run(["xclip", "-selection", name, "-i"], input=data,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    if not wait_for(lambda: selection(name) == data):
        fail(f"the {name} did not take the {len(data)} bytes offered")


def copy_out():
    """Presses Ctrl+C and returns what it put on the clipboard. A marker is
    offered first, so that the old content is never taken for the new while
    the program is still busy with the key. Fails after the hang guard."""
    marker = b"nothing copied yet"
    offer(marker)
    key("ctrl+c")
    copied = wait_for(lambda: (c := clipboard()) != marker and [c], timeout=HANG_GUARD_S, interval=0.1)
    if copied is None:
        fail(f"Ctrl+C copied nothing within {HANG_GUARD_S} s")
        return b""
    return copied[0]
