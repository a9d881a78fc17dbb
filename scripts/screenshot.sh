#!/usr/bin/env bash
# Screenshots of the editor for the README: builds the bundle and its editor tests, opens the
# editor in JUCE's VST3 host under Xvfb at every GUI size and page, and copies the synth page at
# 100 % (and the others at 100 %) to docs/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALX_BUILD_DIR:-$root/build}"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --parallel "${HALX_JOBS:-$(nproc)}" --target halx_plugin_editor_tests
xvfb-run -a -s "-screen 0 1920x1080x24" "$build/src/tests/halx_plugin_editor_tests" \
  --gtest_filter='EditorHost.OpensAtEveryGuiSizeWithEveryPagePainted' > "$build/screenshot.log" 2>&1 \
  || { tail -40 "$build/screenshot.log"; exit 1; }
mkdir -p "$root/docs"
for page in synth mod seq fx browser; do
  cp "$build/src/tests/editor-$page-100.png" "$root/docs/editor-$page.png"
done
echo "docs/editor-{synth,mod,seq,fx,browser}.png"
