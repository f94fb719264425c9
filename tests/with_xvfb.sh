#!/usr/bin/env bash
# Runs a command on a virtual X screen of its own:  with_xvfb.sh WIDTHxHEIGHTxDEPTH command [args]
# The server picks a free display number itself (-displayfd), so test programs started side by
# side never race for the same number (xvfb-run -a can hand one number to two of them).  It does
# not reset when its last client goes (-noreset): the tools a test runs come and go.
set -uo pipefail
screen="$1"
shift
dir="$(mktemp -d)"
Xvfb -displayfd 9 -nolisten tcp -noreset -screen 0 "$screen" 9>"$dir/display" 2>"$dir/server.log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
# The server writes its display number once it is ready; a slow machine only takes longer.
for _ in $(seq 1200); do
  if [ -s "$dir/display" ] && grep -q . "$dir/display"; then break; fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "with_xvfb: the X server did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q . "$dir/display" 2>/dev/null; then
  echo "with_xvfb: the X server gave no display within 120 s" >&2
  exit 1
fi
DISPLAY=":$(head -n1 "$dir/display" | tr -d '[:space:]')" "$@"
