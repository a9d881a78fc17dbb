#!/usr/bin/env bash
# Runs every fuzz target for a bounded total time, then exits non-zero on any finding:
#   - the targets of the AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan), around
#     our own mutation loop;
#   - where clang is installed, the same targets built by fuzz/libfuzzer with libFuzzer (everything
#     they link instrumented: the engine, the JUCE modules, the bundle, the updater's manager) in
#     build-libfuzzer, run coverage-guided by libFuzzer; each ends its run cleanly (its finish hook
#     runs when libFuzzer exits).
# Every corpus (seeds and regression inputs beside each target in fuzz/corpus/) runs first.
#   HALX_FUZZ_TOTAL_SECONDS  fuzzing time shared by all runs of the targets (default 180; 0
#                            replays the corpora only); start-up and corpus replay come on top
#   HALX_FUZZ_SEED           the mutation seed (default 1)
# Called by scripts/test.sh after its sanitizer build; alone, it builds what it runs:
#   HALX_FUZZ_TOTAL_SECONDS=3600 bash scripts/fuzz.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALX_BUILD_DIR:-$root/build}"
asan_build="${HALX_ASAN_BUILD_DIR:-$build-asan}"
libfuzzer_build="${HALX_LIBFUZZER_BUILD_DIR:-$build-libfuzzer}"
jobs="${HALX_JOBS:-$(nproc)}"
total="${HALX_FUZZ_TOTAL_SECONDS:-180}"
seed="${HALX_FUZZ_SEED:-1}"
supp="$root/cmake/sanitizers"
export CCACHE_BASEDIR="$root"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1 detect_leaks=1 detect_stack_use_after_return=1 check_initialization_order=1 strict_init_order=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$supp/lsan.supp print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1 abort_on_error=1 print_stacktrace=1 suppressions=$supp/ubsan.supp}"

if [[ ! -f "$asan_build/build.ninja" ]]; then
  cmake -S "$root" -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALX_BUILD_BENCH=OFF \
    "-DHALX_SANITIZE=address;undefined"
fi
# shellcheck disable=SC2046
cmake --build "$asan_build" --parallel "$jobs" --target $(awk '{ n = split($1, p, "/"); print p[n] }' \
  "$asan_build/fuzz/fuzz_targets.txt")

libfuzzer_list=""
clangxx="$(command -v clang++-14 || command -v clang++ || true)"
if [[ -n "$clangxx" && -n "$(command -v "${clangxx/++/}" || true)" ]]; then
  if [[ ! -f "$libfuzzer_build/build.ninja" ]]; then
    CC="${clangxx/++/}" CXX="$clangxx" cmake -S "$root/fuzz/libfuzzer" -B "$libfuzzer_build" -G Ninja
  fi
  # shellcheck disable=SC2046
  cmake --build "$libfuzzer_build" --parallel "$jobs" --target $(awk '{ n = split($1, p, "/"); print p[n] }' \
    "$libfuzzer_build/fuzz_targets.txt")
  libfuzzer_list="$libfuzzer_build/fuzz_targets.txt"
else
  echo "fuzz: no clang; the libFuzzer targets are left out"
fi

mapfile -t asan_lines < <(grep -v '^$' "$asan_build/fuzz/fuzz_targets.txt")
libfuzzer_lines=()
[[ -n "$libfuzzer_list" ]] && mapfile -t libfuzzer_lines < <(grep -v '^$' "$libfuzzer_list")
runs=$(( ${#asan_lines[@]} + ${#libfuzzer_lines[@]} ))
seconds=$(( runs > 0 ? total / runs : 0 ))
echo "fuzz: $runs runs of the targets, $seconds s each (HALX_FUZZ_TOTAL_SECONDS=$total)"

findings="$asan_build/fuzz-findings"
mkdir -p "$findings"
status=0
started=$SECONDS
for line in "${asan_lines[@]}"; do
  read -r target corpus <<< "$line"
  name="$(basename "$target")"
  bound=(--seconds="$seconds" --seed="$seed")
  # No time: the corpus is replayed once.
  if [[ "$seconds" -eq 0 ]]; then bound=(); fi
  if ! "$target" "${bound[@]}" --crash-dir="$findings" "$corpus" > "$findings/$name.log" 2>&1; then
    echo "fuzz: $name found a fault (input in $findings/crash-$name.bin):"
    tail -60 "$findings/$name.log"
    status=1
  else
    grep -h "runs in\|input(s) ran" "$findings/$name.log" || tail -1 "$findings/$name.log"
  fi
done

for line in "${libfuzzer_lines[@]}"; do
  read -r target corpus <<< "$line"
  name="$(basename "$target")"
  # New inputs go to a scratch folder; the committed corpus is only read.
  scratch="$libfuzzer_build/corpus/$name"
  mkdir -p "$scratch"
  options=(-seed="$seed" -artifact_prefix="$findings/$name-" -print_final_stats=1 -timeout=20 -rss_limit_mb=4096)
  if [[ "$seconds" -gt 0 ]]; then options+=(-max_total_time="$seconds"); else options+=(-runs=0); fi
  # That tree links the sanitizer run time as a shared library, after the C++ library that
  # libFuzzer brings (which allocates nothing before the run time is up).
  if ! ASAN_OPTIONS="$ASAN_OPTIONS verify_asan_link_order=0" \
      "$target" "${options[@]}" "$scratch" "$corpus" > "$findings/$name-libfuzzer.log" 2>&1; then
    echo "fuzz: $name (libFuzzer) found a fault (input in $findings/$name-*):"
    tail -60 "$findings/$name-libfuzzer.log"
    status=1
  else
    echo "$name (libFuzzer): $(grep -h 'stat::number_of_executed_units' "$findings/$name-libfuzzer.log" | awk '{print $2}') runs," \
      "$(grep -ho 'cov: [0-9]*' "$findings/$name-libfuzzer.log" | tail -1)"
  fi
done
echo "fuzz: $((SECONDS - started)) s running the targets"
exit $status
