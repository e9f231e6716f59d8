#!/usr/bin/env bash
# Runs a command inside its own X session: a virtual X server with openbox as
# its window manager, set up by desktop.py. Both end with the command, whose
# exit code this script returns.
#   x_session.sh [-dpi N] command [args...]
exec /usr/bin/python3 "$(dirname "$0")/desktop.py" "$@"
