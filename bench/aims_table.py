#!/usr/bin/env python3
"""Prints one table of the speed and memory aims of velmor-cli beside the usual archive tools,
all measured in this one run: best of RUNS wall-clock runs with a warm page cache, standard
output read through a pipe. Rewrites run on a copy of the archive made once before timing, so
the copy is not counted.

    aims_table.py VELMOR-CLI WORK-FOLDER SMALL-100K.ZIP BIG-1G.ZIP LEVEL2-50K.LZH SMALL-1M.ZIP"""

import os
import shutil
import subprocess
import sys
import time

RUNS = 5
PICKED = "2010/05/01 12:34:57"


def environment(zone="keep"):
    env = dict(os.environ)
    if zone is None:
        env.pop("TZ", None)
    elif zone != "keep":
        env["TZ"] = zone
    return env


def best_time(command, env=None):
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # warm the cache
    best = None
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def peak_kib(command):
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def peers(archive, is_zip):
    tools = {}
    if is_zip:
        tools["unzip -Z1"] = ["unzip", "-Z1", archive]
    tools["bsdtar -tf"] = ["bsdtar", "-tf", archive]
    tools["7zz l"] = ["7zz", "l", archive]
    if not is_zip:
        tools["lhasa l"] = ["lhasa", "l", archive]
    return {name: best_time(command) for name, command in tools.items()}


def work_copy(archive, folder):
    copy = os.path.join(folder, "rewrite-" + os.path.basename(archive))
    shutil.copyfile(archive, copy)
    return copy


def main():
    cli, folder, small, big, lzh, million = sys.argv[1:7]
    os.makedirs(folder, exist_ok=True)
    rows = []  # (work, ours, peers, ratio text, ratio, aim)

    small_peers = peers(small, True)
    small_list = best_time([cli, "list", small])
    big_peers = peers(big, True)
    big_list = best_time([cli, "list", big])
    lzh_peers = peers(lzh, False)

    copy = work_copy(small, folder)
    set_all = best_time([cli, "set-time", "--time", PICKED, "--all", copy])
    rows.append(("`set-time --all`, 100,000-entry ZIP", ms(set_all), small_peers, "× `list`",
                 set_all / small_list, 1.5))
    os.remove(copy)

    copy = work_copy(million, folder)
    list_peak = peak_kib([cli, "list", million])
    set_peak = peak_kib([cli, "set-time", "--time", PICKED, "--all", copy])
    rows.append(("`set-time --all`, 1,000,000-entry ZIP, peak memory",
                 f"{set_peak / 1024:.1f} MB (list {list_peak / 1024:.1f} MB)", {}, "× `list`'s peak",
                 set_peak / list_peak, 2.0))
    os.remove(copy)

    json_list = best_time([cli, "list", "--json", small])
    rows.append(("`list --json`, 100,000-entry ZIP", ms(json_list), small_peers, "× `list`", json_list / small_list, 2.0))

    lzh_unset = best_time([cli, "list", lzh], environment(None))
    lzh_utc = best_time([cli, "list", lzh], environment("UTC"))
    rows.append(("`list`, 50,000-entry LZH level 2, `TZ` unset", ms(lzh_unset), lzh_peers, "× with `TZ=UTC`",
                 lzh_unset / lzh_utc, 1.1))

    rows.append(("`list`, 1 GiB ZIP with a valid end record", ms(big_list), big_peers, "× `unzip -Z1`",
                 big_list / big_peers["unzip -Z1"], 2.0))
    rows.append(("`list`, 100,000-entry ZIP", ms(small_list), small_peers, "× `unzip -Z1`",
                 small_list / small_peers["unzip -Z1"], 0.25))

    names = ["unzip -Z1", "bsdtar -tf", "7zz l", "lhasa l"]
    print("| work | velmor-cli | " + " | ".join(f"`{n}`" for n in names) + " | ratio | aim | |")
    print("|---|---|" + "---|" * len(names) + "---|---|---|")
    for work, ours, peer_times, unit, ratio, aim in rows:
        cells = [ms(peer_times[n]) if n in peer_times else "" for n in names]
        held = "met" if ratio <= aim else "missed"
        print(f"| {work} | {ours} | " + " | ".join(cells) + f" | {ratio:.2f} {unit} | ≤ {aim} | {held} |")


if __name__ == "__main__":
    main()
