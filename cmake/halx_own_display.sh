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

# The display numbers (1000 to 1399) are well above those of desktops (0 and up), of xvfb-run
# (99 and up) and of the display tests' own servers (300 to 499, 1500 and up): a program run
# without a display that still reaches for ":0" never finds one of these. Each run starts at a
# number of its own; a number whose lock or socket exists is passed over. Xvfb writes the number
# to the pipe once it accepts connections. It ends with this script (also when the script is
# killed), and so does the test program. A server that does not come up (a number taken between
# the look and its lock) is tried again on the next number.
display=""
number=$(( 1000 + ($$ % 300) ))
failures=0
for (( tried = 0; tried < 100 && failures < 3; tried++, number++ )); do
  if [[ -e "/tmp/.X$number-lock" || -e "/tmp/.X11-unix/X$number" ]]; then
    continue
  fi
  mkfifo "$folder/ready"
  setpriv --pdeathsig KILL Xvfb ":$number" -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
    3> "$folder/ready" > "$folder/xvfb.log" 2>&1 &
  server_pid=$!
  read -r -t 60 display < "$folder/ready" || display=""
  rm -f "$folder/ready"
  [[ -n "$display" ]] && break
  kill -KILL "$server_pid" 2> /dev/null
  wait "$server_pid" 2> /dev/null
  server_pid=""
  if ! grep -q -E "already (active|running)" "$folder/xvfb.log"; then
    failures=$(( failures + 1 ))
    echo "halx_own_display: Xvfb did not start on :$number (attempt $failures):" >&2
    cat "$folder/xvfb.log" >&2
  fi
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
