#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Reelkin and runs its tests: every test in a plain build; then, in a build with
# AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer at -O1, every test but those
# that run the installed files or reelkin-cli as a child process (labels install and process),
# which the plain suite has run; then each fuzz target briefly on its seed corpus.
# Headless: tests use Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# Unchanged sources compile once for all builds of this machine (the cache is only a speed-up).
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# run_suite DIR "CTEST ARGUMENTS" CMAKE ARGUMENTS...
run_suite() {
  local dir=$1 select=$2; shift 2
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # shellcheck disable=SC2086 # the selection is words for ctest
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 $select
}

echo "== build and test"
run_suite build/test "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== build and test with sanitizers (${SECONDS} s so far)"
# Leaks inside system libraries (named in the file) are not ours; any other leak fails a test.
# At -O1 the tests run in a fraction of -O0's time, with the assertions on; line tables alone
# (-g1) are what the sanitizers' reports need, and cost less to compile than full debug records.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan-suppressions.txt:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build/asan "--label-exclude install|process" -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" -DREELKIN_SANITIZE=ON
echo "== fuzz targets on their seeds and a few thousand new inputs (${SECONDS} s so far)"
RUNS=3000 bash fuzz/run.sh
echo "== done in ${SECONDS} s"
