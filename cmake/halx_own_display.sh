#!/usr/bin/env bash
# Runs a test program (the arguments) on an X server of its own when HALX_OWN_DISPLAY is 1 and a
# display is named: the keyboard focus, the pointer and the window stacking of a shared display
# belong to every test that runs beside it. Without a display named the program runs as it is
# (its GUI cases skip), and so does any run without HALX_OWN_DISPLAY (the test discovery).
#   HALX_OWN_DISPLAY_SCREEN: the screen, default 1920x1080x24 (that of the shared display).
set -u

if [[ "${HALX_OWN_DISPLAY:-0}" != 1 || -z "${DISPLAY:-}" ]]; then
  exec "$@"
fi
if ! command -v Xvfb > /dev/null; then
  echo "halx_own_display: Xvfb is not installed; the test needs an X server of its own" >&2
  exit 1
fi

screen="${HALX_OWN_DISPLAY_SCREEN:-1920x1080x24}"
folder="$(mktemp -d "${TMPDIR:-/tmp}/halx_own_display.XXXXXX")"
server_pid=""
test_pid=""
stop() {
  [[ -n "$test_pid" ]] && kill -TERM "$test_pid" 2> /dev/null
  if [[ -n "$server_pid" ]]; then
    kill -TERM "$server_pid" 2> /dev/null
    wait "$server_pid" 2> /dev/null
  fi
  rm -rf "$folder"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Xvfb picks a free display number and writes it to the pipe once it accepts connections. It
# ends with this script (also when the script is killed), and so does the test program. A
# server that does not come up (a number taken between its look and its lock) is tried again.
display=""
for attempt in 1 2 3; do
  mkfifo "$folder/ready"
  setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
    3> "$folder/ready" > "$folder/xvfb.log" 2>&1 &
  server_pid=$!
  read -r -t 60 display < "$folder/ready" || display=""
  rm -f "$folder/ready"
  [[ -n "$display" ]] && break
  echo "halx_own_display: Xvfb did not start (attempt $attempt):" >&2
  cat "$folder/xvfb.log" >&2
  kill -KILL "$server_pid" 2> /dev/null
  wait "$server_pid" 2> /dev/null
  server_pid=""
done
if [[ -z "$display" ]]; then
  echo "halx_own_display: no X server of its own for the test" >&2
  exit 1
fi

DISPLAY=":$display" setpriv --pdeathsig KILL "$@" &
test_pid=$!
wait "$test_pid"
status=$?
test_pid=""
exit $status
