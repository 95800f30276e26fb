#!/usr/bin/env python3
"""Regenerates the seed corpus in fuzz/corpus/help from the help fixture (tests/help/fixtures):
/#SYSTEM and /#IVB + /#STRINGS as chmcmd writes them for it, its table of contents, and its
cshelp.txt with the header naming its symbolic id. The first byte of a seed picks the parser
(0 /#SYSTEM, 1 context map, 2 sitemap, 3 pop-ups); two-part seeds carry the first part's
length in the next two bytes.

Run from anywhere: python3 fuzz/make_help_corpus.py"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "help")
FIXTURES = os.path.join(HERE, "..", "tests", "help", "fixtures")


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def record(code, text):
    data = text + b"\0"
    return struct.pack("<HH", code, len(data)) + data


def two_parts(kind, first, second):
    return bytes([kind]) + struct.pack("<H", len(first)) + first + second


def main():
    os.makedirs(CORPUS, exist_ok=True)
    system = (struct.pack("<I", 3) + record(9, b"HHA Version 4.74.8702") + struct.pack("<HHI", 4, 8, 0x411) + b"\0" * 4
              + record(2, b"index.html") + record(3, b"Fixture Help") + record(0, b"toc.hhc"))
    strings = b"\0/tmp/project/index.html\0/tmp/project/second.html\0"
    ivb = struct.pack("<IIIII", 16, 100, 1, 200, strings.index(b"/tmp/project/second"))
    seeds = {
        "system": bytes([0]) + system,
        "system-truncated-record": bytes([0]) + system[:40],
        "context-map": two_parts(1, ivb, strings),
        "context-map-count-past-end": two_parts(1, struct.pack("<I", 0xFFFFFFF0) + ivb[4:], strings[:10]),
        "sitemap": bytes([2]) + fixture("toc.hhc"),
        "sitemap-page-charset": bytes([2]) + fixture("second.html"),
        "popups": two_parts(3, fixture("cshelp.txt"), fixture("popups.h")),
    }
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
