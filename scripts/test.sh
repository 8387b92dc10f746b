#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#  1. the display-free wire tests under AddressSanitizer/UBSan,
#  2. the receiver-thread tests under ThreadSanitizer,
#  3. the whole suite (unit, GUI under Xvfb, end-to-end) in the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

JOBS=${JOBS:-2}
run_ctest() { ctest --test-dir "$1" --output-on-failure -j"$JOBS" "${@:2}"; }

echo "== sanitizers: address + undefined (wire code)"
cmake -S . -B build-asan -DZV_SANITIZE=address -DZV_TERM_ONLY=ON -DZV_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$JOBS"
ASAN_OPTIONS=detect_leaks=1 run_ctest build-asan

echo "== sanitizers: thread (receiver thread)"
cmake -S . -B build-tsan -DZV_SANITIZE=thread -DZV_TERM_ONLY=ON -DZV_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan -j"$JOBS"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build-tsan -R 'Thread|Receiver'

echo "== full suite"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS"
bash scripts/test-env.sh ctest --test-dir build --output-on-failure -j"$JOBS"
