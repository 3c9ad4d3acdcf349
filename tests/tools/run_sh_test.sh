#!/usr/bin/env bash
# tools/run.sh keeps standard output for the script: a build that works says
# nothing, a build that fails shows its log on standard error and the run
# stops. run.sh is copied into a scratch tree and meets a stand-in cmake
# there, whose "build" prints like a real one and leaves a stand-in qxrun.
# usage: run_sh_test.sh SOURCE_ROOT
set -euo pipefail
source_root=$1
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tools" "$scratch/bin" "$scratch/tmp"
cp "$source_root/tools/run.sh" "$source_root/tools/packages.sh" "$scratch/tools/"
cat >"$scratch/bin/cmake" <<'STUB'
#!/usr/bin/env bash
echo "-- Configuring done"
echo "[1/2] Building CXX object host/qxrun.cpp.o"
[ -n "${STUB_BUILD_FAILS:-}" ] && { echo "FAILED: host/qxrun"; exit 1; }
if [ "$1" = --build ]; then
  mkdir -p "$2/host"
  printf '#!/bin/sh\necho "script output: $*"\n' >"$2/host/qxrun"
  chmod +x "$2/host/qxrun"
fi
STUB
chmod +x "$scratch/bin/cmake"
export PATH="$scratch/bin:$PATH" TMPDIR="$scratch/tmp"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out="$(bash "$scratch/tools/run.sh" a.qxs one 2>"$scratch/err")" || fail "a working build ended with status $?"
[ "$out" = "script output: a.qxs one" ] || fail "standard output is not the script's alone: '$out'"
[ ! -s "$scratch/err" ] || fail "a working build wrote to standard error: $(cat "$scratch/err")"

status=0
out="$(STUB_BUILD_FAILS=1 bash "$scratch/tools/run.sh" a.qxs 2>"$scratch/err")" || status=$?
[ "$status" -ne 0 ] || fail "a failed build ended with status 0"
[ -z "$out" ] || fail "a failed build wrote to standard output: '$out'"
grep -q "FAILED: host/qxrun" "$scratch/err" || fail "the failed build's log is not on standard error"
[ -z "$(ls -A "$scratch/tmp")" ] || fail "run.sh left its build log behind"
exit $((failures > 0))
