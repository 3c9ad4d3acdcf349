#!/usr/bin/env bash
# Installs what is missing, makes an optimised (-O2) build of the plug-in,
# the host and qxrun in build/release, then runs qxrun with the arguments
# given (examples/hello.qxs when there are none). Standard output is the
# script's alone: the build says nothing unless it fails, and then its log
# goes to standard error. The tests keep their own Debug and sanitizer
# builds (tools/test.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tools/packages.sh"
qx_install_missing >&2

dir="$root/build/release"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_SANITIZE=OFF \
         -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_C_FLAGS_RELEASE=-O2 &&
       cmake --build "$dir" -j "$(nproc)" --target qxrun; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build in $dir failed" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
[ $# -eq 0 ] && set -- "$root/examples/hello.qxs"
exec "$dir/host/qxrun" "$@"
