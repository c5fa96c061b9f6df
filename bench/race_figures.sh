#!/bin/bash
# Frame times in the window as they reach the screen, under a virtual X server: the opening's
# Weave (80 steps of 80 ms) and Zeno's race (seven runs flipping pages every 50 ms), from the
# window back end's own log of each new frame it presents (TESSELLON_TIMING=1: the present's
# realtime, the card's start address and a hash of the frame's colour numbers). Each race
# frame shown is checked against the pages a headless run of the same key script finished
# (its snapshots at every flip): a torn or half-built page would match none of them.
#
#   bench/race_figures.sh [BUILD_DIR] [RUNS]   (default: build beside this script's folder, 3)
#
# Needs xvfb-run (Xvfb) and python3. Writes its numbers on standard output and its logs to
# $BUILD_DIR/race-figures/.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-3}
out="$build/race-figures"
rm -rf "$out"
mkdir -p "$out"

# From the start: past the opening once its Weave is done, the title closes by itself, the
# menu's second tile, its board, then the race's seven runs, each key once a run has ended,
# and Esc at the menu.
keys="+7000 space +8500 right +500 enter +1500 space"
for _ in 1 2 3 4 5 6 7; do keys="$keys +3500 space"; done
keys="$keys +2000 esc"

echo "# race and Weave frame times, $(date -u +%Y-%m-%dT%H:%MZ), Xvfb 1280x1024x24, $(nproc) cores"
echo "# commit $(git -C "$here" rev-parse --short HEAD), load before: $(uptime | sed 's/.*load average: //')"

# The finished pages: a headless run of the same script, a snapshot at each flip.
(cd "$build" && ./tessellon --headless --keys "$keys" --snap "$out/pages" --snap-on flip \
  --trace "$out/headless.trace")

# The Weave's finished steps: a headless run of the opening alone (it ends, status 3, at the
# opening's key wait), a snapshot every 40 ms, twice a step.
(cd "$build" && ./tessellon --headless --snap "$out/steps" --snap-on every=40 2> /dev/null) || true

for i in $(seq "$runs"); do
  (cd "$build" && TESSELLON_TIMING=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
    ./tessellon --mute --keys "$keys" --trace "$out/window-$i.trace" 2> "$out/window-$i.log")
  echo "# run $i done, load: $(uptime | sed 's/.*load average: //')"
done

python3 - "$out" "$runs" <<'PY'
import glob, os, re, struct, sys, zlib

out, runs = sys.argv[1], int(sys.argv[2])

def png_indices(path):
    data = open(path, 'rb').read()
    pos, idat, w, h, depth = 8, b'', 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth = struct.unpack('>IIB', body[:9])
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = (w * depth + 7) // 8
    bpp = max(1, depth // 8)
    prev, rows, p = bytearray(stride), [], 0
    for _ in range(h):
        f, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for x in range(stride if f else 0):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pr) & 255
        rows.append(bytes(line))
        prev = line
    per = 8 // depth
    px = b''.join(bytes(line) for line in rows) if depth == 8 else None
    if depth == 4:
        table = [bytes((b >> 4, b & 15)) for b in range(256)]
        px = b''.join(b''.join(table[b] for b in line)[:w] for line in rows)
    return px

def fnv(b):
    h = 14695981039346656037
    for (v,) in struct.iter_unpack('<Q', b):
        h = ((h ^ v) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return '%016x' % h

def hashes(folder):
    found = {}
    for line in open(os.path.join(folder, 'index.tsv')):
        name = line.split('\t')[0]
        if name.endswith('.png'):
            found[fnv(png_indices(os.path.join(folder, name)))] = name
    return found

pages = hashes(os.path.join(out, 'pages'))
steps = hashes(os.path.join(out, 'steps'))

def trace(path):
    ev = []
    for line in open(path):
        f = line.split()
        ev.append((float(f[0]), f[1:]))
    return ev

def stats(xs):
    xs = sorted(xs)
    q = lambda p: xs[min(len(xs) - 1, int(round(p * (len(xs) - 1))))]
    return 'n %d min %.1f median %.1f p95 %.1f max %.1f ms' % (len(xs), xs[0], q(0.5), q(0.95), xs[-1])

race_all, weave_all, bad, weave_bad, flips_all, shown_all = [], [], 0, 0, 0, 0
for i in range(1, runs + 1):
    frames = []  # (ms after load, start, hash)
    for line in open(os.path.join(out, 'window-%d.log' % i)):
        m = re.search(r'timing: frame \d+ start (\d+) hash (\w+) ([\d.]+) ms after load', line)
        if m: frames.append((float(m.group(3)), int(m.group(1)), m.group(2)))
    ev = trace(os.path.join(out, 'window-%d.trace' % i))
    reads = [t for t, f in ev if f[0] == 'read']
    race_mode = [t for t, f in ev if f[:2] == ['mode', '0x0D']][0]
    # The Weave: the opening's frames up to its key (the title follows it).
    weave = [t for t, s, h in frames if t < reads[0]]
    weave_bad += sum(1 for t, s, h in frames if t < reads[0] and h not in steps)
    wi = [b - a for a, b in zip(weave, weave[1:])]
    weave_all += wi
    print('run %d weave: %d frames over %.0f ms; intervals %s' % (i, len(weave), weave[-1] - weave[0], stats(wi)))
    # The race: seven runs, each from its key (the board's space, then each run's key) to the next.
    starts = [t for t in reads if t > race_mode - 1][:8]
    per_run = []
    for r in range(7):
        lo, hi = starts[r], starts[r + 1]
        fr = [(t, s, h) for t, s, h in frames if lo <= t < hi]
        flips = sum(1 for t, f in ev if f[0] == 'page' and lo <= t < hi)
        new = [x for j, x in enumerate(fr) if j == 0 or x[1] != fr[j - 1][1]]
        iv = [b[0] - a[0] for a, b in zip(new, new[1:])]
        race_all += iv
        flips_all += flips
        shown_all += len(new)
        for t, s, h in fr:
            if h not in pages:
                bad += 1
        per_run.append('%d/%d' % (len(new), flips))
    print('run %d race: pages shown/flipped per run %s' % (i, ' '.join(per_run)))
print('weave_intervals all runs: %s' % stats(weave_all))
print('race_intervals all runs: %s' % stats(race_all))
print('weave frames matching no finished step: %d' % weave_bad)
print('race pages shown %d of %d flipped; frames matching no finished page: %d' % (shown_all, flips_all, bad))
PY
echo "# load after: $(uptime | sed 's/.*load average: //')"
