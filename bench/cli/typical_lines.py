#!/usr/bin/env python3
"""Writes calculations as people type them, one batch line each, to stdout.

Numbers of 1 to 15 digits, about half with a decimal comma, a few negative,
one in twenty with an exponent; the four operators alike. The same seed
gives the same lines.

    typical_lines.py COUNT [SEED]
"""
import random
import sys


def number(rng):
    digits = rng.randint(1, 15)
    text = str(rng.randint(1, 9)) + "".join(rng.choice("0123456789") for _ in range(digits - 1))
    if digits > 1 and rng.random() < 0.5:
        point = rng.randint(1, digits - 1)
        text = text[:point] + "," + text[point:]
    if rng.random() < 0.05:
        text += "E" + str(rng.randint(-20, 20))
    if rng.random() < 0.1:
        text = "-" + text
    return text


def main():
    count = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 20261216)
    out = sys.stdout
    lines = []
    for _ in range(count):
        lines.append(f"{number(rng)}\t{rng.choice('+-*/')}\t{number(rng)}\n")
        if len(lines) == 10000:
            out.write("".join(lines))
            lines.clear()
    out.write("".join(lines))


if __name__ == "__main__":
    main()
