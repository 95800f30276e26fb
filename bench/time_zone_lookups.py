#!/usr/bin/env python3
"""Times `velmor-cli list ARCHIVE` with TZ unset, TZ=UTC and TZ=Asia/Tokyo (best of 10 with a
warm page cache, wall clock and CPU time, the latter steadier on a shared machine) and counts
its newfstatat calls under strace: with TZ unset, glibc's tzset looks at /etc/localtime each
time it is called."""

import os
import re
import resource
import subprocess
import sys
import time

RUNS = 10
ZONES = (None, "UTC", "Asia/Tokyo")


def environment(zone):
    env = dict(os.environ)
    env.pop("TZ", None)
    if zone is not None:
        env["TZ"] = zone
    return env


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def best_times(command, env):
    """Best wall-clock and best CPU seconds of RUNS runs."""
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL)  # warm the cache
    wall = cpu = None
    for _ in range(RUNS):
        start, start_cpu = time.perf_counter(), cpu_seconds()
        subprocess.run(command, env=env, stdout=subprocess.DEVNULL, check=True)
        elapsed, elapsed_cpu = time.perf_counter() - start, cpu_seconds() - start_cpu
        wall = elapsed if wall is None else min(wall, elapsed)
        cpu = elapsed_cpu if cpu is None else min(cpu, elapsed_cpu)
    return wall, cpu


def stat_calls(command, env):
    result = subprocess.run(["strace", "-f", "-c", "-e", "trace=newfstatat"] + command, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    match = re.search(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)(?:\s+\d+)?\s+newfstatat$", result.stderr, re.M)
    return int(match.group(1)) if match else 0


def main():
    cli, archive = sys.argv[1], sys.argv[2]
    command = [cli, "list", archive]
    cpu = {}
    for zone in ZONES:
        env = environment(zone)
        label = "TZ unset" if zone is None else f"TZ={zone}"
        wall, cpu[zone] = best_times(command, env)
        print(f"  {label:16s} {wall * 1000:8.1f} ms wall {cpu[zone] * 1000:8.1f} ms CPU  "
              f"{stat_calls(command, env):7d} newfstatat")
    print(f"  CPU time, unset / UTC = {cpu[None] / cpu['UTC']:.2f}")


if __name__ == "__main__":
    main()
