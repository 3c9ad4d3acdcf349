#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer and the fuzzer's coverage, in build/fuzz) and runs the five of
# them at once, SECONDS each (default 60), WORKERS processes per target
# (default 1). Any crash, sanitizer report, assertion, leak or hung input
# fails the run; the inputs are kept in build/fuzz/findings/.
#
#   bash tools/fuzz.sh [--ci] [--only TARGET] [SECONDS] [WORKERS]
#
# --ci starts from the seed corpus alone with a fixed seed, so a run repeats
# the same search; otherwise the corpus in build/fuzz/corpus/ grows from run
# to run and each run searches afresh. --only runs one target (lexer,
# prepass, compile, run or generate).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
qx_install_missing

ci=0
targets=(lexer prepass compile run generate)
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) ci=1; shift ;;
    --only) targets=("$2"); shift 2 ;;
    *) break ;;
  esac
done
seconds=${1:-60}
workers=${2:-1}

dir=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DQX_FUZZ=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target fuzz_targets

# The seeds: every script of the tests and the examples, and the script
# snippets in the tests' sources.
seeds="$dir/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
find tests examples -name '*.qxs' | while read -r script; do
  cp "$script" "$seeds/$(echo "$script" | tr / _)"
done
find tests -name '*.cpp' -not -path 'tests/fuzz/*' -print0 | sort -z |
  xargs -0 "$dir/tests/fuzz/fuzz_seeds" "$seeds" >/dev/null
# The program generator reads bytes as choices, not text: its seeds are its
# own family of inputs.
generator_seeds="$dir/generator-seeds"
rm -rf "$generator_seeds"
mkdir -p "$generator_seeds"
"$dir/tests/fuzz/fuzz_program" --seeds "$generator_seeds" 64

findings="$dir/findings"
mkdir -p "$findings"
if [ $ci -eq 1 ]; then
  corpus="$dir/ci-corpus"
  rm -rf "$corpus"
  seed=(-seed=1)
else
  corpus="$dir/corpus"
  seed=()
fi

# A single input may take this long (a compile that hangs); a script's run
# has its own, smaller budget inside the run target.
options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=4095
         -print_final_stats=1 "${seed[@]}")
[ "$workers" -gt 1 ] && options+=(-fork="$workers" -ignore_crashes=1)
# The largest single allocation a script gets; past it the engine sees
# failure, as an -O2 host's allocator would report it.
export ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1024:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== fuzzing ${targets[*]}: ${seconds} s each, $workers worker(s) per target"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$corpus/$target"
  rm -f "$findings/$target"-*
  if [ "$target" = generate ]; then
    own=("$corpus/$target" "$generator_seeds")
  else
    own=(-dict="$dir/tests/fuzz/keywords.dict" "$corpus/$target" "$seeds")
  fi
  "$dir/tests/fuzz/fuzz_$target" "${options[@]}" -artifact_prefix="$findings/$target-" \
    "${own[@]}" >"$dir/fuzz_$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  # A slow input (over 10 seconds) is kept too, but only a hang past the
  # timeout counts.
  kept=$(find "$findings" -name "$target-*" -not -name "$target-slow-unit-*" | wc -l)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz_$target.log" | grep -o '[0-9]*$' || true)
  # The fork mode's parent counts its workers' inputs in its status lines
  # (its own final count is 0).
  [ "$workers" -gt 1 ] && runs=$(grep -o '^#[0-9]*: cov' "$dir/fuzz_$target.log" | tail -1 | tr -dc 0-9 || true)
  if [ $status -ne 0 ] || [ "$kept" -ne 0 ]; then
    failed=1
    echo "FAILED (fuzz_$target, status $status, $kept input(s) kept in $findings):"
    grep -B2 -A30 -m1 -E '^==[0-9]+==ERROR|runtime error|assertion reached|the run ended|^check [0-9]+:|ERROR: libFuzzer' \
      "$dir/fuzz_$target.log" || tail -5 "$dir/fuzz_$target.log"
    # The fork mode keeps its workers' reports to itself: replay each input.
    find "$findings" -name "$target-*" -not -name "$target-slow-unit-*" | sed "s|^|  replay: $dir/tests/fuzz/fuzz_$target |"
  else
    echo "fuzz_$target: ${runs:-?} inputs, no finding"
  fi
done
exit $failed
