#!/usr/bin/env python3
"""Times `velmor-cli list` on each file given: best of 3 runs with a warm page cache, standard
output read through a pipe. Prints MB/s by wall-clock time and by CPU time (user + system: on a
shared machine the wall-clock time also counts the other programs' turns), the peak memory,
the slowest crafted file, and whether it lists at 50 MB/s or more.

With --memory, prints instead the peak memory of one run on each file, a row per kind of file
and a column per size (files named as make_crafted_lzh.py names them), and whether every crafted
file stays at 32 MB or less: memory that grows with the file shows along a row.

    time_crafted.py [--timeout SECONDS] [--memory] VELMOR_CLI FILE..."""

import argparse
import os
import re
import subprocess
import time

RUNS = 3
AIM_MB_PER_S = 50
AIM_PEAK_MB = 32  # MB of 10^6 bytes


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
    peak = peak_kib(command, timeout)
    return None if peak is None else (best_wall, best_cpu, lines, peak)


def peak_kib(command, timeout):
    """The peak resident memory of one run, in KiB; None when it is stopped."""
    try:
        usage = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return int(usage.stderr.strip().splitlines()[-1])


def memory_table(cli, files, timeout):
    # crafted-VARIANT-25m.lzh: a row per variant, a column per size.
    peaks = {}
    sizes = set()
    for path in files:
        name = os.path.basename(path)
        found = re.fullmatch(r"crafted-(.+)-(\d+)m\.lzh", name)
        variant, mib = (found.group(1), int(found.group(2))) if found else (name, os.path.getsize(path) >> 20)
        sizes.add(mib)
        peaks[(variant, mib)] = peak_kib([cli, "list", path], timeout)
    sizes = sorted(sizes)
    variants = list(dict.fromkeys(variant for variant, _ in peaks))
    print("peak memory in MB (10^6 bytes) of one `list` run per file")
    print(f"{'file':32s}" + "".join(f"{str(mib) + ' MiB':>10s}" for mib in sizes))
    worst = None
    for variant in variants:
        cells = []
        for mib in sizes:
            kib = peaks.get((variant, mib), -1)
            if kib is None:
                cells.append(f"{'stopped':>10s}")
                worst = (variant, mib, float("inf"))
                continue
            if kib < 0:
                cells.append(f"{'':>10s}")
                continue
            mb = kib * 1024 / 1e6
            cells.append(f"{mb:10.1f}")
            if variant != "real" and (worst is None or mb > worst[2]):
                worst = (variant, mib, mb)
        print(f"{variant:32s}" + "".join(cells))
    if worst:
        held = worst[2] <= AIM_PEAK_MB
        print(f"\nlargest peak of a crafted file: {worst[0]} at {worst[1]} MiB, {worst[2]:.1f} MB")
        print(f"{'held  ' if held else 'MISSED'}  every crafted file at {AIM_PEAK_MB} MB or less at its peak")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--memory", action="store_true")
    parser.add_argument("cli")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    if args.memory:
        memory_table(args.cli, args.files, args.timeout)
        return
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
