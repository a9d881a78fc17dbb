#!/usr/bin/env bash
# Installs the Debian packages, builds everything in Release and runs the main job.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALX_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)"

# Installs the plug-in where Linux VST3 hosts look for it (a symbolic link to the built bundle).
vst3_dir="${HALX_VST3_DIR:-$HOME/.vst3}"
if [ -d "$build/halcyonx_vst3.vst3" ]; then
  mkdir -p "$vst3_dir"
  target="$vst3_dir/halcyonx_vst3.vst3"
  if [ -d "$target" ] && [ ! -L "$target" ]; then rm -rf "$target"; fi
  ln -sfn "$build/halcyonx_vst3.vst3" "$target"
  echo "plug-in installed: $target -> $build/halcyonx_vst3.vst3"
fi

# Main job: render the built-in demo through the engine alone and through the installed
# plug-in bundle (32-bit float WAV files).
demo="$build/tools/render/halx_render"
if [ -x "$demo" ]; then
  "$demo" --out "$build/demo-engine.wav"
  echo "demo through the engine written to $build/demo-engine.wav"
  if [ -d "${target:-}" ]; then
    "$demo" --plugin "$target" --out "$build/demo-plugin.wav"
    echo "demo through the plug-in $target written to $build/demo-plugin.wav"
  fi
else
  echo "built into $build (no demo renderer yet)"
fi
