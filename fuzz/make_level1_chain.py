#!/usr/bin/env python3
"""Writes an LZH file of back-to-back level-1 headers whose extended-header chains each run to
the end of the file: every header's compressed size is 0, so the next header starts where its
chain does, and the chain takes each following header for an extended header of 28 bytes.
Walked anew for each header, the chains take work that grows with the square of the file's
size. No header of it is an LZH header (its chain runs past its compressed size and past the
end of the file, as lhasa finds too): listing it and `set-time --all` on it must stay fast.

    python3 fuzz/make_level1_chain.py OUT.lzh KIB"""

import struct
import sys


def header():
    # H, checksum, method, compressed 0, original 0, DOS time, attribute, level 1, name "a",
    # data CRC, OS id, and the first extended-header size: 28, this header's own length.
    body = b"-lh0-" + struct.pack("<IIIBB", 0, 0, 0x3C216000, 0x20, 1) + b"\x01a" + b"\x00\x00" + b"U"
    body += struct.pack("<H", 28)
    return bytes([len(body), sum(body) & 0xFF]) + body


def main():
    out, kib = sys.argv[1], int(sys.argv[2])
    one = header()
    with open(out, "wb") as f:
        f.write(one * (kib * 1024 // len(one)))


if __name__ == "__main__":
    main()
