#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build and an AddressSanitizer + UndefinedBehaviorSanitizer build. After
# ctest (one process per test) every test binary runs once more as a whole,
# twice over in shuffled order, so state one test leaves behind shows in the
# next. Last, each fuzz target runs for a minute from the seed corpus
# (tools/fuzz.sh --ci).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
qx_install_missing

jobs=$(nproc)

# Runs each test binary of a build with its tests repeated and shuffled, in
# parallel; prints the log of every binary that fails. The binaries get the
# decimal-comma locale ctest made, as under ctest, so the locale tests run
# here too, where state one test leaks into the next would show.
# The long size tests (deep chains, linear-growth checks, the generated
# programs and folding table) build up no state between tests and already ran
# once under ctest; they stay out of this stage to keep it short.
long_size_tests='*OnASmallThread:CompileScaling.*:FoldingTable.*:*LargeScripts.*:GeneratedPrograms.*'
repeat_and_shuffle() {
  local dir=$1
  find "$PWD/$dir/tests" -type f -name '*_tests' -perm -u+x | sort |
    QX_LONG_SIZE_TESTS="$long_size_tests" QX_DECIMAL_COMMA_LOCALE="$PWD/$dir/locale/de_DE.UTF-8" xargs -P "$jobs" -I{} sh -c '
      cd "$(dirname "$1")" &&
      "$1" --gtest_repeat=2 --gtest_shuffle --gtest_brief=1 --gtest_filter="-$QX_LONG_SIZE_TESTS" >"$1.repeat.log" 2>&1 ||
      { echo "FAILED (repeat and shuffle): $1"; cat "$1.repeat.log"; exit 1; }' _ {}
}
for config in normal sanitize; do
  dir="build/$config"
  sanitize=OFF
  [ "$config" = sanitize ] && sanitize=ON
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=$sanitize >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests: $config build"
  (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 ctest -j "$jobs" --output-on-failure)
  echo "== tests repeated and shuffled: $config build"
  ASAN_OPTIONS=detect_leaks=1 repeat_and_shuffle "$dir"
done
echo "== fuzzing, 60 seconds per target"
bash tools/fuzz.sh --ci 60
