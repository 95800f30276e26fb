#!/usr/bin/env python3
"""Times `velmor-cli list ARCHIVE` with TZ unset, TZ=UTC and TZ=Asia/Tokyo (best of 5 with a
warm page cache) and counts its newfstatat calls under strace: with TZ unset, glibc's tzset
looks at /etc/localtime each time it is called."""

import os
import re
import subprocess
import sys
import time

RUNS = 5
ZONES = (None, "UTC", "Asia/Tokyo")


def environment(zone):
    env = dict(os.environ)
    env.pop("TZ", None)
    if zone is not None:
        env["TZ"] = zone
    return env


def best_time(command, env):
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL)  # warm the cache
    best = None
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run(command, env=env, stdout=subprocess.DEVNULL, check=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def stat_calls(command, env):
    result = subprocess.run(["strace", "-f", "-c", "-e", "trace=newfstatat"] + command, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    match = re.search(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)(?:\s+\d+)?\s+newfstatat$", result.stderr, re.M)
    return int(match.group(1)) if match else 0


def main():
    cli, archive = sys.argv[1], sys.argv[2]
    command = [cli, "list", archive]
    times = {}
    for zone in ZONES:
        env = environment(zone)
        label = "TZ unset" if zone is None else f"TZ={zone}"
        times[zone] = best_time(command, env)
        print(f"  {label:16s} {times[zone] * 1000:8.1f} ms  {stat_calls(command, env):7d} newfstatat")
    print(f"  unset / UTC = {times[None] / times['UTC']:.2f}")


if __name__ == "__main__":
    main()
