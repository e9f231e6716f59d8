"""python3 -m desktop [-dpi N] COMMAND [ARGS...]: runs the command on a
desktop of its own (an X server with openbox, no buses) and returns its
exit code."""
import subprocess
import sys

from .session import Session

args = sys.argv[1:]
dpi = 96
if args[:1] == ["-dpi"]:
    dpi, args = int(args[1]), args[2:]
if not args:
    sys.exit("usage: python3 -m desktop [-dpi N] COMMAND [ARGS...]")
with Session(dpi, accessibility=False):
    code = subprocess.run(args, check=False).returncode
sys.exit(code)
