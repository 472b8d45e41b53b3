#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs them side by side for a given time each. Fails when any target meets a crash, a
# sanitizer report, a leak, a timeout or an out-of-memory.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS: time per target (default 60). TARGET: cave_reader (the cave file read into the cave
# table), cave_file (read and drawn), check (the cave file checked, every finding held to what
# the check promises), preferences, item_graphics, template, deflate (the deflate encoder on any
# bytes with any options), http_request (the preview's reading and answering of a request;
# default: all eight). Each target's report names its inputs a second.
# Environment: FUZZ_BUILD_DIR (default build-fuzz in the repository), FUZZ_FORKS (worker
# processes per target, default 1), FUZZ_SEED (libFuzzer's random seed, for a repeatable run;
# default: a new one each run), CXX (a clang++; default clang++-14 or clang++).
#
# The corpus grows in $FUZZ_BUILD_DIR/corpus/<target>, seeded from fuzz/seeds/<target> (the two
# cave-file targets share fuzz/seeds/cave_file); inputs that fail land in
# $FUZZ_BUILD_DIR/artifacts/<target>/ and the output of each target in
# $FUZZ_BUILD_DIR/logs/<target>.log.
set -uo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(cave_reader cave_file check preferences item_graphics template deflate http_request)
build="${FUZZ_BUILD_DIR:-$repo/build-fuzz}"
build="$(mkdir -p "$build" && cd "$build" && pwd)"
forks="${FUZZ_FORKS:-1}"

# Longest input per target: somewhat above the largest seed. A cave file of 8 KB holds more than
# the 60 caves that the table keeps, while longer ones, each a whole game of many caves and
# levels, would only slow every input down. The deflate input stays within 4 KB and its
# options: the encoder's cost grows with the input's length times its cuts and pieces (see
# fuzz/fuzz_deflate.cpp), and the stored blocks' limit of 65535 bytes is the unit tests'.
max_len() {
  case "$1" in
    cave_reader | cave_file | check) echo 8192 ;;
    preferences) echo 4096 ;;
    item_graphics) echo 8192 ;;
    template) echo 12288 ;;
    deflate) echo 4104 ;;
    http_request) echo 9000 ;;
    *) echo "unknown fuzz target: $1" >&2; exit 2 ;;
  esac
}
for t in "${targets[@]}"; do max_len "$t" >/dev/null || exit 2; done

# The folder of a target's seeds.
seeds() {
  case "$1" in
    cave_reader) echo "$repo/fuzz/seeds/cave_file" ;;
    *) echo "$repo/fuzz/seeds/$1" ;;
  esac
}

cxx="${CXX:-}"
if [ -z "$cxx" ]; then
  for candidate in clang++-14 clang++; do
    if command -v "$candidate" >/dev/null; then cxx="$candidate"; break; fi
  done
fi
[ -n "$cxx" ] || { echo "fuzz/run.sh: no clang++ found (install clang-14 and libclang-rt-14-dev)" >&2; exit 2; }

echo "== building the fuzz targets in $build"
cmake -S "$repo" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCAVALITH_FUZZ=ON -DCAVALITH_BUILD_TESTS=OFF -DCAVALITH_WERROR=ON >/dev/null || exit 2
cmake --build "$build" -j4 --target "${targets[@]/#/fuzz_}" >/dev/null || exit 2

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

pids=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  scratch="$build/scratch/$t"
  mkdir -p "$corpus" "$artifacts" "$scratch" "$build/logs"
  cp -n "$(seeds "$t")/"* "$corpus/" 2>/dev/null || true
  args=("$corpus" -dict="$repo/fuzz/cavalith.dict" -max_len="$(max_len "$t")"
        -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10
        -artifact_prefix="$artifacts/" -print_final_stats=1)
  [ -n "${FUZZ_SEED:-}" ] && args+=(-seed="$FUZZ_SEED")
  if [ "$forks" -gt 1 ]; then
    # Fork mode ignores crashes, timeouts and OOMs unless told otherwise.
    args+=(-fork="$forks" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
  fi
  echo "== fuzz_$t for $seconds s ($forks process(es)), corpus $corpus"
  # The targets work in a scratch folder of their own below TMPDIR.
  TMPDIR="$scratch" "$build/fuzz_$t" "${args[@]}" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  log="$build/logs/$t.log"
  wait "${pids[$i]}"
  status=$?
  rm -rf "$build/scratch/$t"
  if [ $status -ne 0 ] ||
     grep -qE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: ' "$log"; then
    echo "FAIL fuzz_$t (exit status $status); see $log and $build/artifacts/$t/"
    grep -m5 -E 'ERROR:|runtime error:|SUMMARY:|Test unit written' "$log"
    failed=1
    continue
  fi
  # The last status line of libFuzzer: "#<execs> DONE cov: <n> ft: <n> corp: <n>/<size> ..."
  last="$(grep -E '^#[0-9]+' "$log" | tail -1)"
  execs="$(grep -m1 -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$')"
  [ -n "$execs" ] || execs="$(echo "$last" | grep -oE '^#[0-9]+' | tr -d '#')"  # fork mode
  # Inputs a second: libFuzzer's own figure of the run, else the executions over the time.
  rate="$(echo "$last" | grep -oE 'exec/s: [0-9]+' | grep -oE '[0-9]+$')"
  [ -n "$rate" ] || rate=$(( ${execs:-0} / (seconds > 0 ? seconds : 1) ))
  echo "ok   fuzz_$t: ${execs:-?} executions, $rate inputs a second; last status: $last; corpus $(ls "$build/corpus/$t" | wc -l) files"
done
exit $failed
