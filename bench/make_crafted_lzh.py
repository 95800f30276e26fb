#!/usr/bin/env python3
"""Writes files of crafted LZH header candidates, the inputs found to cost the scanner most per
byte, and one real LZH archive of the same size to compare them with. Most candidates fail a
check, many of them late, so the scanner goes on 3 bytes after each and meets the next one.

    python3 bench/make_crafted_lzh.py CACHE [MIB]   writes every variant into CACHE (once)
    python3 bench/make_crafted_lzh.py VARIANT OUT MIB

Prints the path of each file written or found."""

import os
import struct
import sys

from make_archives import crc16  # the LZH header CRC (CRC-16/ARC)

MIB = 100

LEVEL2_BASE = 26  # a level-2 base header; its last two bytes give the first extended size


def level2_base(total, first_size):
    # T, method, compressed and original size 0, Unix time, attribute 0x20, level 2, data CRC,
    # OS id, first extended-header size.
    return (struct.pack("<H", total) + b"-lh5-" + struct.pack("<III", 0, 0, 1272684896) + b"\x20\x02" +
            b"\x00\x00U" + struct.pack("<H", first_size))


def put16(tile, at, value):
    struct.pack_into("<H", tile, at % len(tile), value)


def chain_past_end():
    """32-byte blocks, each a candidate with T = 0xFFFF whose first extended header (16 bytes,
    at offset 26) leads on through every following block in 16-byte steps: the chain is valid
    but runs past T, after about 4,000 extended headers. The file of the first report: listing
    100 MB of it took about a minute."""
    tile = bytearray(level2_base(0xFFFF, 16)) + bytearray(6)
    put16(tile, 26 + 16 - 2, 16)  # the next size falls at offset 8 of the next block
    tile[26] = 0x7F
    tile[10] = 0x7F
    return bytes(tile)


def tiny_links():
    """64-byte blocks with T = 0xFFFF whose chains go on in extended headers of 3 bytes, the
    smallest there are, with one of 28 bytes over the next block's base header: about 13,000
    extended headers before the chain runs past T."""
    tile = bytearray(64)
    tile[:LEVEL2_BASE] = level2_base(0xFFFF, 3)
    for at in range(LEVEL2_BASE, 62, 3):
        tile[at] = 0x7F
        put16(tile, at + 1, 3)
    put16(tile, 60, 28)  # the link at 62 reaches offset 26 of the next block
    tile[62] = 0x00  # ...and is a CRC header, whose field the CRC covers as zero
    return bytes(tile)


