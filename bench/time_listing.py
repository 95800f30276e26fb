#!/usr/bin/env python3
"""Times `velmor-cli list` and `list --json` against the usual listing tools on the same
archives in the same run: the median of 5 wall-clock runs with a warm page cache, standard output
read through a pipe as a user's next command would read it. Prints the ratios, the
throughput on the big archive, our peak memory, and whether the aims hold."""

import os
import statistics
import subprocess
import sys
import time

RUNS = 5


def median_time(command):
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # warm the cache
    times = []
    lines = 0
    for _ in range(RUNS):
        start = time.perf_counter()
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
        lines = result.stdout.count(b"\n")
    return statistics.median(times), lines


def peak_kib(command):
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def main():
    cli = sys.argv[1]
    archives = sys.argv[2:]
    aims = []
    peaks = []
    for archive in archives:
        size = os.path.getsize(archive)
        is_zip = archive.endswith(".zip")
        tools = {"velmor-cli list": [cli, "list", archive], "velmor-cli list --json": [cli, "list", "--json", archive]}
        if is_zip:
            tools["unzip -Z1"] = ["unzip", "-Z1", archive]
        tools["bsdtar -tf"] = ["bsdtar", "-tf", archive]
        tools["7zz l"] = ["7zz", "l", archive]
        if not is_zip:
            tools["lhasa l"] = ["lhasa", "l", archive]

        print(f"\n{os.path.basename(archive)}  ({size / 2**20:.1f} MiB)")
        times = {}
        for name, command in tools.items():
            seconds, lines = median_time(command)
            times[name] = seconds
            print(f"  {name:23s} {seconds * 1000:9.1f} ms  {lines:8d} lines")
        ours = times["velmor-cli list"]
        for name, seconds in times.items():
            if not name.startswith("velmor-cli"):
                print(f"  velmor-cli / {name:12s} = {ours / seconds:6.3f}")
        peak = peak_kib(tools["velmor-cli list"])
        peaks.append(peak)
        print(f"  throughput {size / ours / 1e9:.2f} GB/s; peak memory {peak} KiB")

        # The JSON form also reads back every entry's time fields: at most twice the plain listing.
        json_ratio = times["velmor-cli list --json"] / ours
        print(f"  velmor-cli list --json / list = {json_ratio:6.3f}")
        aims.append((f"{os.path.basename(archive)}: list --json in at most twice the time of list", json_ratio <= 2.0))
        if "100k" in archive:
            aims.append(("100k-entry ZIP in at most a quarter of the time of unzip -Z1",
                          ours <= 0.25 * times["unzip -Z1"]))
        if "1g" in archive:
            # Listed from its central directory: the entries' data are not read.
            aims.append(("1 GiB ZIP in at most twice the time of unzip -Z1", ours <= 2 * times["unzip -Z1"]))
    # The listing streams its rows, so its memory should not follow the archive's size.
    aims.append(("peak memory flat across archive sizes (within 8 MiB)", max(peaks) - min(peaks) < 8 * 1024))
    print()
    for aim, held in aims:
        print(f"{'held  ' if held else 'MISSED'}  {aim}")


if __name__ == "__main__":
    main()
