#!/usr/bin/env python3
"""Times `velmor-cli set-time --source-date-epoch --all` and then `--clamp` on the clamped
archive, best of 3 with a warm page cache (each run includes its fsync), beside
`velmor-cli list` of the same archive, and prints our peak memory."""

import os
import subprocess
import sys
import time

RUNS = 3
EPOCH = "1272717297"  # 2010-05-01 12:34:57 UTC


def best_time(command, env):
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, env=env)
    best = None
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, env=env)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def peak_kib(command, env):
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True, env=env)
    return int(result.stderr.strip().splitlines()[-1])


def entries(cli, archive, env):
    listing = subprocess.run([cli, "list", archive], stdout=subprocess.PIPE, check=True, env=env)
    return listing.stdout.count(b"\n")


def main():
    cli = sys.argv[1]
    env = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH)
    print(f"{'archive':>24} {'entries':>8} {'list':>9} {'--all':>9} {'--clamp':>9}  peak --all")
    for archive in sorted(sys.argv[2:], key=os.path.getsize):
        listing = [cli, "list", archive]
        change = [cli, "set-time", "--source-date-epoch", "--all", archive]
        clamp = [cli, "set-time", "--source-date-epoch", "--clamp", "--all", archive]
        list_s = best_time(listing, env)
        change_s = best_time(change, env)
        clamp_s = best_time(clamp, env)  # after --all: every entry at the instant, none later
        print(f"{os.path.basename(archive):>24} {entries(cli, archive, env):>8} {list_s * 1000:7.1f}ms "
              f"{change_s * 1000:7.1f}ms {clamp_s * 1000:7.1f}ms  {peak_kib(change, env)} KiB")


if __name__ == "__main__":
    main()
