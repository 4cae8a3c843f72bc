#!/bin/sh
# Sets up, builds and runs the benchmark (ours against the independent peers).
# The tasks' benchmarks make the program's window: when no display is set,
# the run goes under xvfb-run, as the tests' does.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/bench/kr_bench" "$@"
fi
exec "$root/build/bench/kr_bench" "$@"
