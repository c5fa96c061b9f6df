#!/usr/bin/python3
"""Frame pacing and frame cost of the window under a virtual X server, in one run.

For each size (a 960x720 window, a 1440x1080 window, full screen on 1920x1080 and on
2560x1440) the book runs twice in the window with the timing log (TESSELLON_TIMING=1: each
new frame presented, with its realtime, start address, hash and cost): once through the
opening's Weave (80 ms steps) and Zeno's race (a flip every 50 ms), once through the Hilbert
curve (drawing that changes the screen continuously). Each run's trace gives the program's
own rhythm. Then the minimal SDL2 presenter (build/present_peer) runs at the same size under
the same server, and beside it a memcpy of a frame as large as the picture shown.

The book and the peer run on one CPU (taskset), the X server on another, so that both
contenders' frames take the same path at the same pace; the load average (1 min) is taken
before and after each size and written beside its figures.

    bench/pacing_figures.py [BUILD_DIR] [--cpu K] [--sizes 960,1440,1920,2560]

BUILD_DIR defaults to build beside this script's folder, K to the last CPU (the server runs
on K - 1). Needs Xvfb and taskset. Prints Markdown tables on standard output; logs go to
BUILD_DIR/pacing-figures/.
"""
import argparse
import os
import re
import shutil
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))

RACE = '+7000 space +8500 right +500 enter +1500 space' + ' +3500 space' * 7 + ' +2000 esc'
CURVE = '+7000 space +8500' + ' right' * 7 + ' +500 enter' + ' +3000 space' * 7 + ' +2000 esc'
# (key, label, X screen, book's options, peer's size: 0 0 is full screen)
SIZES = [('960', '960x720 window', '960x768', [], (960, 720)),
         ('1440', '1440x1080 window', '1440x1128', [], (1440, 1080)),
         ('1920', 'full screen 1920x1080', '1920x1080', ['--fullscreen'], (0, 0)),
         ('2560', 'full screen 2560x1440', '2560x1440', ['--fullscreen'], (0, 0))]
FRAME = re.compile(r'timing: frame (\d+) start (\d+) hash (\w+) ([\d.]+) ms after load')
COST = re.compile(r'timing: frame (\d+) cost ([\d.]+) ms')
PEER = re.compile(r'picture (\d+)x(\d+) frame min ([\d.]+) median ([\d.]+) p95 ([\d.]+) '
                  r'max ([\d.]+) memcpy min ([\d.]+) median ([\d.]+) p95 ([\d.]+) max ([\d.]+)')


def load():
    return open('/proc/loadavg').read().split()[0]


def free_display():
    n = 91
    while os.path.exists('/tmp/.X%d-lock' % n) or os.path.exists('/tmp/.X11-unix/X%d' % n):
        n += 1
    return ':%d' % n


def quantile(xs, p):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(round(p * (len(xs) - 1))))]


def stats(xs, digits=1):
    if not xs:
        return 'none'
    f = '%%.%df' % digits
    return ' / '.join(f % v for v in (min(xs), quantile(xs, 0.5), quantile(xs, 0.95), max(xs)))


def stretches(times, gap_ms=500):
    """Intervals between successive times, split where the program waited for a key."""
    return [b - a for a, b in zip(times, times[1:]) if b - a < gap_ms]


def run_book(build, cpu, display, keys, extra, name, out):
    env = dict(os.environ, DISPLAY=display, TESSELLON_TIMING='1', SDL_AUDIODRIVER='dummy')
    log = os.path.join(out, name + '.log')
    trace = os.path.join(out, name + '.trace')
    with open(log, 'w') as err:
        subprocess.run(['taskset', '-c', str(cpu), os.path.join(build, 'tessellon'), '--mute',
                        '--keys', keys, '--trace', trace] + extra,
                       cwd=build, env=env, stderr=err, check=False, timeout=240)
    frames, cost = [], []
    for line in open(log):
        m = FRAME.search(line)
        if m:
            frames.append((float(m.group(4)), int(m.group(2)), m.group(3)))
        m = COST.search(line)
        if m:
            cost.append(float(m.group(2)))
    events = []
    for line in open(trace):
        f = line.split()
        events.append((float(f[0]), f[1:]))
    return frames, cost, events


def flips_of(events):
    """The program's flips: (ms, page) of each page set that changes the page shown; a mode
    set shows page 0, and setting the page already shown is no flip."""
    flips, page = [], 0
    for t, f in events:
        if f[0] == 'mode':
            page = 0
        elif f[0] == 'page':
            if int(f[1]) != page:
                flips.append((t, int(f[1])))
            page = int(f[1])
    return flips


