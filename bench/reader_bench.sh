#!/bin/sh
# Reader benchmark, built and run by hand (not part of the default build or of CI):
#   bench/reader_bench.sh [rounds]
# Builds the program's library in build-reader-bench (Release) and times ReadCaveFile on
# generated cave files (see reader_bench.cpp).
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-reader-bench"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCAVALITH_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target cavalith_core -j4 >/dev/null
g++ -std=c++20 -O2 -Wall -Wextra -Wshadow -I"$top/src" "$top/bench/reader_bench.cpp" \
  "$build/libcavalith_core.a" -o "$build/reader_bench"
"$build/reader_bench" "$@"
