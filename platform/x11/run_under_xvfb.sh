#!/bin/sh
# run_under_xvfb.sh PROGRAM [ARGUMENTS...]: runs a test program on a private
# X server (1024x768, 24 bits) with the small window manager twm when it is
# installed, or exits with 77 (a skipped test) saying why when Xvfb is not.
# The programs' own main function starts them through it; they find
# VELMORA_X11_TEST_SERVER set there.
#
# The server picks a free display number itself (-displayfd), so that test
# programs run side by side never race for one; -noreset keeps it from
# resetting, and refusing connections meanwhile, whenever its last client
# leaves, as the tests' connections come and go.
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "x11 tests skipped: Xvfb is not installed; scripts/setup.sh installs it"
  exit 77
fi
scratch=$(mktemp -d) || exit 1
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$scratch/display" >"$scratch/server.log" 2>&1 &
server=$!
read -r number <"$scratch/display"
if [ -z "$number" ]; then
  echo "Xvfb did not start:" >&2
  cat "$scratch/server.log" >&2
  kill "$server" 2>/dev/null
  rm -rf "$scratch"
  exit 1
fi
DISPLAY=":$number"
export DISPLAY
VELMORA_X11_TEST_SERVER=1
export VELMORA_X11_TEST_SERVER
manager=
if command -v twm >/dev/null 2>&1; then
  twm >/dev/null 2>&1 &
  manager=$!
  # The programs wait until it runs or has given up before showing windows.
  VELMORA_X11_TEST_MANAGER=$manager
  export VELMORA_X11_TEST_MANAGER
fi
"$@"
status=$?
[ -n "$manager" ] && kill "$manager" 2>/dev/null
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$scratch"
exit $status