def region_of_tiny_links(last_size, length=60 * 1024):
    """Tiny-link blocks whose chains all end in one place: at the region's last block the chain
    ends (size 0: every candidate gets as far as its CRC, which fails) or meets an extended
    header of `last_size` bytes that is too short. Every candidate's chain stays inside its T."""
    block = tiny_links()
    tile = bytearray(block * (length // len(block)))
    end = len(tile) - len(block) + LEVEL2_BASE
    put16(tile, end - 2, last_size)  # the last block's first extended-header size
    return bytes(tile)


def crc_fails():
    return region_of_tiny_links(0)


def short_late():
    return region_of_tiny_links(1)


def crc_headers():
    """32-byte blocks with T = 0xFFFF whose chains are mostly CRC headers (0x00) of 35 bytes,
    the chain of each candidate cycling through seven of every block's offsets: 23 chains that
    never join cover a fifth of the file's positions before each runs past T."""
    tile = bytearray(level2_base(0xFFFF, 35)) + bytearray(6)
    for at in (7, 10, 13, 16):  # CRC headers at 9, 12, 15 and 18, each 35 bytes
        tile[at:at + 3] = b"\x23\x00\x00"
    tile[19] = 0x05  # with the level byte 2 at offset 20: 517 bytes for the one at 21
    tile[21] = 0x00
    tile[26] = 0x00  # the first extended header: a CRC header of 35 bytes
    tile[27:30] = b"\x2c\x00\x00"  # and one of 44 at 29, which leads to offset 9 again
    return bytes(tile)


def level1_tile(first_size):
    """An 11-byte period holding a level-1 candidate with a checksum that holds: H = 249 makes
    the first extended-header size fall on offsets 7 and 8 of the period, and a size that is a
    multiple of 11 keeps every extended header of the chain on offset 9, the level byte 1: a
    name header whose data starts with the name length 0, so an empty name. The chain runs to
    the end of the file; every candidate then fails on its empty name."""
    tile = bytearray([249, 0]) + bytearray(b"-lh5-") + bytearray(struct.pack("<H", first_size)) + bytes([1, 0])
    assert len(tile) == 11 and 249 % 11 == 7
    # The checksum covers offsets 2 to 250 of a candidate: 22 whole periods and offsets 2-8
    # once more, its own byte 22 times: 21 c = -(22 (sum - c) + extra) modulo 256.
    rest = 22 * (sum(tile) - tile[1]) + sum(tile[2:9])
    tile[1] = (-rest * pow(21, -1, 256)) % 256
    check = sum((tile * 30)[2:251]) % 256
    assert check == tile[1], (check, tile[1])
    return bytes(tile)


def level1_one_chain():
    """Level-1 candidates every 11 bytes whose chains of 11-byte name headers all join into
    one, which runs to the end of the file."""
    return level1_tile(11)


def level1_many_chains():
    """The same with extended headers of 11 x 5000 bytes: 5,000 chains that never join, each
    running to the end of the file."""
    return level1_tile(55000)


def write_level1_far_apart(path, mib):
    """A level-1 candidate every 32 KiB, each starting its own chain of 65000-byte extended
    headers (32768 k + 65000 j meets no other chain's positions before 8125 candidates), which
    runs to the end of the file; every candidate fails on its empty name when its chain ends."""
    body = b"-lh0-" + struct.pack("<IIIBB", 0, 0, 0x3C216000, 0x20, 1) + b"\x00" + b"\x00\x00U" + struct.pack("<H", 65000)
    header = bytes([len(body), sum(body) & 0xFF]) + body
    size = mib * 2**20
    with open(path, "wb") as f:
        f.truncate(size)
        for at in range(0, size - len(header), 32768):
            f.seek(at)
            f.write(header)
            node = at + len(header)
            while node < size:
                f.seek(node)
                f.write(b"\x7f")
                if node + 65000 <= size:
                    f.seek(node + 65000 - 2)
                    f.write(struct.pack("<H", 65000))
                node += 65000


def dense():
    """A candidate every 10 bytes: T = 0xFF02 and a method id in each, level byte 2 at offset 0
    of the next-but-one period, whose two bytes at offsets 24-25 ("h5") announce a first
    extended header of 13,672 bytes that soon runs past T."""
    return b"\x02\xff-lh5-\x7f\x7f\x7f"


def small_t():
    """A candidate every 11 bytes with T = 120: headers this short are read in full at once (each
    copied and checked without the screen), as close together as they can stand."""
    return bytes([120, 0]) + b"-lh5-" + b"\x7f\x7f\x02\x7f"


def marks():
    """An "-l" mark every 2 bytes: the most candidates a file can hold, none with a method id."""
    return b"-l"


def level0_checksum():
    """A candidate every 11 bytes of level 0 with H = 255 and a checksum that does not match."""
    tile = bytearray(b"\xff\x00-lh5-\x00\x00\x00\x00")
    assert (20 % len(tile)) == 9
    return bytes(tile)


def valid_level2():
    """Back-to-back valid level-2 headers of T = 0xFFFF (the chain is a CRC header and a name;
    the rest of T is padding) with no data: every candidate is an entry."""
    name = b"entry.txt"
    chain = b"\x00\x00\x00" + struct.pack("<H", 3 + len(name)) + b"\x01" + name + b"\x00\x00"
    header = bytearray(level2_base(0xFFFF, 5) + chain)
    header += bytes(0xFFFF - len(header))
    # The CRC covers the padding too, as lhasa checks it.
    struct.pack_into("<H", header, LEVEL2_BASE + 1, crc16(header))
    return bytes(header)


def lzh_level2_entry(directory, name, data, data_crcs={}):
    if data not in data_crcs:
        data_crcs[data] = crc16(data)
    # Extended headers: the header CRC, the name, the directory (ended by 0xFF).
    name = name.encode()
    directory = directory.encode() + b"\xff"
    chain = (b"\x00\x00\x00" + struct.pack("<H", 3 + len(name)) + b"\x01" + name + struct.pack("<H", 3 + len(directory)) +
             b"\x02" + directory + b"\x00\x00")
    total = LEVEL2_BASE + len(chain)
    base = struct.pack("<H", total) + b"-lh0-" + struct.pack("<III", len(data), len(data), 1272684896)
    base += b"\x20\x02" + struct.pack("<H", data_crcs[data]) + b"U" + struct.pack("<H", 5)
    header = bytearray(base + chain)
    struct.pack_into("<H", header, LEVEL2_BASE + 1, crc16(header))
    return bytes(header) + data


def real_archive(path, mib):
    """Stored level-2 entries of about 64 KiB of text each, as an archiver writes them; 16
    different texts, so that the data CRCs are computed only 16 times."""
    size = mib * 2**20
    texts = [(f"line {k} " * 9000).encode()[:65536] for k in range(16)]
    with open(path, "wb") as f:
        written = 0
        i = 0
        while written < size - 70000:
            entry = lzh_level2_entry(f"dir{i // 100:03d}", f"file{i:05d}.txt", texts[i % 16])
            f.write(entry)
            written += len(entry)
            i += 1
        f.write(b"\x00")


TILED = {
    "level2-chain-past-end": chain_past_end,
    "level2-tiny-links": tiny_links,
    "level2-crc-fails": crc_fails,
    "level2-short-late": short_late,
    "level2-crc-headers": crc_headers,
    "level2-dense": dense,
    "level2-valid": valid_level2,
    "level2-small-t": small_t,
    "level1-one-chain": level1_one_chain,
    "level1-many-chains": level1_many_chains,
    "marks": marks,
    "level0-checksum": level0_checksum,
}
VARIANTS = list(TILED) + ["level1-far-apart", "real"]


def write(variant, path, mib):
    if variant == "real":
        real_archive(path, mib)
        return
    if variant == "level1-far-apart":
        write_level1_far_apart(path, mib)
        return
    tile = TILED[variant]()
    size = mib * 2**20
    with open(path, "wb") as f:
        block = tile * max(1, (1 << 20) // len(tile))
        written = 0
        while written + len(block) <= size:
            f.write(block)
            written += len(block)
        rest = size - written
        f.write((tile * (rest // len(tile) + 1))[:rest])


def main():
    if len(sys.argv) == 4:
        write(sys.argv[1], sys.argv[2], int(sys.argv[3]))
        print(sys.argv[2])
        return
    cache = sys.argv[1]
    mib = int(sys.argv[2]) if len(sys.argv) > 2 else MIB
    os.makedirs(cache, exist_ok=True)
    for variant in VARIANTS:
        path = os.path.join(cache, f"crafted-{variant}-{mib}m.lzh")
        if not os.path.exists(path):
            print(f"writing {path} ...", file=sys.stderr)
            write(variant, path + ".part", mib)
            os.replace(path + ".part", path)
        print(path)


if __name__ == "__main__":
    main()
