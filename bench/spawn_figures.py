#!/usr/bin/python3
"""Wall time from spawn to exit of whole runs, taken in interleaved rounds.

    bench/spawn_figures.py [--rounds N] [--dir DIR] [--cpu K] NAME=COMMAND ...

Each round runs every command once, in a fresh random order, from DIR (the build folder, where
iter.gxl is); the figures are min / median / mean in milliseconds per command. Interleaving
keeps a change in the machine's load from landing on one command only; --cpu K runs every
process on CPU K, as the CPUs of a shared machine may run at different paces. Standard output and
error go to /dev/null; a command that exits with a status other than 0 is reported.
"""

import argparse
import os
import random
import shlex
import statistics
import sys
import time


def spawn_ms(argv, devnull):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status = os.waitpid(pid, 0)
    elapsed = (time.perf_counter_ns() - start) / 1e6
    return elapsed, os.waitstatus_to_exitcode(status)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=300)
    parser.add_argument("--dir", default=".")
    parser.add_argument("--cpu", type=int)
    parser.add_argument("commands", nargs="+", metavar="NAME=COMMAND")
    args = parser.parse_args()
    os.chdir(args.dir)
    if args.cpu is not None:
        os.sched_setaffinity(0, {args.cpu})
    commands = []
    for item in args.commands:
        name, _, line = item.partition("=")
        argv = shlex.split(line)
        argv[0] = os.path.abspath(argv[0]) if os.sep in argv[0] else argv[0]
        commands.append((name, argv))
    times = {name: [] for name, _ in commands}
    devnull = os.open(os.devnull, os.O_WRONLY)
    for _ in range(args.rounds):
        order = list(commands)
        random.shuffle(order)
        for name, argv in order:
            ms, code = spawn_ms(argv, devnull)
            if code != 0:
                sys.exit(f"{name}: exit status {code}")
            times[name].append(ms)
    cpu = "" if args.cpu is None else f", on CPU {args.cpu}"
    load = " ".join(f"{x:.2f}" for x in os.getloadavg())
    print(f"{args.rounds} rounds{cpu}, load average {load}")
    print("| run | min ms | median ms | mean ms |")
    print("| --- | --- | --- | --- |")
    for name, _ in commands:
        t = times[name]
        print(f"| {name} | {min(t):.2f} | {statistics.median(t):.2f} | {statistics.mean(t):.2f} |")


if __name__ == "__main__":
    main()
