#!/usr/bin/python3
"""Every figure of bench/README.md in one run: the book's work beside its best peer and beside
the memory's own pace for the same bytes, interleaved in random order, then the Google
Benchmark programs; rewrites bench/results/*.md.

    /usr/bin/python3 bench/figures.py [--build DIR] [--rounds N]      (or: make bench)

Our work runs in build/bench/bench_work, driven over a pipe one batch at a time; the peers
(Pillow's ImageDraw on a prebuilt ImagePath.Path, OpenCV's floodFill, Pillow's PCX reader)
run in this process. Each round times one batch of every contender of every figure, figures
and contenders shuffled, so a change in the machine's load falls on all of them alike.
Before it is timed, every peer's result is checked against ours, pixel for pixel.
"""

import argparse
import datetime
import json
import os
import platform
import random
import statistics
import subprocess
import sys
import time

import cv2
import numpy
import PIL
from PIL import Image, ImageDraw, ImagePath

from spawn_figures import spawn_ms

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BATCH_SECONDS = 0.004  # one batch of one contender
EVICT = numpy.zeros(64 << 20, dtype=numpy.uint8)


def flush_caches():
    """Writes 64 MiB, as bench_work does before a cold call."""
    numpy.add(EVICT, 1, out=EVICT)


class Server:
    """bench_work behind a pipe."""

    def __init__(self, build):
        self.proc = subprocess.Popen([os.path.join(build, "bench", "bench_work")],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self.proc.stdout.readline().strip()

    def lines_until_blank(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        out = []
        while (row := self.proc.stdout.readline().strip()):
            out.append(row)
        return out

    def run(self, name, count, cold):
        answer = self.ask(f"run {name} {count} {1 if cold else 0}")
        if answer.startswith("error"):
            raise RuntimeError(answer)
        return float(answer)

    def dump(self, name, path):
        if self.ask(f"dump {name} {path}") != "ok":
            raise RuntimeError(f"bench_work cannot dump {name}")
        with open(path, "rb") as f:
            return f.read()

    def close(self):
        self.ask("quit")
        self.proc.wait()


class Contender:
    """One side of a figure: `time(count, cold)` gives the mean seconds of one call."""

    def __init__(self, label, role, time, least=1):
        self.label, self.role, self.time = label, role, time
        self.least = least  # calls a batch at the least, for work much longer than a batch
        self.count = 1
        self.samples = []

    def calibrate(self, cold):
        once = max(self.time(1, cold), 1e-7)
        self.count = max(self.least, min(2000, int(BATCH_SECONDS / once)))
        if cold:
            self.count = min(self.count, 5)


def ours(server, name):
    return lambda count, cold: server.run(name, count, cold)


def spawn_timer(build, argv):
    """Spawn to exit of one process, run in the build folder (where the library is), its
    output thrown away: the same fork, exec and wait for every contender."""
    devnull = os.open(os.devnull, os.O_WRONLY)

    def once():
        if spawn_ms(argv, devnull)[1] != 0:
            raise RuntimeError(f"{' '.join(argv)} failed")

    def time_it(count, cold):
        here = os.getcwd()
        os.chdir(build)
        try:
            once()
            t0 = time.perf_counter()
            for _ in range(count):
                once()
            return (time.perf_counter() - t0) / count
        finally:
            os.chdir(here)
    return time_it


def python_timer(call):
    def time_it(count, cold):
        call()  # the first call outside the figure, as bench_work does
        if not cold:
            t0 = time.perf_counter()
            for _ in range(count):
                call()
            return (time.perf_counter() - t0) / count
        total = 0.0
        for _ in range(count):
            flush_caches()
            t0 = time.perf_counter()
            call()
            total += time.perf_counter() - t0
        return total / count
    return time_it


class Figure:
    def __init__(self, file, title, contenders, cold=False, goals=()):
        self.file, self.title, self.contenders, self.cold = file, title, contenders, cold
        self.goals = goals  # (other label, "faster" or "within", factor[, our label])


# ---- the peers, each checked against our result first ------------------------------------

def curve_peer(server, tmp):
    points = [tuple(map(int, row.split())) for row in
              server.dump("points", os.path.join(tmp, "points.txt")).decode().splitlines()]
    path = ImagePath.Path(points)
    img = Image.new("L", (640, 350), 0)
    draw = ImageDraw.Draw(img)
    draw.line(path, fill=15)
    mine = server.dump("lines", os.path.join(tmp, "lines.bin"))
    if img.tobytes() != mine:
        raise RuntimeError("Pillow's curve and ours differ")
    colour = [1]

    def call():
        colour[0] = colour[0] % 15 + 1
        draw.line(path, fill=colour[0])
    return call


def flood_peer(server, tmp):
    mine = numpy.frombuffer(server.dump("flood", os.path.join(tmp, "flood.bin")),
                            dtype=numpy.uint8).reshape(350, 640)
    img = numpy.where(mine == 15, 15, 0).astype(numpy.uint8)
    cv2.floodFill(img, None, (320, 175), 4, flags=4)
    if not numpy.array_equal(img, mine):
        raise RuntimeError("OpenCV's fill and ours differ")
    colour = [4]

    def call():
        colour[0] = 2 if colour[0] == 4 else 4
        cv2.floodFill(img, None, (320, 175), colour[0], flags=4)
    return call


def pcx_peer(server, tmp, name, path):
    with Image.open(path) as im:
        im.load()
        theirs = im.tobytes()
    if theirs != server.dump("decode+pixels " + name, os.path.join(tmp, name + ".bin")):
        raise RuntimeError(f"Pillow's {name} and ours differ")

    def call():
        with Image.open(path) as im:
            im.load()
    return call


def figures(server, tmp, build):
    out = []
    program = os.path.join(build, "tessellon")
    out.append(Figure("start", 'tessellon --headless --keys "space esc", spawn to exit', [
        Contender("ours", "ours", spawn_timer(build, [program, "--headless", "--keys",
                                                      "space esc"]), least=10),
        Contender("ours, --version", "ours", spawn_timer(build, [program, "--version"]),
                  least=10),
        Contender("an empty C program", "limit",
                  spawn_timer(build, [os.path.join(build, "bench", "bench_empty_program")]),
                  least=10),
    ], goals=[("an empty C program", "within", 2)]))
    curve = curve_peer(server, tmp)
    out.append(Figure("graphics", "16,383 lineto of the order-7 curve, 640x350", [
        Contender("ours", "ours", ours(server, "lines")),
        Contender("ours, card watched by a window", "ours", ours(server, "lines, card watched")),
        Contender("ours, the clock read through the back end at every call", "ours",
                  ours(server, "lines, clock read")),
        Contender("Pillow ImageDraw.line on a prebuilt ImagePath.Path", "peer",
                  python_timer(curve)),
        Contender("bare Bresenham, a byte a pixel", "limit", ours(server, "bare Bresenham")),
    ], goals=[("Pillow ImageDraw.line on a prebuilt ImagePath.Path", "faster", 2),
              ("bare Bresenham, a byte a pixel", "within", 2)]))
    fill = flood_peer(server, tmp)
    out.append(Figure("graphics", "floodfill inside the 350x230 ellipse (62,800 pixels)", [
        Contender("ours", "ours", ours(server, "flood")),
        Contender("OpenCV cv2.floodFill, 4-connected", "peer", python_timer(fill)),
        Contender("memset of the 229 lines it spans, 4 planes", "limit",
                  ours(server, "memset flood rows")),
    ], goals=[("OpenCV cv2.floodFill, 4-connected", "faster", 2)]))
    out.append(Figure("graphics", "full-screen bar 640x480", [
        Contender("ours", "ours", ours(server, "bar")),
        Contender("memset of its 4 planes", "limit", ours(server, "memset screen planes")),
    ], goals=[("memset of its 4 planes", "within", 1.5)]))
    out.append(Figure("gxkit", "full-screen byte-aligned screen copy 640x480", [
        Contender("ours", "ours", ours(server, "screen copy")),
        Contender("memcpy of its 4 planes", "limit", ours(server, "memcpy screen planes")),
    ], goals=[("memcpy of its 4 planes", "within", 2)]))
    out.append(Figure("scanout", "scan-out 640x480 to ARGB", [
        Contender("ours", "ours", ours(server, "scan-out")),
        Contender("memset of the frame", "limit", ours(server, "memset frame")),
    ], goals=[("memset of the frame", "within", 3)]))
    for row in server.lines_until_blank("entries"):
        name, path = row.split("\t")
        peer = python_timer(pcx_peer(server, tmp, name, path))
        for cold in (False, True) if name in ("dots1.pcx", "board1.pcx") else (False,):
            out.append(Figure("gxkit", f"decode {name}", [
                Contender("ours, to colour numbers", "ours", ours(server, "decode+pixels " + name)),
                Contender("ours, to planes", "ours", ours(server, "decode " + name)),
                Contender("Pillow open + load, colour numbers", "peer", peer),
                Contender("memcpy of its planes", "limit", ours(server, "memcpy " + name)),
            ], cold=cold, goals=[("Pillow open + load, colour numbers", "faster", 10),
                                 ("memcpy of its planes", "within", 10, "ours, to planes")]))
    return out


# ---- the run ------------------------------------------------------------------------------

def run_rounds(figs, rounds):
    loads = [os.getloadavg()[0]]
    for f in figs:
        for c in f.contenders:
            c.calibrate(f.cold)
    for r in range(rounds):
        order = figs[:]
        random.shuffle(order)
        for f in order:
            sides = f.contenders[:]
            random.shuffle(sides)
            for c in sides:
                c.samples.append(c.time(c.count, f.cold))
        loads.append(os.getloadavg()[0])
        print(f"round {r + 1}/{rounds}, load {loads[-1]:.2f}", file=sys.stderr)
    return loads


def show_time(s):
    if s >= 1e-3:
        return f"{s * 1e3:.3f} ms"
    if s >= 1e-6:
        return f"{s * 1e6:.1f} us"
    return f"{s * 1e9:.0f} ns"


def ratio_samples(ours_c, other):
    """Per round, other / ours: both were timed in the same round."""
    return [b / a for a, b in zip(ours_c.samples, other.samples)]


def goal_text(fig, label, kind, factor, mine=None):
    ours_c = next(c for c in fig.contenders if c.label == (mine or fig.contenders[0].label))
    if mine:
        label_mine = f"{mine}: "
    else:
        label_mine = ""
    other = next(c for c in fig.contenders if c.label == label)
    r = statistics.median(ratio_samples(ours_c, other))
    if kind == "faster":
        return (f"{label_mine}{r:.2f}x faster than {label} (goal {factor}x): "
                f"{'met' if r >= factor else 'MISSED'}")
    return (f"{label_mine}{1 / r:.2f}x the time of {label} (goal at most {factor}x): "
            f"{'met' if 1 / r <= factor else 'MISSED'}")


def figure_table(fig):
    ours_c = fig.contenders[0]
    lines = [f"### {fig.title}{' (cold caches)' if fig.cold else ''}", "",
             "| contender | min | median | max | median / ours | calls a batch |",
             "| --- | --- | --- | --- | --- | --- |"]
    for c in fig.contenders:
        ratio = statistics.median(ratio_samples(ours_c, c))
        lines.append(f"| {c.label} | {show_time(min(c.samples))} | "
                     f"{show_time(statistics.median(c.samples))} | {show_time(max(c.samples))} | "
                     f"{ratio:.2f} | {c.count} |")
    lines.append("")
    for goal in fig.goals:
        lines.append(f"- {goal_text(fig, *goal)}")
    lines.append("")
    return lines


def google_benchmarks(build, program, repetitions):
    """min / median / max real time of every benchmark of one Google Benchmark program."""
    path = os.path.join(build, "bench", program)
    run = subprocess.run([path, "--benchmark_format=json",
                          f"--benchmark_repetitions={repetitions}"],
                         capture_output=True, text=True, check=False, cwd=build)
    if run.returncode != 0:
        return [f"`{program}` failed: {run.stderr.strip()[:200]}", ""]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    times = {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("run_type") == "iteration" and not b.get("error_occurred"):
            times.setdefault(b["run_name"], []).append(b["real_time"] * scale[b["time_unit"]])
    lines = [f"### Everything `{program}` measures ({repetitions} repetitions)", "",
             "| benchmark | min | median | max |", "| --- | --- | --- | --- |"]
    for name, t in times.items():
        lines.append(f"| `{name}` | {show_time(min(t))} | {show_time(statistics.median(t))} | "
                     f"{show_time(max(t))} |")
    return lines + [""]


def machine_lines(build, loads, rounds, started, cpu):
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for row in f:
            if row.startswith("model name"):
                model = row.split(":", 1)[1].strip()
                break
    cache = {}
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for row in f:
            if ":" in row and "=" in row:
                key, value = row.split("=", 1)
                cache[key.split(":")[0]] = value.strip()
    compiler = subprocess.run([cache.get("CMAKE_CXX_COMPILER", "c++"), "--version"],
                              capture_output=True, text=True).stdout.splitlines()[0]
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    dirty = subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no"],
                           capture_output=True, text=True).stdout.strip()
    return [
        f"- when: {started:%Y-%m-%d %H:%M} UTC, commit `{commit}`"
        f"{' with uncommitted changes' if dirty else ''}",
        f"- machine: {model}, {os.cpu_count()} logical CPUs, Linux {platform.release()}; shared "
        f"with other builds; every contender pinned to CPU {cpu}",
        f"- load average (1 min) during the run: {min(loads):.2f} to {max(loads):.2f}, "
        f"median {statistics.median(loads):.2f}",
        f"- build: {compiler}, {cache.get('CMAKE_BUILD_TYPE') or 'RelWithDebInfo'} (-O2)",
        f"- peers: Pillow {PIL.__version__}, OpenCV {cv2.__version__}, numpy "
        f"{numpy.__version__}, Python {platform.python_version()}",
        f"- {rounds} rounds; each round times one batch of every contender, figures and "
        f"contenders in random order; min / median / max are over the rounds' batch means, "
        f"ratios the median of the rounds' own ratios",
        "- caches: warm (the same work again and again) unless a figure says cold: then 64 MiB "
        "are written before every call, untimed, on both sides; the PCX files stay in the "
        "operating system's file cache",
        "",
    ]


INTRO = {
    "graphics": ("Graphics library: speed",
                 "The graphics library's drawing beside Pillow and OpenCV and beside a bare "
                 "loop over the same pixels or bytes. Ours runs with the benchmarks' own back "
                 "end, whose clock is a counter that moves only when the program waits, as the "
                 "headless back end's does, so every call pays the machine's service (the "
                 "counter read against the next tick) and the work report; the card lock only "
                 "where the card is watched by a window, and a call into the back end for the "
                 "clock only in the row that says so."),
    "gxkit": ("Imaging kit: speed",
              "The kit decoding every picture of the book's library into a virtual picture "
              "(and on to one colour number a pixel, the work Pillow's PCX reader does), and "
              "the copy of a full-screen virtual picture to the card. Every picture's colour "
              "numbers are checked against Pillow's before it is timed."),
    "start": ("Headless start: speed",
              "A whole headless run through the opening, the title and the menu to the exit "
              "(the key script \"space esc\"), from the spawn of the process to its exit, beside "
              "the program asked only for its version and beside a C program that does "
              "nothing. The headless back end's clock moves only when the program waits, so "
              "the run's emulated seconds cost nothing; what is left is starting a process, "
              "the program's own drawing and decoding, and the pages it touches."),
    "scanout": ("Scan-out: speed",
                "Scan-out of the shown page from the planes to 0xAARRGGBB, as the window does "
                "for every frame it shows."),
}

GOOGLE = {"graphics": ["bench_graphics"], "gxkit": ["bench_gxkit"],
          "scanout": ["bench_scanout"], "start": []}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)),
                        help="the one CPU every contender runs on (default: the last)")
    parser.add_argument("--only", metavar="TEXT",
                        help="run only the figures whose title holds TEXT, print their goals "
                        "and leave bench/results alone")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    tmp = os.path.join(build, "bench-figures")
    os.makedirs(tmp, exist_ok=True)
    started = datetime.datetime.utcnow()
    # The CPUs of a shared machine do not run alike (a busy sibling thread, a host's other
    # guests), so ours, the peers and the limits all run on one of them: bench_work and the
    # spawned programs inherit this process's CPU.
    os.sched_setaffinity(0, {args.cpu})
    server = Server(build)
    figs = figures(server, tmp, build)
    if args.only:
        figs = [f for f in figs if args.only in f.title]
    loads = run_rounds(figs, args.rounds)
    server.close()
    if args.only:
        for f in figs:
            print("\n".join(figure_table(f)))
        return 0
    head = machine_lines(build, loads, args.rounds, started, args.cpu)
    for file, (title, intro) in INTRO.items():
        lines = [f"# {title}", "", "Written by `make bench` (bench/figures.py); do not edit.", "",
                 intro, "", "## The run", ""] + head + ["## Beside peers and the memory", ""]
        for f in figs:
            if f.file == file:
                lines += figure_table(f)
        if GOOGLE[file]:
            lines += ["## Google Benchmark programs", ""]
        for program in GOOGLE[file]:
            lines += google_benchmarks(build, program, args.repetitions)
        loads.append(os.getloadavg()[0])
        with open(os.path.join(HERE, "results", file + ".md"), "w") as out:
            out.write("\n".join(lines).rstrip() + "\n")
    for f in figs:
        for goal in f.goals:
            print(f"{f.title}{' (cold)' if f.cold else ''}: {goal_text(f, *goal)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
