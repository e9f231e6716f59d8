#!/usr/bin/python3
"""Takes a picture of the calculator window, frame included, on a desktop of
its own (the desktop kit in tests/desktop), after one calculation: 12,5 * 4
typed with a German locale. Writes docs/screenshot.png unless told another
file.

    PYTHONPATH=tests tools/screenshot.py [OUTPUT.png] [P_RECHNER]
"""
import os
import sys

from desktop.program import picture_of_a_calculation
from desktop.session import Session

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

output = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "docs", "screenshot.png"))
program = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build", "p_rechner", "p_rechner"))
if not os.access(program, os.X_OK):
    sys.exit(f"no p_rechner at {program}; build it first")
os.makedirs(os.path.dirname(output), exist_ok=True)

with Session():
    picture_of_a_calculation(output, program)
print(output)
