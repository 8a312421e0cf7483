#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up: the wizard beside a bare Qt window of the same size, from launch to the first painted
# pixel under Xvfb, alternating run by run (and the same bare window linked with the FFmpeg
# libraries: what loading them at start would add, which the wizard no longer does); the wizard
# with an empty compressor cache (cold, it opens FFmpeg and probes every encoder) and with the
# cache of the run before (warm, FFmpeg is not opened); and reelkin-cli
# --list-codecs, cold and warm, beside reelkin-cli --version (what a start of the program costs
# before it does anything). Prints medians, the spread (min-max) and the ratios.
# With BOOT_ROUNDS, last the first start after a boot: the wizard (its compressor cache kept) and
# the bare window in turn, the page cache dropped before each (as root), so that every library
# and file is read from the disk again.
#
#   bash bench/startup/run.sh              7 rounds
#   ROUNDS=15 bash bench/startup/run.sh
#   ROUNDS=3 BOOT_ROUNDS=5 bash bench/startup/run.sh
#
# Environment: ROUNDS (7), BOOT_ROUNDS (0: none; it slows down everything else running on the
# machine for a while), BUILD_DIR (the Release build, build/bench). Each program runs with a
# home, settings and cache folder of its own under the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${ROUNDS:-7}
boot_rounds=${BOOT_ROUNDS:-0}
build=${BUILD_DIR:-$root/build/bench}

as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }
need_package() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$1"
}
need_package xvfb
need_package libx11-dev

echo "== building (Release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELKIN_TESTS=OFF \
  -DREELKIN_BENCH=ON >/dev/null
ninja -C "$build" -j "$(nproc)" reelkin reelkin-cli bare_window bare_window_ffmpeg first_paint >/dev/null

home=$(mktemp -d "${TMPDIR:-/tmp}/reelkin-startup-bench.XXXXXX")
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cache_file=$XDG_CACHE_HOME/reelkin/compressors

# A display of our own, its screen black (-br), found free by Xvfb itself.
exec {display_pipe}<> <(:)
Xvfb -displayfd "$display_pipe" -screen 0 800x600x24 -br -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -u "$display_pipe" number
export DISPLAY=:$number QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

paint() { "$build/bench/startup/first_paint" "$@"; }
# Nanoseconds of one start of a command to its end, its output dropped.
nanoseconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}

declare -a bare bare_ffmpeg warm cold list_warm list_cold version
paint "$build/app/reelkin" >/dev/null  # the first start of all: libraries into the page cache
for ((i = 1; i <= rounds; i++)); do
  bare+=("$(paint "$build/bench/startup/bare_window")")
  warm+=("$(paint "$build/app/reelkin")")
  bare_ffmpeg+=("$(paint "$build/bench/startup/bare_window_ffmpeg")")
  rm -f "$cache_file"
  cold+=("$(paint "$build/app/reelkin")")
  version+=("$(nanoseconds "$build/cli/reelkin-cli" --version)")
  list_warm+=("$(nanoseconds "$build/cli/reelkin-cli" --list-codecs)")
  rm -f "$cache_file"
  list_cold+=("$(nanoseconds "$build/cli/reelkin-cli" --list-codecs)")
  echo "   round $i of $rounds done" >&2
done

# The first start after a boot: nothing of either program in the page cache.
declare -a boot_bare boot_wizard
drop_caches() { sync; as_root sh -c 'echo 3 > /proc/sys/vm/drop_caches'; }
for ((i = 1; i <= boot_rounds; i++)); do
  # The first of each round alternating.
  if ((i % 2)); then
    drop_caches; boot_bare+=("$(paint "$build/bench/startup/bare_window")")
    drop_caches; boot_wizard+=("$(paint "$build/app/reelkin")")
  else
    drop_caches; boot_wizard+=("$(paint "$build/app/reelkin")")
    drop_caches; boot_bare+=("$(paint "$build/bench/startup/bare_window")")
  fi
  echo "   first start $i of $boot_rounds done" >&2
done

python3 - "$rounds" "${bare[*]}" "${bare_ffmpeg[*]}" "${warm[*]}" "${cold[*]}" "${version[*]}" \
  "${list_warm[*]}" "${list_cold[*]}" "${boot_bare[*]}" "${boot_wizard[*]}" <<'PY'
import statistics, sys, os
rounds = sys.argv[1]
bare, bare_ffmpeg, warm, cold, version, list_warm, list_cold, boot_bare, boot_wizard = (
    [float(v) for v in arg.split()] for arg in sys.argv[2:11])
version, list_warm, list_cold = ([v / 1e9 for v in values]
                                 for values in (version, list_warm, list_cold))
def row(name, values, peer=None):
    m = statistics.median(values)
    ratio = f"{m / statistics.median(peer):6.2f}" if peer else "      "
    print(f"| {name:<44} | {m:7.3f} | {min(values):6.3f}-{max(values):6.3f} | {ratio} |")
print(f"\nStart-up under Xvfb, {rounds} alternating rounds, seconds "
      f"(load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors)\n")
print("| start                                        | median  | spread        | ratio  |")
print("|----------------------------------------------|---------|---------------|--------|")
row("bare Qt window, launch to first paint", bare)
row("bare window linking FFmpeg, launch to paint", bare_ffmpeg, bare)
row("wizard, warm (cache kept), launch to paint", warm, bare)
row("wizard, cold (empty cache), launch to paint", cold, bare)
row("reelkin-cli --version", version)
row("reelkin-cli --list-codecs, warm", list_warm)
row("reelkin-cli --list-codecs, cold", list_cold)
if boot_bare:
    row("bare window, page cache dropped", boot_bare)
    row("wizard, page cache dropped (cache kept)", boot_wizard, boot_bare)
print("\nGoals: wizard warm at most 1.5 x the bare window; --list-codecs warm at most 0.1 s;"
      " a first start after boot (page cache dropped) at most 1.5 x the bare window's.")
PY
