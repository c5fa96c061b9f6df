#!/usr/bin/python3
"""Figures of the opening tune as heard: runs the book headless with --wav and --trace,
finds every note in the WAV, and prints its pitch against what the divisor gives, its
length in ticks, the peak level and the DC offset.

    bench/tune_figures.py [BUILD_DIR]      (default: build beside this script's folder)
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

TICK_MS = 65536 * 1000 / 1193180
NOMINAL = [784] * 10 + [880] * 3 + [659] * 3 + [880] + [740] * 8 + [587] * 3 + [659] * 2 + [740] + [784] * 4


def tone_hz(s, a, b, rate):
    """Whole cycles between the first and last rising zero crossing, interpolated."""
    first = last = None
    cycles = -1
    for i in range(a + 1, b):
        if s[i - 1] < 0 <= s[i]:
            at = i - 1 + -s[i - 1] / (s[i] - s[i - 1])
            first = at if first is None else first
            last = at
            cycles += 1
    return cycles * rate / (last - first) if cycles > 0 else 0.0


def spans(s, threshold, bridge):
    out = []
    for i, v in enumerate(s):
        if abs(v) <= threshold:
            continue
        if out and i <= out[-1][1] + bridge:
            out[-1][1] = i + 1
        else:
            out.append([i, i + 1])
    return out


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "build"))
    with tempfile.TemporaryDirectory() as tmp:
        wav_path, trace_path = os.path.join(tmp, "tune.wav"), os.path.join(tmp, "trace.txt")
        subprocess.run([os.path.join(build, "tessellon"), "--headless", "--keys", "+15000 space esc",
                        "--wav", wav_path, "--trace", trace_path], cwd=build, check=True)
        with wave.open(wav_path) as w:
            rate = w.getframerate()
            raw = w.readframes(w.getnframes())
        trace = [line.split() for line in open(trace_path) if " speaker " in line]
    s = struct.unpack("<%dh" % (len(raw) // 2), raw)
    level = max(abs(v) for v in s)
    found = spans(s, level // 2, 3 * rate // 1000)
    ms = rate / 1000
    print("| note | nominal Hz | divisor | divisor gives Hz | measured Hz | tone ticks | gap ticks |")
    print("| --- | --- | --- | --- | --- | --- | --- |")
    worst_hz = worst_len = 0.0
    for i, (a, b) in enumerate(found):
        divisor = 1193280 // NOMINAL[i]
        gives = 1193180 / divisor
        hz = tone_hz(s, a + int(5 * ms), b - int(5 * ms), rate)
        tone = (b - a) / ms / TICK_MS
        gap = (found[i + 1][0] - b) / ms / TICK_MS if i + 1 < len(found) else None
        worst_hz = max(worst_hz, abs(hz - gives))
        if i > 0:
            worst_len = max(worst_len, abs(tone - round(tone)))
        if gap is not None:
            worst_len = max(worst_len, abs(gap - round(gap)))
        gap_text = "—" if gap is None else f"{gap:.3f}"
        print(f"| {i + 1} | {NOMINAL[i]} | {divisor} | {gives:.3f} | {hz:.3f} | {tone:.3f} | {gap_text} |")
    first, last = found[0][0], found[-1][1]
    dc_tune = sum(s[first:last]) / (last - first)
    dc_all = sum(s) / len(s)
    print()
    print(f"- notes found: {len(found)} (trace: {len(trace) // 2} tones)")
    print(f"- largest pitch error against the divisor: {worst_hz:.3f} Hz")
    print(f"- largest length error against whole ticks (first tone, which starts inside a tick, aside): {worst_len:.3f} ticks")
    print(f"- tune from first to last sound: {(last - first) / ms / TICK_MS:.2f} ticks")
    print(f"- peak: {level} ({20 * math.log10(level / 32768):.1f} dBFS)")
    print(f"- DC offset: {dc_tune:.2f} over the tune, {dc_all:.3f} over the whole file (of 32768)")


if __name__ == "__main__":
    main()
