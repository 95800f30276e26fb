#!/usr/bin/env python3
"""Writes the benchmark archives into a cache folder, once: a ZIP of 100,000 small
entries, a ZIP of more than 1 GiB whose entries carry data descriptors (written to a
stream that cannot seek, as `zip -` does), and an LZH archive of 50,000 level-2 entries
stored with -lh0- (and, when named, one of about 100 MiB of large entries). Prints the path of each archive; names after the cache folder write
and print only those archives."""

import io
import os
import random
import struct
import sys
import zipfile

SMALL_ZIP_ENTRIES = 100_000
MILLION_ZIP_ENTRIES = 1_000_000  # for the peak memory of a change of every entry
BIG_ZIP_FILES = 64
BIG_ZIP_FILE_SIZE = 17 * 1024 * 1024  # 64 x 17 MiB = 1088 MiB
LZH_ENTRIES = 50_000
LARGE_LZH_SIZE = 100 * 1024 * 1024
WHEN = (2010, 5, 1, 12, 34, 56)


def small_zip(path, entries=SMALL_ZIP_ENTRIES):
    rng = random.Random(1)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(entries):
            info = zipfile.ZipInfo(f"dir{i // 1000:03d}/file{i:06d}.txt", WHEN)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, f"entry {i} {rng.random()}\n" * 2)


class Unseekable(io.RawIOBase):
    """A write-only stream without seek or tell: zipfile then writes data descriptors."""

    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)


def block_without_signatures(size, seed):
    # Random bytes, re-drawn until they hold no ZIP signature by chance, so that every
    # entry of the big archive is found where it is and nowhere else.
    while True:
        block = random.Random(seed).randbytes(size)
        if b"PK\x03\x04" not in block and b"PK\x01\x02" not in block:
            return block
        seed += 1


def big_zip(path):
    block = block_without_signatures(BIG_ZIP_FILE_SIZE, 7)
    with open(path, "wb") as f, zipfile.ZipFile(Unseekable(f), "w", zipfile.ZIP_STORED) as z:
        for i in range(BIG_ZIP_FILES):
            info = zipfile.ZipInfo(f"big/part{i:03d}.bin", WHEN)
            # Each entry differs a little, so the archive is not one block repeated.
            z.writestr(info, struct.pack("<I", i) + block[4:])


def crc16(data, crc=0):
    table = crc16.table
    for b in data:
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8)
    return crc


crc16.table = []
for n in range(256):
    v = n
    for _ in range(8):
        v = (v >> 1) ^ 0xA001 if v & 1 else v >> 1
    crc16.table.append(v)


def extended(kind, data, next_size):
    return bytes([kind]) + data + struct.pack("<H", next_size)


def lzh_level2_entry(directory, name, data, unix_time, data_crc=None):
    # Extended headers: header CRC (0x00), name (0x01), directory (0x02, parts ended by 0xFF).
    dir_bytes = directory.encode() + b"\xff"
    name_bytes = name.encode()
    sizes = [5, 3 + len(name_bytes), 3 + len(dir_bytes)]
    chain = extended(0x00, b"\x00\x00", sizes[1]) + extended(0x01, name_bytes, sizes[2]) + extended(0x02, dir_bytes, 0)
    total = 26 + len(chain)
    base = struct.pack("<H", total) + b"-lh0-" + struct.pack("<III", len(data), len(data), unix_time)
    base += bytes([0x20, 2]) + struct.pack("<H", crc16(data) if data_crc is None else data_crc) + b"U" + struct.pack("<H", sizes[0])
    header = bytearray(base + chain)
    struct.pack_into("<H", header, 27, crc16(header))
    return bytes(header) + data


def lzh(path):
    with open(path, "wb") as f:
        for i in range(LZH_ENTRIES):
            data = f"lzh entry {i}\n".encode()
            f.write(lzh_level2_entry(f"dir{i // 1000:02d}", f"file{i:05d}.txt", data, 1272684896))
        f.write(b"\x00")


def large_lzh(path):
    # About 100 MiB of level-2 entries from 16 KiB to 250 KiB, data that do not compress (as
    # compressed data look), so that a listing that reads only the headers shows.
    rng = random.Random(3)
    sizes = [16_384 + 15_600 * k for k in range(16)]
    block = rng.randbytes(max(sizes))
    crcs = {size: crc16(block[:size]) for size in sizes}
    written = 0
    with open(path, "wb") as f:
        i = 0
        while written < LARGE_LZH_SIZE:
            size = rng.choice(sizes)
            entry = lzh_level2_entry(f"data{i // 100:02d}", f"part{i:04d}.bin", block[:size], 1272684896, crcs[size])
            f.write(entry)
            written += len(entry)
            i += 1
        f.write(b"\x00")


def main():
    cache = sys.argv[1]
    os.makedirs(cache, exist_ok=True)
    wanted = sys.argv[2:]
    # The last one only when named: the other benchmarks read the first three by place.
    for name, make, by_default in (("small-100k.zip", small_zip, True), ("big-1g-descriptors.zip", big_zip, True),
                                   ("level2-50k.lzh", lzh, True),
                                   ("small-1m.zip", lambda path: small_zip(path, MILLION_ZIP_ENTRIES), False),
                                   ("small-1k.zip", lambda path: small_zip(path, 1_000), False),
                                   ("small-10k.zip", lambda path: small_zip(path, 10_000), False),
                                   ("large-100m.lzh", large_lzh, False)):
        if (wanted and name not in wanted) or (not wanted and not by_default):
            continue
        path = os.path.join(cache, name)
        if not os.path.exists(path):
            print(f"writing {path} ...", file=sys.stderr)
            make(path + ".part")
            os.replace(path + ".part", path)
        print(path)


if __name__ == "__main__":
    main()
