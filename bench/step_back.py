#!/usr/bin/python3
"""How long a step back takes: the program started afresh and its recording replayed up to a
key wait, headless, as the window and the page do it before they go on live.

Usage: step_back.py [--build DIR] [--recording FILE]

Without --recording, the whole book (every demonstration, every wait) is recorded headless
first; with one (say a window recording, pace=paced), that run is measured. For the first
key wait, the middle one and the last one, the recording is cut to the keys that came in
before that wait began, and hyperfine times a headless replay of the cut (which ends,
waiting at that wait, with status 3); the time includes starting the process, which the
window and the page do not pay. Prints a Markdown table with the load average."""

import argparse
import json
import os
import subprocess
import sys
import tempfile

TIMER_HZ = 1193180


def tour_keys():
    keys = ["space"]
    for i in range(8):
        if i:
            keys.append("right")
        keys.append("enter")
        keys += ["space"] * 14
    keys += ["right", "enter"]
    return " ".join(keys)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--recording")
    args = parser.parse_args()
    program = os.path.abspath(os.path.join(args.build, "tessellon"))
    with tempfile.TemporaryDirectory() as work:
        rec = args.recording
        if rec is None:
            rec = os.path.join(work, "tour.rec")
            subprocess.run([program, "--headless", "--keys", tour_keys(), "--record", rec],
                           cwd=args.build, check=True)
        lines = open(rec).read().splitlines()
        header, keys = lines[0], [line for line in lines[1:] if line.strip()]
        snaps = os.path.join(work, "snaps")
        subprocess.run([program, "--headless", "--keys-file", rec, "--snap", snaps],
                       cwd=args.build, check=False)
        waits = [int(line.split("\t")[2]) for line in
                 open(os.path.join(snaps, "index.tsv")).read().splitlines()[1:]]
        rows = []
        for name, index in (("first", 0), ("middle", len(waits) // 2),
                            ("last", len(waits) - 1)):
            limit = waits[index] * TIMER_HZ // 1000
            cut = [k for k in keys if int(k.split("/")[1].split()[0]) < limit]
            path = os.path.join(work, f"{name}.rec")
            with open(path, "w") as f:
                f.write("\n".join([header] + cut) + "\n")
            out = os.path.join(work, f"{name}.json")
            subprocess.run(["hyperfine", "-N", "-i", "-w", "5", "-r", "40", "--export-json", out,
                            f"{program} --headless --keys-file {path}"],
                           cwd=args.build, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            result = json.load(open(out))["results"][0]
            rows.append((name, index, len(cut), result["median"] * 1000, result["stddev"] * 1000))
        load = open("/proc/loadavg").read().split()[:3]
        print(f"recording: {header} ({len(keys)} keys, {len(waits)} key waits); "
              f"load average {' '.join(load)}")
        print()
        print("| back to | key wait | keys replayed | median ms | stddev ms |")
        print("| --- | --- | --- | --- | --- |")
        for name, index, count, median, stddev in rows:
            print(f"| {name} | {index} | {count} | {median:.2f} | {stddev:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
