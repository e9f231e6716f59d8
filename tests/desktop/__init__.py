"""The desktop test kit: the real program on a desktop of its own, driven as
a person drives it, with one way to tell how each check went.

    verdict   check, wait_for, verdict and the guards against a hang
    session   a virtual X server (x_server), and a Session on it: openbox,
              a D-Bus session bus, the accessibility bus with a screen
              reader announced; processes started and ended
    bus       the program's controls on the accessibility bus (AT-SPI)
    inputs    keys, typing, clicks and the clipboard, as X events
    pictures  pictures of the screen or of a file, pixel by pixel
    program   a Program started in a Session: its windows, frame and focus
              from the X server, its controls by the names a screen reader
              reads, clicked where the running window draws them

    python3 -m desktop [-dpi N] COMMAND [ARGS...]

runs a command on a desktop of its own (X server and openbox, no buses)
and returns its exit code. The tests run with the folder above this one on
PYTHONPATH (CTest sets it; tests/e2e/x_session.sh does for a command).
"""
