#!/usr/bin/env bash
# Installs what is missing, makes an optimised (-O2) build of the plug-in,
# the host and qxrun in build/release, then runs qxrun with the arguments
# given (examples/hello.qxs when there are none). The tests keep their own
# Debug and sanitizer builds (tools/test.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tools/packages.sh"
qx_install_missing

dir="$root/build/release"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_C_FLAGS_RELEASE=-O2 >/dev/null
cmake --build "$dir" -j "$(nproc)" --target qxrun
[ $# -eq 0 ] && set -- "$root/examples/hello.qxs"
exec "$dir/host/qxrun" "$@"
