#!/usr/bin/env bash
# Installs the Debian packages, builds everything in Release and runs the main job.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALX_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)"

# Main job: render the engine's demo to a WAV file once the renderer exists.
demo="$build/tools/render/halx_render"
if [ -x "$demo" ]; then
  "$demo" --out "$build/demo.wav"
  echo "demo written to $build/demo.wav"
else
  echo "built into $build (no demo renderer yet)"
fi
