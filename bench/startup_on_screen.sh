#!/bin/bash
# Start-up as a user sees it, on the X screen: process start to the first change of the
# screen and to the first picture, grabbed from the root window by tess_screen_poll, for the
# book's window and, in the same interleaved series, for Debian's dosbox at its own prompt
# (a start-up peer only: nothing of the book runs in it). A virtual X server of its own,
# without a window manager, 800x600 so that a whole-screen grab takes about a millisecond.
#
#   bench/startup_on_screen.sh [BUILD_DIR] [SERIES]    (defaults: build, 5 series of 5 runs)
#
# Rewrites bench/results/startup.md.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
series=${2:-5}
runs=5
poll=$build/tess_screen_poll
work=$(mktemp -d)

n=57
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
# -noreset: a desktop's X server does not regenerate itself each time its last client leaves.
Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() { kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=:$n

# The emulator without sound, with a home of its own so that no user's settings take part.
printf '[mixer]\nnosound=true\n' > "$work/dosbox.conf"
book() { (cd "$build" && "$poll" 5000 ./tessellon --mute); }
emulator() { HOME=$work SDL_AUDIODRIVER=dummy "$poll" 5000 dosbox -conf "$work/dosbox.conf" 2>/dev/null; }

stats() {  # min median max of the numbers on standard input
  sort -n | awk '{v[NR] = $1} END {printf "%.1f | %.1f | %.1f", v[1], v[int((NR + 1) / 2)], v[NR]}'
}

book >/dev/null; emulator >/dev/null  # warm the caches; not counted
: > "$work/book"; : > "$work/emulator"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
{
  echo "| series | book: first change | book: first picture | dosbox: first change | dosbox: first picture |"
  echo "| --- | --- | --- | --- | --- |"
} > "$work/series.md"
for s in $(seq "$series"); do
  : > "$work/b"; : > "$work/e"
  for r in $(seq "$runs"); do
    book >> "$work/b"
    emulator >> "$work/e"
  done
  cat "$work/b" >> "$work/book"; cat "$work/e" >> "$work/emulator"
  median() { awk -v f="$2" '{for (i = 1; i < NF; i++) if ($i == f) print $(i + 1)}' "$1" |
    sort -n | awk '{v[NR] = $1} END {printf "%.1f", v[int((NR + 1) / 2)]}'; }
  echo "| $s | $(median "$work/b" first_change_ms) | $(median "$work/b" first_picture_ms) | $(median "$work/e" first_change_ms) | $(median "$work/e" first_picture_ms) |" >> "$work/series.md"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
field() { awk -v f="$2" '{for (i = 1; i < NF; i++) if ($i == f) print $(i + 1)}' "$1"; }

out=$here/bench/results/startup.md
{
  echo "# Start-up on the X screen"
  echo
  echo "$(date -u +%Y-%m-%dT%H:%MZ), commit $(git -C "$here" rev-parse --short HEAD), $(nproc) cores,"
  echo "load average $load_before before and $load_after after; Xvfb 800x600x24 without a window"
  echo "manager; $series series of $runs runs each, the book and dosbox $(dpkg-query -W -f='${Version}' dosbox) in turn."
  echo "Milliseconds from fork to the first grab of the root window that differs from the bare root"
  echo "(first change) and to the first that shows two or more colours (first picture: the"
  echo "book's opening, the emulator's prompt); a grab takes $(field "$work/book" grab_ms | stats | cut -d'|' -f2 | tr -d ' ') ms."
  echo
  echo "| figure | min | median | max |"
  echo "| --- | --- | --- | --- |"
  echo "| book: first change | $(field "$work/book" first_change_ms | stats) |"
  echo "| book: first picture | $(field "$work/book" first_picture_ms | stats) |"
  echo "| dosbox: first change | $(field "$work/emulator" first_change_ms | stats) |"
  echo "| dosbox: first picture | $(field "$work/emulator" first_picture_ms | stats) |"
  echo
  echo "Medians of each series:"
  echo
  cat "$work/series.md"
} > "$out"
cat "$out"
