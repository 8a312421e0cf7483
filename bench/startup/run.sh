#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up: the wizard beside a bare Qt window of the same size, from launch to the first painted
# pixel under Xvfb, alternating run by run (and the same bare window linked with the FFmpeg
# libraries: what loading them at start would add, which the wizard no longer does); the wizard
# with an empty compressor cache (cold, it opens FFmpeg and probes every encoder) and with the
# cache of the run before (warm, FFmpeg is not opened); and reelkin-cli
# --list-codecs, cold and warm, beside reelkin-cli --version (what a start of the program costs
# before it does anything). Prints medians, the spread (min-max), the middle half of the values
# (quartiles) and the ratios: the ratio of the medians and, beside it, the median and quartiles
# of the ratios of the runs made side by side in one round.
# With BOOT_ROUNDS, last the first start after a boot: the wizard (its compressor cache kept) and
# the bare window in turn, the page cache dropped before each (as root), so that every library
# and file is read from the disk again. Dropping the cache slows down every other program on the
# machine for a moment, so these rounds run in batches of BOOT_BATCH with a pause of BOOT_PAUSE
# seconds between batches.
#
#   bash bench/startup/run.sh              7 rounds
#   ROUNDS=15 bash bench/startup/run.sh
#   ROUNDS=3 BOOT_ROUNDS=20 CORES=6,7 bash bench/startup/run.sh
#   ROUNDS=0 BOOT_ROUNDS=20 OTHER_WIZARD=/tmp/before/build/bench/app/reelkin bash bench/startup/run.sh
#
# Environment: ROUNDS (7), BOOT_ROUNDS (0: none), BOOT_BATCH (5), BOOT_PAUSE (15 s), CORES (the
# processors that the display, the watcher and the programs are pinned to, as taskset -c takes
# them; none: all), OTHER_WIZARD (the wizard of another build, started in turn with the others
# in every round: before and after a change measured under the same load), BUILD_DIR (the
# Release build, build/bench), JOBS (the build's parallel jobs, the processor count). Each
# program runs with a home, settings and cache folder of its own under a temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${ROUNDS:-7}
boot_rounds=${BOOT_ROUNDS:-0}
boot_batch=${BOOT_BATCH:-5}
boot_pause=${BOOT_PAUSE:-15}
cores=${CORES:-}
other_wizard=${OTHER_WIZARD:-}
build=${BUILD_DIR:-$root/build/bench}
jobs=${JOBS:-$(nproc)}
if [[ -n $other_wizard && ! -x $other_wizard ]]; then
  echo "run.sh: OTHER_WIZARD is not a program: $other_wizard" >&2
  exit 2
fi
((boot_batch > 0)) || boot_batch=1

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
ninja -C "$build" -j "$jobs" reelkin reelkin-cli bare_window bare_window_ffmpeg first_paint >/dev/null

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

# Everything started from here on runs on the given processors.
pinned() { if [[ -n $cores ]]; then taskset -c "$cores" "$@"; else "$@"; fi; }

# A display of our own, its screen black (-br), found free by Xvfb itself.
exec {display_pipe}<> <(:)
pinned Xvfb -displayfd "$display_pipe" -screen 0 800x600x24 -br -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -u "$display_pipe" number
export DISPLAY=:$number QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

paint() { pinned "$build/bench/startup/first_paint" "$@"; }
# Nanoseconds of one start of a command to its end, its output dropped.
nanoseconds() {
  local start end
  start=$(date +%s%N)
  pinned "$@" >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}

declare -a bare bare_ffmpeg warm cold other_warm list_warm list_cold version
paint "$build/app/reelkin" >/dev/null  # the first start of all: libraries into the page cache
[[ -n $other_wizard ]] && paint "$other_wizard" >/dev/null
for ((i = 1; i <= rounds; i++)); do
  bare+=("$(paint "$build/bench/startup/bare_window")")
  warm+=("$(paint "$build/app/reelkin")")
  [[ -n $other_wizard ]] && other_warm+=("$(paint "$other_wizard")")
  bare_ffmpeg+=("$(paint "$build/bench/startup/bare_window_ffmpeg")")
  rm -f "$cache_file"
  cold+=("$(paint "$build/app/reelkin")")
  version+=("$(nanoseconds "$build/cli/reelkin-cli" --version)")
  list_warm+=("$(nanoseconds "$build/cli/reelkin-cli" --list-codecs)")
  rm -f "$cache_file"
  list_cold+=("$(nanoseconds "$build/cli/reelkin-cli" --list-codecs)")
  echo "   round $i of $rounds done" >&2
