#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer, in build/fuzz)
# and runs them on their seed corpora (made by fuzz/make-seeds.py).
#
#   bash fuzz/run.sh                    every target on its seeds plus RUNS new inputs (CI)
#   bash fuzz/run.sh TARGET RUNS        one target for RUNS inputs, e.g. bmp_fuzzer 1000000
#
# Limits of every run: 1 s per input, 2 GB of memory, leaks reported. New inputs that reach new
# code are kept in build/fuzz/corpus/TARGET for the next run; a failing input is written to
# build/fuzz/ as crash-*, leak-*, timeout-* or oom-*, and the script fails. Once fixed, such an
# input goes into fuzz/regressions/TARGET, which every run and the picture tests read again.
# Environment: RUNS (new inputs per target for the first form, 3000).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
targets=(bmp_fuzzer picture_fuzzer png_fuzzer tiff_fuzzer webp_fuzzer jpeg_frame_fuzzer jasc_fuzzer
         palette_record_fuzzer compressor_cache_fuzzer sound_fuzzer)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DREELKIN_SANITIZE=ON -DREELKIN_FUZZ=ON -DREELKIN_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
rm -rf "$build/seeds"
python3 fuzz/make-seeds.py "$build/seeds"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

run() {
  local target=$1 runs=$2
  local corpus=$build/corpus/$target
  mkdir -p "$corpus"
  echo "== $target: $runs inputs"
  local inputs=("corpus/$target" "seeds/$target")
  [[ -d "fuzz/regressions/$target" ]] && inputs+=("../../fuzz/regressions/$target")
  # Inputs are numbered from the seeds on; the corpus folder comes first, so new finds go there.
  (cd "$build" && "fuzz/$target" -runs="$runs" -timeout=1 -rss_limit_mb=2048 \
     -malloc_limit_mb=2048 -print_final_stats=1 "${inputs[@]}")
}

if [[ $# -ge 1 ]]; then
  run "$1" "${2:-1000000}"
else
  for target in "${targets[@]}"; do run "$target" "${RUNS:-3000}"; done
fi
