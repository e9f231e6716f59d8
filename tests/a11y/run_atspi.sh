#!/usr/bin/env bash
# Runs atspi_test.py the way a desktop with a screen reader would: inside an
# X session of its own (tests/e2e/x_session.sh) and a D-Bus session bus of
# its own, on which the accessibility bus starts on demand. Everything it
# starts ends with it.
#   run_atspi.sh P_RECHNER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${RECHNER_IN_X_SESSION:-}" ]; then
  RECHNER_IN_X_SESSION=1 exec "$here/../e2e/x_session.sh" "$0" "$@"
fi

# The accessibility bus asks the settings store whether it is wanted; a
# store in memory keeps the machine's user settings out of it.
export GSETTINGS_BACKEND=memory
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
# The library Debian's python3-gi belongs to, whatever python3 comes first
# in PATH.
exec dbus-run-session -- /usr/bin/python3 "$here/atspi_test.py" "$@"