def race_figures(frames, flips):
    """Each flip matched to the first frame showing its page from its moment (less a
    millisecond: the log's clock and the trace's start together only to about that) up to
    the next flip: the frames shown, their intervals and how long after its flip each came."""
    page_bytes = 8192  # mode 0x0D, the race's
    shown, late = [], []
    for k, (t, page) in enumerate(flips):
        end = flips[k + 1][0] if k + 1 < len(flips) else t + 1000
        for ft, start, _ in frames:
            if t - 1 <= ft < end and start == page * page_bytes:
                shown.append(ft)
                late.append(ft - t)
                break
    return shown, late


def peer(build, cpu, display, size):
    env = dict(os.environ, DISPLAY=display)
    line = subprocess.run(['taskset', '-c', str(cpu), os.path.join(build, 'present_peer'),
                           str(size[0]), str(size[1]), '300'], env=env, capture_output=True,
                          text=True, timeout=120).stdout.strip()
    m = PEER.search(line)
    return line, (tuple(float(v) for v in m.groups()[2:]) if m else None)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build', nargs='?', default=os.path.join(HERE, '..', 'build'))
    ap.add_argument('--cpu', type=int, default=os.cpu_count() - 1)
    ap.add_argument('--sizes', default=','.join(s[0] for s in SIZES))
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    out = os.path.join(build, 'pacing-figures')
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    wanted = args.sizes.split(',')
    pacing, costs, peers = [], [], []
    started = time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())
    for key, label, screen, extra, peer_size in SIZES:
        if key not in wanted:
            continue
        display = free_display()
        before = load()
        xvfb = subprocess.Popen(['taskset', '-c', str(max(args.cpu - 1, 0)), 'Xvfb', display,
                                 '-screen', '0', screen + 'x24', '-nolisten', 'tcp', '-noreset'],
                                stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        try:
            tag = screen
            frames, cost, ev = run_book(build, args.cpu, display, RACE, extra, 'race-' + tag, out)
            reads = [t for t, f in ev if f[0] == 'read']
            weave = [t for t, s, h in frames if t < reads[0]]
            flips = flips_of(ev)
            shown, late = race_figures(frames, flips)
            flip_iv = stretches([t for t, _ in flips])
            race_iv = stretches(shown)
            held = sum(1 for x in race_iv if x >= 2 * 50)
            cframes, ccost, cev = run_book(build, args.cpu, display, CURVE, extra, 'curve-' + tag,
                                           out)
            creads = [t for t, f in cev if f[0] == 'read']
            chosen = creads[2] if len(creads) > 2 else 0
            curve = [t for t, s, h in cframes if t > chosen]
            line, p = peer(build, args.cpu, display, peer_size)
            after = load()
            with open(os.path.join(out, 'peer-' + tag + '.txt'), 'w') as f:
                f.write(line + '\n')
            loads = '%s–%s' % (before, after)
            pacing.append((label, stats(stretches(weave)), stats(flip_iv), stats(race_iv),
                           '%d of %d' % (len(shown), len(flips)), held, stats(late),
                           stats(stretches(curve)), loads))
            # The first frame of a run makes the window's buffers: left out, as the peer
            # leaves out its first ten.
            ours = cost[1:]
            if p:
                costs.append((label, stats(ours, 2), '%.2f / %.2f / %.2f / %.2f' % p[0:4],
                              quantile(ours, 0.5) / p[1], '%.3f' % p[5], loads,
                              stats(ccost[1:], 2)))
            peers.append((label, line))
        finally:
            xvfb.terminate()
            xvfb.wait()
    print('One run, %s; the book and the peer on CPU %d, the X server on CPU %d; %d CPUs. '
          'Intervals and costs are min / median / p95 / max in ms.' %
          (started, args.cpu, max(args.cpu - 1, 0), os.cpu_count()))
    print()
    print('| size | Weave (80 ms steps) | race: program flips | race: on the screen | '
          'flips shown | held ≥ 100 ms | flip to screen | curve | load (1 min) |')
    print('| --- | --- | --- | --- | --- | --- | --- | --- | --- |')
    for r in pacing:
        print('| %s | %s | %s | %s | %s | %d | %s | %s | %s |' % r)
    print()
    print('| size | ours (Weave and race) | minimal SDL2 presenter | ratio (median) | '
          'memcpy of the frame shown (median) | load (1 min) | ours while the curve draws |')
    print('| --- | --- | --- | --- | --- | --- | --- |')
    for r in costs:
        print('| %s | %s | %s | %.2f× | %s | %s | %s |' % r)
    print()
    for label, line in peers:
        print('- %s: `%s`' % (label, line))


if __name__ == '__main__':
    main()
