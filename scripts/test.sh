#!/bin/sh
# Sets up, builds and runs every test: once in the release build, then once
# more under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
# Display tests need an X server: when none is set, the runs go under xvfb-run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
jobs=$(nproc)
# Each test carries its own time limit (tests/CMakeLists.txt); --timeout is
# the backstop for any test without one, so that a hang fails by its name.
run() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 300 -j"$jobs"
  else
    ctest --output-on-failure --timeout 300 -j"$jobs"
  fi
}
echo "== release build"
(cd "$root/build" && run)
[ "${KR_SKIP_SANITIZERS:-0}" = 1 ] && exit 0
san="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$san" -DCMAKE_C_FLAGS="$san" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
echo "== sanitizer build"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1"
(cd "$root/build-asan" && run)
