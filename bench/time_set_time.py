#!/usr/bin/env python3
"""Times `velmor-cli set-time --all` (and its --dry-run) against `velmor-cli list` on the same
archive, best of 3 with a warm page cache (the rewrite includes its fsync), and prints our
peak memory, what the change costs beyond the listing it contains, and whether rewriting
every entry costs at most AIM times listing them. The same change without the rollback
journal (--no-journal) shows what the journal costs: at most JOURNAL_AIM times the change
without it, with the extra fsyncs counted by strace."""

import os
import subprocess
import sys
import time

RUNS = 3
PICKED = "2010/05/01 12:34:57"
AIM = 1.5
JOURNAL_AIM = 1.25


def best_time(command):
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    best = None
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def peak_kib(command):
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.strip().splitlines()[-1])


def sync_count(command):
    """fsync and fdatasync calls of one run, counted by strace (None when strace is missing)."""
    try:
        result = subprocess.run(["strace", "-f", "-c", "-e", "trace=fsync,fdatasync"] + command,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    except FileNotFoundError:
        return None
    total = 0
    for line in result.stderr.splitlines():
        fields = line.split()
        if fields and fields[-1] in ("fsync", "fdatasync"):
            total += int(fields[3])
    return total


def main():
    cli = sys.argv[1]
    held_all = True
    for archive in sys.argv[2:]:
        listing = [cli, "list", archive]
        dry_run = [cli, "set-time", "--time", PICKED, "--all", "--dry-run", archive]
        rewrite = [cli, "set-time", "--time", PICKED, "--all", archive]
        unjournaled = [cli, "set-time", "--time", PICKED, "--all", "--no-journal", archive]
        list_s = best_time(listing)
        dry_s = best_time(dry_run)
        write_s = best_time(rewrite)
        ratio = write_s / list_s
        held = ratio <= AIM
        held_all &= held
        print(f"{os.path.basename(archive)}  ({os.path.getsize(archive) / 2**20:.1f} MiB)")
        print(f"  velmor-cli list                     {list_s * 1000:9.1f} ms  peak {peak_kib(listing)} KiB")
        print(f"  velmor-cli set-time --all --dry-run {dry_s * 1000:9.1f} ms  beyond the listing "
              f"{(dry_s - list_s) * 1000:7.1f} ms")
        print(f"  velmor-cli set-time --all           {write_s * 1000:9.1f} ms  beyond the listing "
              f"{(write_s - list_s) * 1000:7.1f} ms  peak {peak_kib(rewrite)} KiB")
        print(f"  set-time / list = {ratio:.2f}  {'held' if held else 'MISSED'} (aim: at most {AIM})")
        bare_s = best_time(unjournaled)
        journal_ratio = write_s / bare_s
        journal_held = journal_ratio <= JOURNAL_AIM
        held_all &= journal_held
        print(f"  velmor-cli set-time --all --no-journal {bare_s * 1000:6.1f} ms  peak {peak_kib(unjournaled)} KiB")
        print(f"  with journal / without = {journal_ratio:.2f}  {'held' if journal_held else 'MISSED'} "
              f"(aim: at most {JOURNAL_AIM}); syncs {sync_count(rewrite)} with, {sync_count(unjournaled)} without")
    sys.exit(0 if held_all else 1)


if __name__ == "__main__":
    main()
