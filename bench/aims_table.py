#!/usr/bin/env python3
"""Prints one table of the speed and memory aims of velmor-cli beside the usual archive tools,
all measured in this one run: best of RUNS wall-clock runs with a warm page cache, standard
output read through a pipe. Rewrites run on a copy of the archive made once before timing, so
the copy is not counted.

    aims_table.py VELMOR-CLI WORK-FOLDER SMALL-100K.ZIP BIG-1G.ZIP LEVEL2-50K.LZH SMALL-1M.ZIP LARGE-100M.LZH
                  [WINDOW-BENCH]

With VELMOR_BASELINE_CLI naming an earlier build of velmor-cli, the rows that compare with an
earlier build (the 1,000,000-entry listing, the 50,000-entry LZH listing) are measured too; with
WINDOW-BENCH (bench/velmor-window-bench), the window's rows."""

import os
import re
import shutil
import struct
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


def bytes_read(command):
    """Bytes the command reads with read-like system calls, as strace counts them."""
    log = subprocess.run(["strace", "-f", "-qq", "-e", "trace=read,pread64,preadv,preadv2", "-e", "signal=none",
                          "-o", "/dev/stderr"] + command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, errors="replace").stderr
    return sum(int(m.group(1)) for m in re.finditer(r"= (\d+)$", log, re.M))


def zip_header_bytes(archive):
    """The central directory's length plus every local header's (fixed part, name, extra field)."""
    import zipfile
    with open(archive, "rb") as f, zipfile.ZipFile(archive) as z:
        infos = z.infolist()
        total = 0
        for info in infos:
            f.seek(info.header_offset)
            fixed = f.read(30)
            total += 30 + sum(struct.unpack_from("<HH", fixed, 26))  # the name's and the extra field's lengths
        f.seek(-22, os.SEEK_END)
        end = f.read(22)
        total += struct.unpack_from("<I", end, 12)[0]
    return total


def window_figures(bench, cli, archive, runs):
    """The best line of the window benchmark: scan, stall, sorts, change, cli list, cli set (ms),
    and its peak memory (KiB)."""
    env = environment("keep")
    env.setdefault("TZ", "Asia/Tokyo")
    env["QT_QPA_PLATFORM"] = "offscreen"
    result = subprocess.run(["/usr/bin/time", "-f", "peak %M", bench, cli, archive, str(runs)], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=True)
    best = next(line for line in result.stdout.splitlines() if line.startswith("best"))
    values = [float(v) for v in best.replace("|", " ").split()[1:9]]
    peak = int(re.search(r"peak (\d+)", result.stderr).group(1))
    return dict(zip(["scan", "stall", "sort name", "sort size", "sort time", "change", "cli list", "cli set"],
                    values)), peak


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
    cli, folder, small, big, lzh, million, large_lzh = sys.argv[1:8]
    window_bench = sys.argv[8] if len(sys.argv) > 8 else None
    baseline = os.environ.get("VELMOR_BASELINE_CLI")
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

    # Every byte read once: the listing beside the directory and the local headers it must read.
    needed = zip_header_bytes(small)
    for form in ([], ["--json"]):
        read = bytes_read([cli, "list"] + form + [small])
        command = " ".join(["list"] + form)
        rows.append((f"bytes read by `{command}`, 100,000-entry ZIP", f"{read / 1e6:.1f} MB", {},
                     "× directory + local headers", read / needed, 1.1))
    million_list = best_time([cli, "list", million])
    if baseline:
        before = best_time([baseline, "list", million])
        rows.append(("`list`, 1,000,000-entry ZIP", ms(million_list), {}, "× the baseline build",
                     million_list / before, 0.5))
    copy = work_copy(million, folder)
    million_set = best_time([cli, "set-time", "--time", PICKED, "--all", copy])
    million_set_unjournaled = best_time([cli, "set-time", "--no-journal", "--time", PICKED, "--all", copy])
    rows.append(("`set-time --all --no-journal`, 1,000,000-entry ZIP", ms(million_set_unjournaled), {}, "× `list`",
                 million_set_unjournaled / million_list, 1.5))
    rows.append(("`set-time --all` (journal on top), 1,000,000-entry ZIP", ms(million_set), {}, "× `list`",
                 million_set / million_list, 1.5))
    os.remove(copy)
    copy = work_copy(small, folder)
    small_set_unjournaled = best_time([cli, "set-time", "--no-journal", "--time", PICKED, "--all", copy])
    rows.append(("`set-time --all --no-journal`, 100,000-entry ZIP", ms(small_set_unjournaled), small_peers, "× `list`",
                 small_set_unjournaled / small_list, 1.5))
    os.remove(copy)

    # The LZH listing walks the headers.
    large_peers = peers(large_lzh, False)
    large_list = best_time([cli, "list", large_lzh])
    rows.append(("`list`, 100 MiB LZH of large entries", ms(large_list), large_peers, "× `lhasa l`",
                 large_list / large_peers["lhasa l"], 0.5))
    ours, theirs = bytes_read([cli, "list", large_lzh]), bytes_read(["lhasa", "l", large_lzh])
    rows.append(("bytes read by `list`, 100 MiB LZH of large entries", f"{ours / 1e6:.1f} MB (lhasa {theirs / 1e6:.1f} MB)",
                 {}, "× `lhasa l`'s", ours / theirs, 1.0))
    if baseline:
        lzh_list = best_time([cli, "list", lzh])
        rows.append(("`list`, 50,000-entry LZH level 2", ms(lzh_list), lzh_peers, "× the baseline build",
                     lzh_list / best_time([baseline, "list", lzh]), 1.0))

    # The window beside the command line, in the same run.
    if window_bench:
        for archive, label, runs in ((small, "100,000", 3), (million, "1,000,000", 1)):
            figures, peak = window_figures(window_bench, cli, archive, runs)
            rows.append((f"window listing, {label}-entry ZIP", f"{figures['scan']:.1f} ms", {}, "× `list`",
                         figures["scan"] / figures["cli list"], 1.5))
            rows.append((f"window change of every row, {label}-entry ZIP", f"{figures['change']:.1f} ms", {},
                         "× `set-time --all`", figures["change"] / figures["cli set"], 2.0))
            sorts = {column: figures[f"sort {column}"] for column in ("name", "size", "time")}
            slowest = max(sorts, key=sorts.get)
            rows.append((f"window header-click sort, slowest column ({slowest}), {label} rows",
                         " / ".join(f"{column} {ms:.0f}" for column, ms in sorts.items()) + " ms", {},
                         "ms (UI thread)", sorts[slowest], 300))
            rows.append((f"window longest stall while listing, {label} rows", f"{figures['stall']:.1f} ms", {},
                         "ms", figures["stall"], 100))
            if label == "1,000,000":
                rows.append(("window peak memory, 1,000,000-entry ZIP", f"{peak / 1024:.0f} MB", {}, "MB",
                             peak / 1024, 160))

    names = ["unzip -Z1", "bsdtar -tf", "7zz l", "lhasa l"]
    print("| work | velmor-cli | " + " | ".join(f"`{n}`" for n in names) + " | ratio | aim | |")
    print("|---|---|" + "---|" * len(names) + "---|---|---|")
    for work, ours, peer_times, unit, ratio, aim in rows:
        cells = [ms(peer_times[n]) if n in peer_times else "" for n in names]
        held = "met" if ratio <= aim else "missed"
        print(f"| {work} | {ours} | " + " | ".join(cells) + f" | {ratio:.2f} {unit} | ≤ {aim} | {held} |")


if __name__ == "__main__":
    main()
