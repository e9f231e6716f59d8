#!/usr/bin/env python3
"""Runs the command examples of the documents and compares what they show.

    examples_test.py [--scan FILE]... FILE... -- [EMULATOR...] RECHNER_CLI

Each FILE must hold at least one example (so that a renamed section or a
changed fence cannot empty the test unnoticed); a --scan FILE is checked for
whatever examples it holds. RECHNER_CLI is the companion to run, behind the
emulator that runs a cross build.

Where examples stand:

- Markdown: a fenced block whose info string starts with ``console``. A line
  starting with "$ " is a command; the lines up to the next command or the
  block's end are what it prints, standard output and standard error as a
  terminal shows them. The block runs in the C.UTF-8 locale, or in the
  locale named after the word console (```` ```console de_DE.UTF-8 ````).
  A command is expected to exit with 0, unless it ends in the shell comment
  "# exit status N". Blocks marked ``sh`` or anything else are not run, so
  console blocks are for examples of rechner_cli only.
- Manual pages: the .EX blocks of the section EXAMPLES (run in C.UTF-8) or
  BEISPIELE (run in de_DE.UTF-8), with the same "$ " rule. The first sentence
  after a block that names an exit status ("the exit status is 1",
  "Der Exit-Status des letzten Aufrufs ist 3") gives that of the block's last
  command; every other command is expected to exit with 0.

Each command runs in bash, in an empty directory, with rechner_cli first on
PATH, so pipes, quotes and redirections work as the reader types them.
"""

import os
import re
import shlex
import subprocess
import sys
import tempfile

DEFAULT_LOCALE = "C.UTF-8"
MAN_SECTIONS = {"EXAMPLES": "C.UTF-8", "BEISPIELE": "de_DE.UTF-8"}
EXIT_COMMENT = re.compile(r"\s+#\s*exit status (\d+)\s*$")
EXIT_SENTENCE = re.compile(r"exit[- ]status\b[^.;]*?\b(?:is|ist) (\d+)", re.IGNORECASE)
# The roff escapes the examples use; any other stops the test, so that an
# example is never run with a character misread.
ROFF_ESCAPES = {"(aq": "'", "(dq": '"', "(lq": "\u201c", "(rq": "\u201d",
                "-": "-", "e": "\\", "\\": "\\", "&": "", "~": " ", " ": " "}


class Example:
    def __init__(self, where, locale, command, expected, status=0):
        self.where, self.locale, self.command = where, locale, command
        self.expected, self.status = expected, status


def split_commands(lines, where, locale):
    """The "$ " commands of a block's lines, each with the lines it prints."""
    examples = []
    for number, line in lines:
        if line.startswith("$ "):
            examples.append(Example(f"{where}:{number}", locale, line[2:], []))
        elif examples:
            examples[-1].expected.append(line)
        elif line.strip():
            raise ValueError(f"{where}:{number}: output before the first command: {line!r}")
    return examples


def markdown_examples(path):
    examples, block, locale = [], None, None
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text.read().split("\n"), 1):
            fence = re.match(r"\s*```(.*)$", line)
            if block is None:
                if fence and fence.group(1).split()[:1] == ["console"]:
                    words = fence.group(1).split()
                    block, locale = [], words[1] if len(words) > 1 else DEFAULT_LOCALE
            elif fence:
                examples += split_commands(block, path, locale)
                block = None
            else:
                block.append((number, line))
    if block is not None:
        raise ValueError(f"{path}: a console block is not closed")
    for example in examples:
        found = EXIT_COMMENT.search(example.command)
        if found:
            example.status = int(found.group(1))
            example.command = example.command[:found.start()]
    return examples


def unescape_roff(text, where):
    out, i = [], 0
    while i < len(text):
        if text[i] != "\\":
            out.append(text[i])
            i += 1
            continue
        for escape, replacement in ROFF_ESCAPES.items():
            if text.startswith(escape, i + 1):
                out.append(replacement)
                i += 1 + len(escape)
                break
        else:
            raise ValueError(f"{where}: roff escape the test does not know: {text[i:i + 4]!r}")
    return "".join(out)


def man_examples(path):
    with open(path, encoding="utf-8") as text:
        lines = text.read().split("\n")
    examples, locale, block, last_block = [], None, None, []
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if line.startswith(".SH"):
            name = line[3:].strip().strip('"')
            locale = MAN_SECTIONS.get(name)
            continue
        if locale is None or line.startswith('.\\"'):
            continue
        if line.startswith(".EX"):
            block = []
        elif line.startswith(".EE"):
            last_block = split_commands(block, path, locale)
            examples += last_block
            block = None
        elif block is not None:
            if line.startswith("."):
                raise ValueError(f"{where}: request inside an example: {line!r}")
            block.append((number, unescape_roff(line, where)))
        elif not line.startswith(".") and last_block:
            found = EXIT_SENTENCE.search(unescape_roff(line, where))
            if found:
                last_block[-1].status = int(found.group(1))
                last_block = []
    return examples


def run(example, bin_dir, work_dir):
    env = {key: value for key, value in os.environ.items()
           if not key.startswith("LC_") and key not in ("LANG", "LANGUAGE")}
    env["LC_ALL"] = example.locale
    env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    result = subprocess.run(["bash", "-c", example.command], cwd=work_dir, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=120)
    shown = result.stdout.decode("utf-8", "backslashreplace").rstrip("\n")
    wanted = "\n".join(example.expected).rstrip("\n")
    if shown == wanted and result.returncode == example.status:
        return True
    print(f"FAIL {example.where} [{example.locale}]: $ {example.command}")
    print(f"  expected exit status {example.status}, output:\n    "
          + wanted.replace("\n", "\n    "))
    print(f"  got exit status {result.returncode}, output:\n    "
          + shown.replace("\n", "\n    "))
    return False


def main(argv):
    if "--" not in argv or argv.index("--") == len(argv) - 1:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    split = argv.index("--")
    # The examples run in a directory of their own.
    program = argv[split + 1:-1] + [os.path.abspath(argv[-1])]
    required, scanned, args = [], [], argv[:split]
    while args:
        if args[0] == "--scan" and len(args) > 1:
            scanned.append(args[1])
            args = args[2:]
        else:
            required.append(args.pop(0))

    examples = []
    for path in required + scanned:
        found = (man_examples if re.search(r"\.[1-9]$", path) else markdown_examples)(path)
        if path in required and not found:
            print(f"FAIL {path}: no examples found")
            return 1
        examples += found

    available = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout
    available = {name.lower().replace("utf-8", "utf8") for name in available.split()}
    for locale in {example.locale for example in examples}:
        if locale.lower().replace("utf-8", "utf8") not in available:
            print(f"FAIL: the locale {locale} the examples run in is not installed"
                  " (tools/install-deps.sh core generates de_DE.UTF-8)")
            return 1

    with tempfile.TemporaryDirectory() as bin_dir, tempfile.TemporaryDirectory() as work_dir:
        wrapper = os.path.join(bin_dir, "rechner_cli")
        with open(wrapper, "w", encoding="utf-8") as script:
            script.write("#!/bin/sh\nexec " + " ".join(map(shlex.quote, program)) + ' "$@"\n')
        os.chmod(wrapper, 0o755)
        failed = sum(not run(example, bin_dir, work_dir) for example in examples)
    print(f"{len(examples) - failed} of {len(examples)} examples as documented")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
