#!/bin/sh
# Runs Windows programs under wine, in a prefix of the build tree's own, with no display and
# no dialogs.
#
#   wine-run.sh PREFIX --start          start a lasting server and boot the prefix
#   wine-run.sh PREFIX --stop           end the server and every wine process of the prefix
#   wine-run.sh PREFIX PROGRAM [ARG...] run PROGRAM, starting and booting the server first
#                                       where none runs
#
# The server and the boot get /dev/null for all their output. Started by the first program
# instead, they would hold that program's standard output and error open for seconds after
# it ends, and whoever reads them (CTest, the test discovery) would wait that long.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX --start | --stop | PROGRAM [ARG...]" >&2
  exit 2
fi
prefix=$1
shift

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono and no Gecko: wine would otherwise offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Starts the server where none runs for the prefix and boots the prefix with it; one caller
# at a time, so that parallel tests never boot the prefix twice.
ensure_server() {
  persistence=$1
  mkdir -p "$prefix"
  (
    flock 9
    # The server exits with status 2 when one already runs for this prefix. Neither it nor
    # what the boot starts may keep the lock.
    if wineserver "$persistence" </dev/null >/dev/null 2>&1 9>&-; then
      wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
    fi
  ) 9>"$prefix.lock"
}

case $1 in
  --start)
    ensure_server -p
    ;;
  --stop)
    if [ -d "$prefix" ]; then
      wineserver -k </dev/null >/dev/null 2>&1 || true
      wineserver -w </dev/null >/dev/null 2>&1 || true
    fi
    ;;
  *)
    # Outside a test run (the test discovery), the server ends by itself a while after the
    # last program.
    ensure_server -p30
    exec wine "$@"
    ;;
esac
