#!/usr/bin/env python3
"""Times `velmor-cli list` on each file given: best of 3 wall-clock runs with a warm page cache,
standard output read through a pipe; then the peak memory of one more run. Prints MB/s per file,
the slowest crafted file, and whether it lists at 50 MB/s or more.

    time_crafted.py [--timeout SECONDS] VELMOR_CLI FILE..."""

import argparse
import os
import subprocess
import time

RUNS = 3
AIM_MB_PER_S = 50


def run_once(command, timeout):
    start = time.perf_counter()
    try:
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, 0
    return time.perf_counter() - start, result.stdout.count(b"\n")


def best_time(command, timeout):
    first, lines = run_once(command, timeout)  # also warms the page cache
    if first is None:
        return None, 0
    best = first
    for _ in range(RUNS):
        seconds, lines = run_once(command, timeout)
        best = min(best, seconds)
    return best, lines


def peak_kib(command, timeout):
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, timeout=timeout)
    return int(result.stderr.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("cli")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    print(f"{'file':44s} {'MB/s':>9s} {'ms':>10s} {'entries':>8s} {'peak MiB':>9s}")
    slowest = None
    for path in args.files:
        size = os.path.getsize(path)
        command = [args.cli, "list", path]
        seconds, lines = best_time(command, args.timeout)
        name = os.path.basename(path)
        if seconds is None:
            print(f"{name:44s} {'-':>9s} {'> ' + str(int(args.timeout * 1000)):>10s}")
            rate = size / args.timeout / 1e6
        else:
            rate = size / seconds / 1e6
            peak = peak_kib(command, args.timeout) / 1024
            print(f"{name:44s} {rate:9.1f} {seconds * 1000:10.1f} {lines:8d} {peak:9.1f}")
        if "-real-" not in name and (slowest is None or rate < slowest[1]):
            slowest = (name, rate)
    if slowest:
        held = slowest[1] >= AIM_MB_PER_S
        print(f"\nslowest crafted file: {slowest[0]} at {slowest[1]:.1f} MB/s")
        print(f"{'held  ' if held else 'MISSED'}  every crafted file at {AIM_MB_PER_S} MB/s or more")


if __name__ == "__main__":
    main()
