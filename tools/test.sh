#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build and an AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
qx_install_missing

jobs=$(nproc)
for config in normal sanitize; do
  dir="build/$config"
  sanitize=OFF
  [ "$config" = sanitize ] && sanitize=ON
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=$sanitize >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests: $config build"
  (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 ctest -j "$jobs" --output-on-failure)
done
