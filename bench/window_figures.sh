#!/bin/bash
# Figures of the window back end under a virtual X server: start to first frame, CPU while
# the program waits for a key and during a busy tick pause, peak memory, and a screenshot of
# the real window taken with ImageMagick's import.
#
#   bench/window_figures.sh [BUILD_DIR]      (default: build-sdl beside this script's folder)
#   bench/window_figures.sh BUILD_DIR peer [ROUNDS]   (only section 4, default 3 rounds)
#
# Section 4 measures the book's window beside Debian's dosbox at its own prompt (sound off,
# nothing of the book in it; `make bench-startup` installs it), in one interleaved series.
#
# Needs Xvfb, xdotool and ImageMagick. Writes its numbers on standard output and the
# screenshot to $BUILD_DIR/window-figures/.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build-sdl}" && pwd)
out="$build/window-figures"
mkdir -p "$out"
hz=$(getconf CLK_TCK)

# A virtual X server of our own, on the first free display number from 57 up, unless
# WINDOW_FIGURES_DISPLAY names one that runs already.
xvfb_pid=""
if [ -n "${WINDOW_FIGURES_DISPLAY:-}" ]; then
  display=$WINDOW_FIGURES_DISPLAY
else
  n=57
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  display=:$n
  # -noreset: a desktop's X server does not regenerate itself each time its last client
  # leaves; Xvfb by default does, and the next client then waits 30-60 ms for it.
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi
export DISPLAY=$display
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# CPU cores used by process $1 over $2 seconds.
cpu_share() {
  local a b
  a=$(cpu_ticks "$1"); sleep "$2"; b=$(cpu_ticks "$1")
  awk -v a="$a" -v b="$b" -v s="$2" -v hz="$hz" 'BEGIN { printf "%.4f", (b - a) / hz / s }'
}
peak_kib() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }
# Ends a run started here (by its own pid) and waits for it.
stop() { kill -TERM "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

run_dir=$build            # the program reads iter.gxl from here
prog=$build/tessellon
probe=$build/tess_probe

mode=${2:-all}
rounds=${3:-3}
if [ "$mode" = all ]; then
echo "# window figures, $(date -u +%Y-%m-%dT%H:%MZ), Xvfb 1920x1080x24, $(nproc) cores"

# 1. Start to first frame: the launch time taken just before exec, the first present
#    logged by the program itself (TESSELLON_TIMING=1) with its realtime stamp.
for bin in "$prog" "$probe"; do
  [ -x "$bin" ] || continue
  times=()
  stages=()
  for i in 0 1 2 3 4 5 6 7 8 9; do  # run 0 warms the caches and is not counted
    log="$out/timing-$i.log"
    (cd "$run_dir" && t0=$(date +%s.%N) && echo "$t0" > "$log.t0" &&
      TESSELLON_TIMING=1 exec "$bin" --mute 2> "$log") &
    pid=$!
    for _ in $(seq 100); do grep -q "first frame" "$log" 2>/dev/null && break; sleep 0.05; done
    sleep 0.3
    stop "$pid"
    t0=$(cat "$log.t0")
    t1=$(awk '/first frame/ {print $NF}' "$log")
    # Where the time went in this run: ms after load of the stages the program logs.
    stages+=("$(awk '/timing:/ {printf "%s=%s ", $3, $5}' "$log")")
    [ "$i" = 0 ] && continue
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
  done
  echo "start_to_first_frame_ms $(basename "$bin") median $(printf '%s\n' "${times[@]}" | median) all ${times[*]}"
  echo "  stages of the last run (ms after load): ${stages[-1]}"
done

# 2. CPU while the program waits for a key. The probe blocks on a key read at once; the
#    book is taken past its opening picture and title to the menu by the key script.
if [ -x "$probe" ]; then
  (cd "$run_dir" && exec "$probe" --mute) & pid=$!
  sleep 2
  echo "cpu_cores_key_wait probe $(cpu_share "$pid" 10)"
  stop "$pid"
  # The probe's "h" reads the BIOS tick count for ever: a busy tick pause.
  (cd "$run_dir" && exec "$probe" --mute --keys "h") & pid=$!
  sleep 2
  echo "cpu_cores_busy_tick_pause probe $(cpu_share "$pid" 10)"
  stop "$pid"
fi
if [ -x "$prog" ]; then
  # The opening picture takes the scripted space, the title closes by itself, and the menu
  # (640x350) waits for a key from about 75 s on (6.4 s of the Weave, then the title).
  (cd "$run_dir" && exec "$prog" --mute --keys "space") & pid=$!
  sleep 80
  echo "cpu_cores_key_wait book_menu $(cpu_share "$pid" 10)"
  import -window root "$out/menu.png" || true
  echo "peak_memory_kib book_to_menu $(peak_kib "$pid")"
  stop "$pid"
  # Sound on (the host's default device, when it has one) while the opening tune plays.
  (cd "$run_dir" && exec "$prog") & pid=$!
  sleep 2
  echo "cpu_cores_opening_tune_key_wait book $(cpu_share "$pid" 5)"
  import -window root "$out/opening.png" || true
  echo "peak_memory_kib book_opening_with_sound $(peak_kib "$pid")"
  stop "$pid"
fi
# 3. How long the title and the farewell stay up in real time: the book from the opening key
#    through the title to the menu's quit tile, traced; the emulated clock follows real time.
if [ -x "$prog" ]; then
  trace="$out/screens.trace"
  t0=$(date +%s.%N)
  (cd "$run_dir" && exec "$prog" --mute --keys "space left enter" --trace "$trace")
  t1=$(date +%s.%N)
  awk -v wall="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" '
    $2 == "mode" { modes[++n] = $1; kind[n] = $3 }
    $2 == "palette" && $3 == 1 && $4 != colour {
      if (last != "") { d = $1 - last; if (min == "" || d < min) min = d }
      last = $1; colour = $4
    }
    $2 == "exit" { end = $1 }
    END {
      # modes: opening 0x12, 0x03, title 0x12, 0x03, menu 0x10, 0x03, farewell 0x12, 0x03
      printf "title_seconds %.2f (shortest hold of a colour of entry 1: %.1f ms)\n", (modes[4] - modes[3]) / 1000, min
      printf "farewell_seconds %.2f\n", (end - modes[7]) / 1000
      printf "whole_run_wall_seconds %.2f\n", wall
    }' "$trace"
fi
echo "screenshots in $out"
fi

# 4. The book beside dosbox at its own prompt, rounds interleaved: CPU (cores, utime+stime
#    over a few seconds) while each waits for a key, during the blocks' busy tick pauses
#    (book only: the emulator's prompt runs no tick pause), while the Hilbert curve's order 7
#    grows (book only), and the peak memory (VmHWM) of each run. Offsets from a traced run:
#    the menu waits from 13.7 s on; the blocks begin at 15.5 s and pause 12 ticks after each
#    of 45 blocks until about 45 s; order 7 of the curve grows from about 18.9 s to 22.3 s.
if [ "$mode" = peer ] || [ "$mode" = all ]; then
  command -v dosbox >/dev/null || { echo "dosbox missing: make bench-startup installs it" >&2; exit 1; }
  peer=$(mktemp -d)
  printf '[mixer]\nnosound=true\n' > "$peer/dosbox.conf"
  # One book run: keys, seconds to wait, seconds to sample; prints "cores peak_kib".
  book_run() {
    local pid c
    (cd "$run_dir" && exec "$prog" --mute --keys "$1") & pid=$!
    sleep "$2"; c=$(cpu_share "$pid" "$3")
    echo "$c $(peak_kib "$pid")"; stop "$pid"
  }
  emulator_run() {
    local pid c
    HOME=$peer SDL_AUDIODRIVER=dummy dosbox -conf "$peer/dosbox.conf" >/dev/null 2>&1 & pid=$!
    sleep "$1"; c=$(cpu_share "$pid" "$2")
    echo "$c $(peak_kib "$pid")"; stop "$pid"
  }
  echo "# book and dosbox $(dpkg-query -W -f='${Version}' dosbox) at its prompt, $rounds rounds, $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores"
  echo "uptime_before $(uptime)"
  for r in $(seq "$rounds"); do
    echo "round $r book_menu_key_wait $(book_run "+7000 space" 16 5)"
    echo "round $r dosbox_prompt_key_wait $(emulator_run 4 5)"
    echo "round $r book_blocks_tick_pauses $(book_run "+7000 space +8500 right right right enter" 18 5)"
    echo "round $r book_hilbert_order7_growing $(book_run "+7000 space +8500 left left enter +1500 space +300 enter +300 enter +300 enter +300 enter +300 enter" 19.4 2)"
  done
  echo "uptime_after $(uptime)"
  rm -rf "$peer"
fi
