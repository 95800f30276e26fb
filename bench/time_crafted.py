#!/usr/bin/env python3
"""Times `velmor-cli list` on each file given: best of 3 runs with a warm page cache, standard
output read through a pipe. Prints MB/s by wall-clock time and by CPU time (user + system: on a
shared machine the wall-clock time also counts the other programs' turns), the peak memory,
the slowest crafted file, and whether it lists at 50 MB/s or more.

    time_crafted.py [--timeout SECONDS] VELMOR_CLI FILE..."""

import argparse
import os
import subprocess
import time

RUNS = 3
AIM_MB_PER_S = 50


def measure(command, timeout):
    best_wall = best_cpu = None
    lines = 0
    for i in range(RUNS + 1):  # the first run also warms the page cache
        before = os.times()
        start = time.perf_counter()
        try:
            result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        wall = time.perf_counter() - start
        after = os.times()
        cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
        lines = result.stdout.count(b"\n")
        if i == 0:
            continue
        best_wall = wall if best_wall is None else min(best_wall, wall)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    usage = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           text=True, timeout=timeout)
    peak = int(usage.stderr.strip().splitlines()[-1])
    return best_wall, best_cpu, lines, peak


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("cli")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    print(f"{'file':44s} {'MB/s wall':>10s} {'MB/s CPU':>9s} {'entries':>8s} {'peak MiB':>9s}")
    slowest = None
    for path in args.files:
        size = os.path.getsize(path)
        name = os.path.basename(path)
        measured = measure([args.cli, "list", path], args.timeout)
        if measured is None:
            print(f"{name:44s} {'< ' + format(size / args.timeout / 1e6, '.2f'):>10s}   (stopped after {args.timeout:.0f} s)")
            rates = (size / args.timeout / 1e6, size / args.timeout / 1e6)
        else:
            wall, cpu, lines, peak = measured
            rates = (size / wall / 1e6, size / max(cpu, 1e-3) / 1e6)
            print(f"{name:44s} {rates[0]:10.1f} {rates[1]:9.1f} {lines:8d} {peak / 1024:9.1f}")
        if "-real-" not in name and (slowest is None or rates[0] < slowest[1][0]):
            slowest = (name, rates)
    if slowest:
        held = slowest[1][0] >= AIM_MB_PER_S
        print(f"\nslowest crafted file: {slowest[0]} at {slowest[1][0]:.1f} MB/s wall-clock, "
              f"{slowest[1][1]:.1f} MB/s CPU time")
        print(f"{'held  ' if held else 'MISSED'}  every crafted file at {AIM_MB_PER_S} MB/s or more (wall-clock)")


if __name__ == "__main__":
    main()
