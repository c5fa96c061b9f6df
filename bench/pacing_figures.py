#!/usr/bin/python3
"""Frame pacing and frame cost of the window under a virtual X server.

For each size (a 960x720 window, a 1440x1080 window, full screen on 1920x1080) the book runs
twice in the window with the timing log (TESSELLON_TIMING=1: each new frame presented, with
its realtime, start address, hash and cost): once through the opening's Weave (80 ms steps)
and Zeno's race (a flip every 50 ms), once through the Hilbert curve (drawing that changes
the screen continuously). Each run's trace gives the program's own rhythm. Then the minimal
SDL2 presenter (build/present_peer) runs at the same size under the same server.

    bench/pacing_figures.py [BUILD_DIR]    (default: build beside this script's folder)

Needs Xvfb. Prints a Markdown table on standard output; logs go to BUILD_DIR/pacing-figures/.
"""
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build'))
OUT = os.path.join(BUILD, 'pacing-figures')

RACE = '+7000 space +8500 right +500 enter +1500 space' + ' +3500 space' * 7 + ' +2000 esc'
CURVE = '+7000 space +8500' + ' right' * 7 + ' +500 enter' + ' +3000 space' * 7 + ' +2000 esc'
SIZES = [('960x720 window', '960x768', []), ('1440x1080 window', '1440x1128', []),
         ('full screen 1920x1080', '1920x1080', ['--fullscreen'])]
FRAME = re.compile(r'timing: frame (\d+) start (\d+) hash (\w+) ([\d.]+) ms after load')
COST = re.compile(r'timing: frame (\d+) cost ([\d.]+) ms')


def load():
    return open('/proc/loadavg').read().split()[0]


def free_display():
    n = 91
    while os.path.exists('/tmp/.X%d-lock' % n) or os.path.exists('/tmp/.X11-unix/X%d' % n):
        n += 1
    return ':%d' % n


def stats(xs):
    if not xs:
        return 'none'
    xs = sorted(xs)
    q = lambda p: xs[min(len(xs) - 1, int(round(p * (len(xs) - 1))))]
    return '%.1f / %.1f / %.1f / %.1f' % (xs[0], q(0.5), q(0.95), xs[-1])


def stretches(times, gap_ms=500):
    """Intervals between successive times, split where the program waited for a key."""
    return [b - a for a, b in zip(times, times[1:]) if b - a < gap_ms]


def run_book(display, keys, extra, name):
    env = dict(os.environ, DISPLAY=display, TESSELLON_TIMING='1', SDL_AUDIODRIVER='dummy')
    log = os.path.join(OUT, name + '.log')
    trace = os.path.join(OUT, name + '.trace')
    with open(log, 'w') as err:
        subprocess.run([os.path.join(BUILD, 'tessellon'), '--mute', '--keys', keys, '--trace',
                        trace] + extra, cwd=BUILD, env=env, stderr=err, check=False)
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


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    rows = []
    loads = [load()]
    for label, screen, extra in SIZES:
        display = free_display()
        xvfb = subprocess.Popen(['Xvfb', display, '-screen', '0', screen + 'x24', '-nolisten',
                                 'tcp'], stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        try:
            tag = screen
            frames, cost, ev = run_book(display, RACE, extra, 'race-' + tag)
            reads = [t for t, f in ev if f[0] == 'read']
            weave = [t for t, s, h in frames if t < reads[0]]
            flips = [t for t, f in ev if f[0] == 'page']
            first_flip = flips[0] if flips else 0
            race = [t for j, (t, s, h) in enumerate(frames)
                    if t >= first_flip - 1 and j > 0 and s != frames[j - 1][1]]
            race_iv = stretches(race)
            flip_iv = stretches(flips)
            held = sum(1 for x in race_iv if x >= 2 * 50)
            cframes, ccost, cev = run_book(display, CURVE, extra, 'curve-' + tag)
            creads = [t for t, f in cev if f[0] == 'read']
            chosen = creads[2] if len(creads) > 2 else 0
            curve = [t for t, s, h in cframes if t > chosen]
            env = dict(os.environ, DISPLAY=display)
            w, h = (0, 0) if extra else map(int, screen.split('x'))
            h = min(h, w * 3 // 4) if w else 0
            peer = subprocess.run([os.path.join(BUILD, 'present_peer'), str(w), str(h), '300'],
                                  env=env, capture_output=True, text=True).stdout.strip()
            loads.append(load())
            rows.append((label, stats(stretches(weave)), stats(flip_iv), stats(race_iv),
                         '%d of %d' % (len(race), len(flips)), held, stats(stretches(curve)),
                         stats(cost + ccost), peer))
        finally:
            xvfb.terminate()
            xvfb.wait()
    print('Load average (1 min) before and after each size: %s; %d CPUs.' % (' '.join(loads),
                                                                               os.cpu_count()))
    print()
    print('| size | Weave (80 ms steps) | race: program flips | race: on the screen | '
          'flips shown | held ≥ 100 ms | curve | our frame cost |')
    print('| --- | --- | --- | --- | --- | --- | --- | --- |')
    for r in rows:
        print('| %s | %s | %s | %s | %s | %d | %s | %s |' % r[:8])
    print()
    print('Intervals and costs are min / median / p95 / max in ms. The peer, same server, '
          'same size:')
    print()
    for r in rows:
        print('- %s: `%s`' % (r[0], r[8]))


if __name__ == '__main__':
    main()
