#!/bin/sh
# The window on a real X server (Xvfb) with real key presses (xdotool), on a loaded machine:
# keys during the opening's reveal, the title and Zeno's race as well as at key waits, a
# screenshot at the last key wait, then Ctrl+F9. The run's recording, replayed headless,
# must give the same trace, event for event and to the microsecond, and the same screen at
# that last wait as the window's screenshot, colour number for colour number.
#
# Usage: record_replay.sh BUILD_DIR. Exits 77 (skipped) without Xvfb or xdotool.
set -eu
build=$(cd "$1" && pwd)
for tool in xvfb-run xdotool /usr/bin/python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'kill $load 2>/dev/null || true; rm -rf "$work"' EXIT

# Two busy loops stand for a loaded machine.
sh -c 'while :; do :; done' & load1=$!
sh -c 'while :; do :; done' & load2=$!
load="$load1 $load2"

cat > "$work/hands.sh" <<'HANDS'
#!/bin/sh
# Runs inside the X server: the book in a window, and the hands on its keyboard.
set -eu
work=$1 build=$2
cd "$build"
XDG_PICTURES_DIR="$work/shots" SDL_AUDIODRIVER=dummy ./tessellon --mute \
  --record "$work/window.rec" --trace "$work/window.txt" > "$work/window.out" 2>&1 &
book=$!
press() { sleep "$1"; shift; xdotool key "$@" || true; }
press 0.6 a                           # during the reveal: swallowed
press 0.4 b
press 9 space space                   # the opening closes; the second falls in the title
press 2 c                             # during the title: dropped
press 8 Right Return                  # Zeno's race: its board
press 1.5 space                       # the race begins
press 0.9 d                           # during a run: dropped
press 0.6 Escape                      # cuts the run short
for k in a b c d e f g; do press 0.5 "$k"; done
press 1.5 Left Return                 # back at the menu: the Cantor set's board
press 1.5 space
press 1.5 space
press 2.5 ctrl+F5                     # the screen at the last wait
press 1.5 ctrl+F9
wait "$book"
HANDS
chmod +x "$work/hands.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/hands.sh" "$work" "$build"
kill $load 2>/dev/null || true

cd "$build"
set +e
./tessellon --headless --keys-file "$work/window.rec" --trace "$work/replay.txt" \
  --snap "$work/snap" 2> "$work/replay.err"
status=$?
set -e
# The window was closed at a key wait, where the replay runs out of keys.
[ "$status" -eq 3 ] || { echo "the replay ended with $status"; cat "$work/replay.err"; exit 1; }
/usr/bin/python3 - "$work" <<'CHECK'
import glob, os, sys
from PIL import Image
work = sys.argv[1]
window = open(os.path.join(work, "window.txt")).read().splitlines()
replay = open(os.path.join(work, "replay.txt")).read().splitlines()
# Everything but the exit: the window was closed, the replay ran out of keys.
assert window[-1].endswith("exit 0") and replay[-1].endswith("exit 3"), (window[-1], replay[-1])
if window[:-1] != replay[:-1]:
    first = next(i for i, (a, b) in enumerate(zip(window, replay)) if a != b)
    sys.exit(f"the traces part at line {first + 1}: window {window[first]!r}, "
             f"replay {replay[first]!r}")
reads = sum(" read " in line for line in window)
assert reads >= 12, f"only {reads} keys read: the run did not get far"
shots = sorted(p for p in glob.glob(os.path.join(work, "shots", "tessellon", "*.png"))
               if not p.endswith("-4x3.png"))
assert len(shots) == 1, shots
index = open(os.path.join(work, "snap", "index.tsv")).read().splitlines()
last = os.path.join(work, "snap", index[-1].split("\t")[0])
shot, snap = Image.open(shots[0]), Image.open(last)
assert shot.size == snap.size, (shot.size, snap.size)
assert shot.tobytes() == snap.tobytes(), "colour numbers differ at the last wait"
assert shot.getpalette()[:48] == snap.getpalette()[:48], "palettes differ at the last wait"
print(f"window and replay agree: {len(window)} trace lines, {reads} keys read, "
      f"the last wait's screen")
CHECK
