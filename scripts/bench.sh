#!/bin/sh
# Sets up, builds and runs the benchmark (ours against the independent peers).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "$root/build/bench/kr_bench" "$@"
