#!/usr/bin/env bash
# Installs what is missing, builds and tests the tree without the GUI (build-nogui), then builds
# and runs every test (HALX_JOBS parallel jobs, default: all cores). GUI tests run under xvfb-run.
# Then the sanitizer stages (skip them with HALX_SKIP_SANITIZERS=1):
#   - ThreadSanitizer: engine, processor host, parameter model, message-thread and controller tests,
#     and the plug-in battery through the built bundle (build-tsan);
#   - AddressSanitizer + UndefinedBehaviorSanitizer: the whole test suite (build-asan),
#     then every fuzz target (scripts/fuzz.sh) for HALX_FUZZ_TOTAL_SECONDS in all (default 180).
# Each sanitizer tree builds behind the stage before it, at a lower priority. Suppressions (system
# libraries only) are in cmake/sanitizers/. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALX_BUILD_DIR:-$root/build}"
jobs="${HALX_JOBS:-$(nproc)}"
# CI clones live in other folders: paths relative to the repository let ccache hit.
export CCACHE_BASEDIR="$root"

# Each stage's wall time, listed at the end (also when a stage fails).
stage_start=$SECONDS
stage_times=()
stage() {
  stage_times+=("$(printf '%-44s %6d s' "$1" $((SECONDS - stage_start)))")
  stage_start=$SECONDS
}
# The tests that failed, by stage, listed at the end too: a long run's log is often seen only by
# its tail.
failed_tests=()
failed_checks=()
failed_ends=()
# run_ctest <stage name> <tree> <ctest arguments...>; the GUI stages set ctest_launcher to their
# X server's xvfb-run.
ctest_launcher=()
run_ctest() {
  local name="$1" tree="$2"
  shift 2
  local list="$tree/Testing/Temporary/LastTestsFailed.log"
  local console="$tree/Testing/Temporary/console.log"
  rm -f "$list"
  mkdir -p "$tree/Testing/Temporary"
  if "${ctest_launcher[@]}" ctest --test-dir "$tree" --output-on-failure "$@" 2>&1 | tee "$console"; then
    return 0
  fi
  if [[ -s "$list" ]]; then
    while IFS= read -r line; do failed_tests+=("$name: ${line#*:}"); done < "$list"
    # Their failed checks, for the end of the log too.
    local log="$tree/Testing/Temporary/LastTest.log"
    if [[ -f "$log" ]]; then
      while IFS= read -r line; do failed_checks+=("$name: $line"); done \
        < <(grep -a -A3 ': Failure$' "$log" | cut -c1-300 | head -60 || true)
      # How each ended (ctest's line: failed, a signal, a timeout) and the last lines it printed:
      # a crash or a sanitizer's report has no failed check.
      local test shown=0
      while IFS= read -r test && (( shown < 6 )); do
        test="${test#*:}"
        shown=$((shown + 1))
        failed_ends+=("$name: $(grep -a -m1 -F " $test " "$console" | sed 's/^ *//; s/  */ /g' || true)")
        while IFS= read -r line; do failed_ends+=("    $line"); done \
          < <(awk -v t="$test" '
                $0 ~ /^[0-9]+\/[0-9]+ Testing: / { want = (substr($0, index($0, ": ") + 2) == t); next }
                want && $0 == "Output:" { want = 0; on = 1; getline; next }
                on && $0 == "<end of output>" { on = 0 }
                on { ring[n++ % 25] = $0 }
                END { for (i = (n > 25 ? n - 25 : 0); i < n; i++) print ring[i % 25] }' "$log" | cut -c1-300)
      done < "$list"
    fi
  else
    failed_tests+=("$name: ctest failed (no list of failed tests)")
  fi
  return 1
}
behind_pid=""
behind_args=()
on_exit() {
  # A build still running behind a stage that failed ends with the script.
  if [[ -n "$behind_pid" ]] && kill -0 "$behind_pid" 2>/dev/null; then
    pkill -TERM -P "$behind_pid" 2>/dev/null || true
    kill "$behind_pid" 2>/dev/null || true
  fi
  printf "\nstage times (%d jobs):\n" "$jobs"
  printf "  %s\n" "${stage_times[@]}"
  printf "  %-44s %6d s\n" total $SECONDS
  if (( ${#failed_checks[@]} > 0 )); then
    printf "\nfailed checks (the first lines of each):\n"
    printf "  %s\n" "${failed_checks[@]}"
  fi
  if (( ${#failed_ends[@]} > 0 )); then
    printf "\nhow the failed tests ended, with their last lines of output:\n"
    printf "  %s\n" "${failed_ends[@]}"
  fi
  if (( ${#failed_tests[@]} > 0 )); then
    printf "\nfailed tests (their output is above, under each stage):\n"
    printf "  %s\n" "${failed_tests[@]}"
  fi
}
trap on_exit EXIT

bash "$root/scripts/checkincludes.sh"
bash "$root/scripts/setup.sh"
stage "setup"

# The tree without the GUI libraries (-DHALX_BUILD_GUI=OFF): the engine, the basic tools, the
# updater's library, the renderer and the generators that need no GUI, their tests and
# benchmarks. It is the fast loop of engine work and is built and tested first, so that it keeps
# building; none of its tests needs a display. HALX_ONLY_NOGUI=1 stops the run after it.
status=0
nogui_build="${HALX_NOGUI_BUILD_DIR:-$build-nogui}"
cmake -S "$root" -B "$nogui_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALX_BUILD_GUI=OFF \
  -DHALX_BUILD_FUZZ=OFF > /dev/null
cmake --build "$nogui_build" --parallel "$jobs"
run_ctest "without the GUI" "$nogui_build" --parallel "$jobs" --timeout 600 || status=1
stage "build and tests without the GUI"
if [[ "${HALX_ONLY_NOGUI:-0}" == 1 ]]; then
  exit $status
fi

# The fuzz stage runs the address tree's fuzz targets: the Release tree leaves them out (a ninth
# of its compile time, their covered sources compiled a second time).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALX_BUILD_FUZZ=OFF
cmake --build "$build" --parallel "$jobs"
stage "release build"

# The sanitizer trees are built behind the test stages: each tree's build runs at a lower
# priority while the stage before it tests, taking the cores the tests leave idle (their last,
# longest cases run nearly alone). A build's output is kept in <tree>.build.log.
supp="$root/cmake/sanitizers"
tsan_build="${HALX_TSAN_BUILD_DIR:-$build-tsan}"
asan_build="${HALX_ASAN_BUILD_DIR:-$build-asan}"
sanitized_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DHALX_BUILD_BENCH=OFF)
sanitizers=1
[[ "${HALX_SKIP_SANITIZERS:-0}" == 1 ]] && sanitizers=0
# build_behind <tree> <cmake build arguments...>: starts the build in the background.
build_behind() {
  local tree="$1"
  shift
  behind_args=("$@")
  nice -n 10 cmake --build "$tree" --parallel "$jobs" "$@" > "$tree.build.log" 2>&1 &
  behind_pid=$!
}
# build_errors <log>: the lines that say why a build failed (a compiler's warnings can fill the
# log's tail).
build_errors() {
  grep -a -E -A4 '^FAILED: |error: |Killed|terminated|No space left' "$1" | cut -c1-300 | head -60 || true
}
# finish_behind <tree>: waits for the build behind. A build that failed beside the tests (a
# compiler killed when the machine's memory ran short, say) is built again in the foreground
# with as many jobs as the free memory holds; one that fails again shows why and ends the run.
finish_behind() {
  if wait "$behind_pid"; then
    tail -1 "$1.build.log"
    return
  fi
  echo "the build of $1 behind the tests failed; why:"
  build_errors "$1.build.log"
  local free_kib retry_jobs
  free_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
  retry_jobs=$(( free_kib / (1536 * 1024) ))
  (( retry_jobs > jobs )) && retry_jobs=$jobs
  (( retry_jobs < 1 )) && retry_jobs=1
  echo "building $1 again in the foreground ($retry_jobs jobs)"
  if cmake --build "$1" --parallel "$retry_jobs" "${behind_args[@]}" > "$1.retry.log" 2>&1; then
    tail -1 "$1.retry.log"
    return
  fi
  build_errors "$1.retry.log"
  tail -20 "$1.retry.log"
  echo "build of $1 failed (whole output in $1.build.log and $1.retry.log)"
  exit 1
}

# Test programs outside the list below are not built in the thread tree. The battery's sweep of
# block sizes and rates runs on one thread and takes a quarter of an hour under ThreadSanitizer:
# the other stages cover it. Of the editor in the bundle (its own X server) the opening and
# closing cases run there; the pointer walks over every control and the pictures are the other
# stages'.
tsan_targets=(halx_engine_tests halx_engine_library_tests
  wrapper_enginehost_tests wrapper_enginehost_content_tests wrapper_enginehost_alloc_tests
  wrapper_params_tests wrapper_runloop_tests wrapper_controller_tests
  wrapper_midi_handover_tests halx_battery_tests halx_plugin_statesync_tests halx_plugin_thread_tests
  halx_plugin_display_tests halx_plugin_vst2_tests
  halx_plugin_editor_tests message_timer_tests font_scan_tests)
tsan_exclude="${HALX_TSAN_EXCLUDE:-_NOT_BUILT|^PluginBattery[.]EveryBlockSizeAtEveryRate\$|^EditorHost[.](OpensAtEveryGuiSize|AKnobDragged|APresetRestored|ControlsOfOneParameter)|^EditorHost/EditorHostWalk[.]}"
if [[ $sanitizers == 1 ]]; then
  cmake -S "$root" -B "$tsan_build" "${sanitized_options[@]}" -DHALX_SANITIZE=thread -DHALX_BUILD_FUZZ=OFF > /dev/null
  build_behind "$tsan_build" --target "${tsan_targets[@]}"
fi

# The X server of the GUI stages. Without -noreset it resets whenever its last client leaves and
# drops the connections that reached it before it noticed: a test starting as another ends could
# find no display. The tests that use the keyboard focus, the pointer or the stacking of windows
# start an X server of their own beside it (OWN_DISPLAY in halx_add_test, cmake/halx_own_display.sh),
# so they run in parallel with the others.
xvfb_server="-screen 0 1920x1080x24 -noreset"

# Benchmarks are built above; run each briefly so a broken one is noticed (the editor's and the
# GUI's on a display of their own).
# (grep reads the whole list: one that stops at the match would end the writer with SIGPIPE,
# which pipefail takes for a failed test.)
if cmake --build "$build" --target help | grep '^run_benchmarks' > /dev/null; then
  xvfb-run -a -s "$xvfb_server" cmake --build "$build" --target run_benchmarks > "$build/benchmarks.log" 2>&1 \
    || { tail -50 "$build/benchmarks.log"; exit 1; }
fi
stage "benchmarks"

run_ctest "release" "$build" --parallel "$jobs" -LE gui --timeout 600 || status=1
if ctest --test-dir "$build" -N -L gui | grep 'Total Tests: [1-9]' > /dev/null; then
  ctest_launcher=(xvfb-run -a -s "$xvfb_server")
  run_ctest "release GUI" "$build" --parallel "$jobs" -L gui --timeout 600 || status=1
  ctest_launcher=()
fi
stage "release tests"

if [[ $sanitizers == 0 ]]; then
  exit $status
fi

# --- ThreadSanitizer ----------------------------------------------------------------------------
finish_behind "$tsan_build"
stage "thread sanitizer build (rest)"
cmake -S "$root" -B "$asan_build" "${sanitized_options[@]}" "-DHALX_SANITIZE=address;undefined" > /dev/null
build_behind "$asan_build"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$supp/tsan.supp"
run_ctest "thread sanitizer" "$tsan_build" --parallel "$jobs" -E "$tsan_exclude" -LE gui --timeout 1200 \
  || status=1
# The editors' tests on an X server: without a display named the plug-in makes no editor.
if ctest --test-dir "$tsan_build" -N -L gui | grep 'Total Tests: [1-9]' > /dev/null; then
  ctest_launcher=(xvfb-run -a -s "$xvfb_server")
  run_ctest "thread sanitizer GUI" "$tsan_build" --parallel "$jobs" -E "$tsan_exclude" -L gui --timeout 1200 \
    || status=1
  ctest_launcher=()
fi
unset TSAN_OPTIONS
stage "thread sanitizer tests"

# --- AddressSanitizer + UndefinedBehaviorSanitizer ------------------------------------------------
finish_behind "$asan_build"
stage "address + undefined sanitizer build (rest)"
# The pointer walk over every control of the editor in the bundle (four minutes of pointer
# events in Release, in four parts side by side) runs in the Release stage; here the in-process
# walk over the same description drives every control.
asan_gui_exclude="${HALX_ASAN_GUI_EXCLUDE:-^EditorHost/EditorHostWalk[.]}"
export ASAN_OPTIONS="abort_on_error=1 detect_leaks=1 detect_stack_use_after_return=1 check_initialization_order=1 strict_init_order=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1 abort_on_error=1 print_stacktrace=1 suppressions=$supp/ubsan.supp"
run_ctest "address sanitizer" "$asan_build" --parallel "$jobs" -LE gui --timeout 1200 || status=1
if ctest --test-dir "$asan_build" -N -L gui | grep 'Total Tests: [1-9]' > /dev/null; then
  ctest_launcher=(xvfb-run -a -s "$xvfb_server")
  run_ctest "address sanitizer GUI" "$asan_build" --parallel "$jobs" -L gui -E "$asan_gui_exclude" \
    --timeout 1200 || status=1
  ctest_launcher=()
fi
stage "address + undefined sanitizer tests"

# --- fuzzing: every target under the ASan/UBSan build and, with clang, the libFuzzer build --------
# (HALX_FUZZ_TOTAL_SECONDS, default 180, shared by all targets; see scripts/fuzz.sh)
bash "$root/scripts/fuzz.sh" || { status=1; failed_tests+=("fuzzing: see scripts/fuzz.sh's output above"); }
stage "fuzzing"

exit $status