done

# The first start after a boot: nothing of either program in the page cache. The programs of a
# round start in turn, the first of each round the next one of the list, so that none is always
# the one that runs just after a pause or just after another.
declare -a boot_bare boot_wizard boot_other
drop_caches() { sync; as_root sh -c 'echo 3 > /proc/sys/vm/drop_caches'; }
boot_start() {
  drop_caches
  case $1 in
    bare) boot_bare+=("$(paint "$build/bench/startup/bare_window")") ;;
    wizard) boot_wizard+=("$(paint "$build/app/reelkin")") ;;
    other) boot_other+=("$(paint "$other_wizard")") ;;
  esac
}
programs=(bare wizard)
[[ -n $other_wizard ]] && programs+=(other)
if ((boot_rounds > 0)); then paint "$build/app/reelkin" >/dev/null; fi  # the compressor cache
for ((i = 1; i <= boot_rounds; i++)); do
  for ((k = 0; k < ${#programs[@]}; k++)); do
    boot_start "${programs[$(((i - 1 + k) % ${#programs[@]}))]}"
  done
  echo "   first start $i of $boot_rounds done" >&2
  if ((i % boot_batch == 0 && i < boot_rounds)); then
    echo "   (a pause of $boot_pause s: the machine's other work gets its page cache back)" >&2
    sleep "$boot_pause"
  fi
done

python3 - "$rounds" "$cores" "${bare[*]}" "${bare_ffmpeg[*]}" "${warm[*]}" "${cold[*]}" \
  "${other_warm[*]}" "${version[*]}" "${list_warm[*]}" "${list_cold[*]}" "${boot_bare[*]}" \
  "${boot_wizard[*]}" "${boot_other[*]}" <<'PY'
import statistics, sys, os
rounds, cores = sys.argv[1], sys.argv[2]
(bare, bare_ffmpeg, warm, cold, other_warm, version, list_warm, list_cold, boot_bare,
 boot_wizard, boot_other) = ([float(v) for v in arg.split()] for arg in sys.argv[3:14])
version, list_warm, list_cold = ([v / 1e9 for v in values]
                                 for values in (version, list_warm, list_cold))
def quartiles(values):
    if len(values) < 2: return values[0], values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]
def row(name, values, peer=None):
    if not values: return
    m = statistics.median(values)
    low, high = quartiles(values)
    ratio = pair = "".ljust(17)
    if peer:
        ratio = f"{m / statistics.median(peer):6.2f}".ljust(17)
        # The runs of one round were made side by side, under the same load.
        pairs = [v / p for v, p in zip(values, peer)]
        pair_low, pair_high = quartiles(pairs)
        pair = f"{statistics.median(pairs):5.2f} ({pair_low:4.2f}-{pair_high:4.2f})".ljust(17)
    print(f"| {name:<44} | {m:7.3f} | {min(values):6.3f}-{max(values):6.3f} "
          f"| {low:6.3f}-{high:6.3f} | {ratio} | {pair} |")
pinning = f", pinned to processors {cores}" if cores else ""
boots = f" and {len(boot_bare)} first starts after a boot" if boot_bare else ""
print(f"\nStart-up under Xvfb, {rounds} alternating rounds{boots}, seconds "
      f"(load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors{pinning})\n")
print("| start                                        | median  | spread        | middle half   "
      "| ratio of medians  | ratio in a round  |")
print("|----------------------------------------------|---------|---------------|---------------"
      "|-------------------|-------------------|")
row("bare Qt window, launch to first paint", bare)
row("bare window linking FFmpeg, launch to paint", bare_ffmpeg, bare)
row("wizard, warm (cache kept), launch to paint", warm, bare)
row("other wizard build, warm, launch to paint", other_warm, bare)
row("wizard, cold (empty cache), launch to paint", cold, bare)
row("reelkin-cli --version", version)
row("reelkin-cli --list-codecs, warm", list_warm)
row("reelkin-cli --list-codecs, cold", list_cold)
if boot_bare:
    row("bare window, page cache dropped", boot_bare)
    row("wizard, page cache dropped (cache kept)", boot_wizard, boot_bare)
    row("other wizard build, page cache dropped", boot_other, boot_bare)
print("\nGoals: wizard warm at most 1.5 x the bare window; --list-codecs warm at most 0.1 s;"
      " a first start after boot (page cache dropped) at most 1.5 x the bare window's.")
PY
