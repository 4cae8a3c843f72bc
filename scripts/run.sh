#!/bin/sh
# Sets up, builds and starts Kravelo (needs an X11 desktop). Arguments go to
# the program: a container's path opens it on the Decrypt page.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKR_WERROR=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target kravelo
exec "$root/build/kravelo/kravelo" "$@"
