#!/usr/bin/env bash
# Makes the profile-guided optimised build of the plug-in, the host and qxrun
# in build/release: an instrumented -O2 build first runs the test scripts
# (compile and run; not the benchmark sources), then the same tree is built
# again with -O2 and the counts those runs left. PGO=0 makes the plain -O2
# build instead, as tools/run.sh does. The profile is redone only when a
# source under src/ or host/ changed since it was taken.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tools/packages.sh"
qx_install_missing

dir="$root/build/release"
configure() {
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_SANITIZE=OFF \
    "-DCMAKE_CXX_FLAGS_RELEASE=$1" -DCMAKE_C_FLAGS_RELEASE=-O2 \
    "-DCMAKE_SHARED_LINKER_FLAGS=$2" "-DCMAKE_EXE_LINKER_FLAGS=$2" >/dev/null
}
build() { cmake --build "$dir" -j "$(nproc)" --target qxrun >/dev/null; }

if [ "${PGO:-1}" = 0 ]; then
  configure -O2 ""
  build
  exit 0
fi

profile="$dir/pgo-profile"
sources="$(cd "$root" && find src host CMakeLists.txt -type f -print0 | sort -z |
           xargs -0 md5sum | md5sum | cut -d' ' -f1)"
use="-O2 -fprofile-use -fprofile-partial-training -Wno-missing-profile -fprofile-dir=$profile"
if [ "$(cat "$dir/pgo-sources" 2>/dev/null)" != "$sources" ]; then
  rm -rf "$profile" "$dir/pgo-sources"
  configure "-O2 -fprofile-generate -fprofile-update=single -fprofile-dir=$profile" -fprofile-generate
  build
  # Scripts that fail, wait for input or run long are part of the mix; none
  # may hold the build up.
  while IFS= read -r -d '' script; do
    timeout 20 "$dir/host/qxrun" "$script" </dev/null >/dev/null 2>&1 || true
  done < <(find "$root/tests" -name '*.qxs' -print0 | sort -z)
  configure "$use" ""
  build
  echo "$sources" >"$dir/pgo-sources"
else
  configure "$use" ""
  build
fi
