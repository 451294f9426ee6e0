#!/bin/sh
# run_under_xvfb.sh PROGRAM [ARGUMENTS...]: runs a test program on a private
# X server (1024x768, 24 bits) with the small window manager twm when it is
# installed, or exits with 77 (a skipped test) saying why when Xvfb is not.
# The programs' own main function starts them through it; they find
# VELMORA_X11_TEST_SERVER set there.
# -noreset: a server that resets when its last client leaves refuses the
# connections made meanwhile, and the tests connect and leave again and again.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "x11 tests skipped: Xvfb (and xvfb-run) is not installed; scripts/setup.sh installs it"
  exit 77
fi
VELMORA_X11_TEST_SERVER=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" sh -c '
  if command -v twm >/dev/null 2>&1; then twm >/dev/null 2>&1 & fi
  "$@"
  status=$?
  kill $! 2>/dev/null
  exit $status' run_under_xvfb "$@"
