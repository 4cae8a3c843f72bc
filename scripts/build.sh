#!/bin/sh
# Configures and builds into build/ (Release with assertions off; warnings are errors).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKR_WERROR=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)"
