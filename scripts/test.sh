#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. GUI tests run under
# xvfb-run. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALX_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$jobs"

# Benchmarks are built above; run each briefly so a broken one is noticed.
if cmake --build "$build" --target help | grep -q '^run_benchmarks'; then
  cmake --build "$build" --target run_benchmarks > "$build/benchmarks.log" 2>&1 \
    || { tail -50 "$build/benchmarks.log"; exit 1; }
fi

status=0
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" -LE gui --timeout 600 || status=1
if ctest --test-dir "$build" -N -L gui | grep -q 'Total Tests: [1-9]'; then
  xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build" --output-on-failure --parallel "$jobs" -L gui --timeout 600 || status=1
fi
exit $status
