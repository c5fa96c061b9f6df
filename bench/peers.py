#!/usr/bin/python3
"""The graphics library's benchmark work beside the same work done with Pillow.

Runs bench_graphics (when given) and then, in the same run, Pillow's ImageDraw on a 640x350
'P' image: a full-screen rectangle fill, the 16,383 segments of the order-7 Hilbert curve (as
separate lines and as one polyline, with the curve demonstration's coordinates), and the flood
fill of the inside of the same 350x230 ellipse outline. Prints each time and the ratio.

    /usr/bin/python3 bench/peers.py --bench build/bench/bench_graphics
"""

import argparse
import json
import math
import statistics
import struct
import subprocess
import sys
import time

from PIL import Image, ImageDraw


def f32(v):
    """Rounds to a 32-bit float, as the program stores its values."""
    return struct.unpack("f", struct.pack("f", v))[0]


def hilbert7():
    """The curve demonstration's walk of order 7 mapped to the 640x350 screen."""
    xmin, xmax, ymin, ymax = f32(-399.9), f32(399.9), f32(-300.0), f32(300.0)
    sx = 640.0 / f32(xmax - xmin)
    sy = 350.0 / f32(ymax - ymin)

    def to_screen(x, y):
        return (int(f32((x - xmin) * sx)), 350 - int(f32((y - ymin) * sy)))

    pos = [-200.0, -200.0]
    pts = [to_screen(*pos)]
    level = [7]

    def step(dx, dy):
        pos[0] = f32(pos[0] + dx)
        pos[1] = f32(pos[1] + dy)
        pts.append(to_screen(*pos))

    def generate(r1, r2):
        level[0] -= 1
        if level[0] > 0:
            generate(r2, r1)
        step(r1, r2)
        if level[0] > 0:
            generate(r1, r2)
        step(r2, r1)
        if level[0] > 0:
            generate(r1, r2)
        step(-r1, -r2)
        if level[0] > 0:
            generate(-r2, -r1)
        level[0] += 1

    generate(3.125, 0.0)
    return pts


def ellipse_outline(cx, cy, a, b, n=720):
    """The same 720-sided outline that bench_graphics draws with lineto."""
    return [(cx + round(a * math.cos(2 * math.pi * i / n)),
             cy + round(b * math.sin(2 * math.pi * i / n))) for i in range(n + 1)]


def timed(work, repeat, inner=1):
    """Median seconds of one call of `work` over `repeat` rounds of `inner` calls."""
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        for _ in range(inner):
            work()
        times.append((time.perf_counter() - t0) / inner)
    return statistics.median(times)


def pillow_times():
    img = Image.new("P", (640, 350), 0)
    draw = ImageDraw.Draw(img)
    colour = [1]

    def next_colour():
        colour[0] = colour[0] % 14 + 1
        return colour[0]

    out = {}
    out["bar"] = timed(lambda: draw.rectangle([0, 0, 639, 349], fill=next_colour()), 21, 200)

    pts = hilbert7()
    assert len(pts) - 1 == 16383

    def segments():
        c = next_colour()
        for i in range(1, len(pts)):
            draw.line([pts[i - 1], pts[i]], fill=c)

    out["hilbert_segments"] = timed(segments, 7)
    out["hilbert_polyline"] = timed(lambda: draw.line(pts, fill=next_colour()), 21, 5)

    img = Image.new("P", (640, 350), 0)
    draw = ImageDraw.Draw(img)
    draw.line(ellipse_outline(320, 175, 175, 115), fill=15)
    fills = [4, 2]

    def fill():
        fills.reverse()
        ImageDraw.floodfill(img, (320, 175), fills[0], border=15)

    out["flood"] = timed(fill, 21, 3)
    return out


def ours(bench):
    names = {
        "BM_BarFullScreen640x350": "bar",
        "BM_HilbertOrder7Segments": "hilbert_segments",
        "BM_FloodFillEllipse350x230": "flood",
    }
    run = subprocess.run([bench, "--benchmark_format=json",
                          "--benchmark_filter=" + "|".join(names)],
                         check=True, capture_output=True, text=True)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    out = {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b["name"] in names:
            out[names[b["name"]]] = b["real_time"] * scale[b["time_unit"]]
    return out


def show(seconds):
    if seconds is None:
        return "-"
    return f"{seconds * 1e6:,.1f} us"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bench", help="path of bench_graphics to run alongside")
    args = parser.parse_args()
    mine = ours(args.bench) if args.bench else {}
    peer = pillow_times()
    rows = [
        ("full-screen bar 640x350", "bar", "bar"),
        ("Hilbert order 7, 16,383 separate segments", "hilbert_segments", "hilbert_segments"),
        ("Hilbert order 7, one polyline", "hilbert_segments", "hilbert_polyline"),
        ("flood fill inside the 350x230 ellipse", "flood", "flood"),
    ]
    print(f"{'work':44} {'Tessellon':>14} {'Pillow':>14} {'Pillow / ours':>14}")
    for label, m, p in rows:
        a, b = mine.get(m), peer.get(p)
        ratio = f"{b / a:,.1f}x" if a and b else "-"
        print(f"{label:44} {show(a):>14} {show(b):>14} {ratio:>14}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
