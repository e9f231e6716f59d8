#!/usr/bin/env bash
# Runs a command on a desktop of its own: a virtual X server with openbox as
# its window manager, started by the desktop test kit (tests/desktop). Both
# end with the command, whose exit code this script returns.
#   x_session.sh [-dpi N] command [args...]
tests=$(cd "$(dirname "$0")/.." && pwd)
PYTHONPATH="$tests${PYTHONPATH:+:$PYTHONPATH}" exec "${RECHNER_TEST_PYTHON:-/usr/bin/python3}" -m desktop "$@"
