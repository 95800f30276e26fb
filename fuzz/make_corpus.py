#!/usr/bin/env python3
"""Regenerates the seed corpus in fuzz/corpus/{scan,write}: small archives from the real tools
(zip, 7zz, jlha, Python's zipfile) and hand-made ones (NTFS times, extra fields in their short,
damaged and unwritten forms, LZH level-0 Unix areas, level-1 and level-2 extended headers, a
self-extracting stub). Each write seed is an archive followed by
the 6-byte trailer the write fuzzer reads: 4 bytes of seconds, a millisecond byte, a flags byte.

Run from anywhere: python3 fuzz/make_corpus.py"""

import io
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
JAPANESE = "日本語の名前.txt"


def tree(root):
    files = {
        "a.txt": b"hello\n",
        "docs/readme.txt": b"read me " * 20,
        "docs/sub/empty.txt": b"",
        JAPANESE: "テキスト\n".encode("utf-8"),
    }
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (1262304000, 1262304000))  # 2010-01-01 UTC
    for folder in ("docs/sub", "docs"):  # the same bytes on every run
        os.utime(os.path.join(root, folder), (1262304000, 1262304000))
    return ["a.txt", "docs", JAPANESE]


def run(argv, cwd):
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tool_archives(work):
    src = os.path.join(work, "src")
    top = tree(src)
    out = {}
    def made(name, argv):
        path = os.path.join(work, name)
        run(argv(path), src)
        with open(path, "rb") as f:
            out[name] = f.read()
    made("infozip.zip", lambda p: ["zip", "-q", "-r", p] + top)
    made("infozip-no-extra.zip", lambda p: ["zip", "-q", "-r", "-X", p] + top)
    made("infozip-streamed.zip", lambda p: ["sh", "-c", "zip -q -fd - a.txt > " + p])
    made("7zz.zip", lambda p: ["7zz", "a", "-tzip", "-bd", "-bso0", p] + top)
    for level in (0, 1, 2):
        made("jlha-level%d.lzh" % level,
             lambda p, level=level: ["env", "LC_ALL=C.UTF-8", "jlha", "a%dy" % level, p] + top)
    path = os.path.join(work, "python.zip")
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("python/a.txt", (2010, 5, 1, 12, 34, 56)), b"a" * 30)
        z.writestr(zipfile.ZipInfo(JAPANESE, (2020, 2, 29, 23, 59, 58)), b"b")
        z.writestr(zipfile.ZipInfo("folder/", (1980, 1, 1, 0, 0, 0)), b"")
    with open(path, "rb") as f:
        out["python.zip"] = f.read()
    # A stub in front, offsets then adjusted by zip -A as self-extracting archives have them.
    sfx = os.path.join(work, "self-extracting.exe")
    with open(sfx, "wb") as f:
        f.write(b"MZ" + b"\x90" * 200 + b"-lh5- stub text PK" + out["infozip.zip"])
    run(["zip", "-q", "-A", sfx], work)
    with open(sfx, "rb") as f:
        out["self-extracting.exe"] = f.read()
    return out


# --- ZIP64 and prefixes the offsets do not count ---------------------------------------------
def zip64_archives(work):
    src = os.path.join(work, "src64")
    top = tree(src)
    out = {}
    def shell(name, script):
        path = os.path.join(work, name)
        run(["sh", "-c", script + " > " + path], src)
        with open(path, "rb") as f:
            out[name] = f.read()
    shell("zip64-fz.zip", "zip -q -fz -r - " + " ".join(top) + " | cat")
    shell("zip64-piped.zip", "printf 'hello world\\n' | zip -q - - | cat")
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        with z.open("forced.txt", "w", force_zip64=True) as f:
            f.write(b"forced")
        z.writestr("plain.txt", b"plain")
    out["zip64-python.zip"] = buffer.getvalue()
    path = os.path.join(work, "fz.zip")
    run(["zip", "-q", "-fz", "-r", path] + top, src)
    with open(path, "rb") as f:
        fz = f.read()
    out["zip64-fz-file.zip"] = fz
    # A stub in front, offsets left as they were: unzip and 7-Zip shift them.
    out["prefixed-zip64.exe"] = b"MZ" + b"\x90" * 300 + fz
    out["prefixed.zip"] = b"M" * 300 + fz
    # Damaged: the first central record's ZIP64 field cut to 8 bytes (too short for what its
    # record marks), and a locator leading nowhere.
    at = fz.index(b"PK\x01\x02")
    extra = at + 46 + struct.unpack_from("<H", fz, at + 28)[0]
    field = fz.index(b"\x01\x00", extra)
    damaged = bytearray(fz)
    struct.pack_into("<H", damaged, field + 2, 8)
    out["zip64-short-field.zip"] = bytes(damaged)
    nowhere = bytearray(fz)
    locator = fz.rindex(b"PK\x06\x07")
    struct.pack_into("<Q", nowhere, locator + 8, 1 << 40)
    nowhere[fz.rindex(b"PK\x06\x06") + 3] = 0  # and no record before the locator either
    out["zip64-locator-nowhere.zip"] = bytes(nowhere)
    return out


# --- hand-made ZIP with extra fields of our own ------------------------------------------------
def stored_zip(entries):
    """Stored entries (name, data, extra), the same extra field in the local and the central record."""
    dos_time, dos_date = 0x6000, 0x3C9F
    body, central = b"", b""
    for name, data, extra in entries:
        crc = zlib.crc32(data)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, dos_time, dos_date, crc, len(data),
                               len(data), len(name), len(extra), 0, 0, 0, 0, len(body)) + name + extra
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, dos_time, dos_date, crc, len(data), len(data),
                            len(name), len(extra)) + name + extra + data
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(body), 0)
    return body + central + end


def extra_record(kind, payload):
    return struct.pack("<HH", kind, len(payload)) + payload


def ntfs_zip():
    filetime = 129172076970000000
    ntfs = struct.pack("<HHIHH", 0x000A, 32, 0, 0x0001, 24) + struct.pack("<QQQ", filetime, filetime, filetime)
    return stored_zip([(b"ntfs.txt", b"ntfs times\n", ntfs)])


def extra_fields_zip():
    """Extra fields as extractors read them: short UT forms, damage, kinds the writer does not write."""
    unix = struct.pack("<I", 1262304000)
    ut = extra_record(0x5455, b"\x01" + unix)
    filetime = struct.pack("<Q", 129172076970000000)
    return stored_zip([
        (b"ut-short.txt", b"flags 3, size 5\n", extra_record(0x5455, b"\x03" + unix)),
        (b"ut-cut.txt", b"a time cut short\n", extra_record(0x5455, b"\x07" + unix + b"\x01\x02")),
        (b"ut-then-past.txt", b"UT, then UX past the end\n", ut + struct.pack("<HH", 0x5855, 9) + b"\x01"),
        (b"ntfs-32.txt", b"NTFS times of 32 bytes\n",
         extra_record(0x000A, struct.pack("<IHH", 0, 1, 32) + filetime * 4)),
        (b"vms.txt", b"OpenVMS attributes\n", ut + extra_record(0x000C, b"\x00" * 12)),
        (b"ux-7.txt", b"UX of 7 bytes\n", extra_record(0x5855, b"\x00" * 7)),
    ])


# --- hand-made LZH ---------------------------------------------------------------------------
def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lzh_level0_unix(name=b"unix.txt", data=b"level 0 with a unix area\n", area=b"U\x00"):
    unix = area + struct.pack("<IHHH", 1262304000, 0o100644, 1000, 1000)
    body = b"-lh0-" + struct.pack("<IIIBB", len(data), len(data), 0x3C216000, 0x20, 0) + bytes([len(name)]) + name
    body += struct.pack("<H", crc16(data)) + unix
    return bytes([len(body), sum(body) & 0xFF]) + body + data


def ext(kind, payload):
    return bytes([kind]) + payload


def chain(exts):
    """Extended headers, each followed by the next one's size (0 after the last)."""
    out = b""
    for i, e in enumerate(exts):
        nxt = len(exts[i + 1]) + 2 if i + 1 < len(exts) else 0
        out += e + struct.pack("<H", nxt)
    return out


def lzh_level1(name=b"one.txt", data=b"level 1 entry\n", more=()):
    exts = [ext(0x00, b"\x00\x00"), ext(0x54, struct.pack("<I", 1262304000)), ext(0x02, b"dir\xff")] + list(more)
    rest = chain(exts)
    body = b"-lh0-" + struct.pack("<IIIBB", len(data) + len(rest), len(data), 0x3C216000, 0x20, 1)
    body += bytes([len(name)]) + name + struct.pack("<H", crc16(data)) + b"U" + struct.pack("<H", len(exts[0]) + 2)
    base = bytes([len(body), sum(body) & 0xFF]) + body
    crc = crc16(base + rest)
    rest = rest[:1] + struct.pack("<H", crc) + rest[3:]
    return base + rest + data


def lzh_level2(name=b"two.txt", data=b"level 2 entry\n", more=(), os_id=b"U", crc_header=True, padding=b""):
    """A level-2 entry; as other archivers write them: no 0x00 header (Atari LHarc), padding after
    the chain (OS-9 LHa), or OS id "K" with T two bytes short (OS-9/68k LHa). The CRC covers every
    byte of the header, as lhasa checks it."""
    filetime = 129172076970000000
    exts = ([ext(0x00, b"\x00\x00")] if crc_header else []) + [
        ext(0x01, name), ext(0x41, struct.pack("<QQQ", filetime, filetime, filetime)),
        ext(0x54, struct.pack("<I", 1262304000))] + list(more)
    rest = chain(exts) + padding
    total = 26 + len(rest) - (2 if os_id == b"K" else 0)
    base = struct.pack("<H", total) + b"-lh0-" + struct.pack("<IIIBB", len(data), len(data), 1262304000, 0x20, 2)
    base += struct.pack("<H", crc16(data)) + os_id + struct.pack("<H", len(exts[0]) + 2)
    header = base + rest
    if crc_header:
        crc = crc16(header)
        header = header[:27] + struct.pack("<H", crc) + header[29:]
    return header + data


def lzh_other_time_fields():
    """Level-0 areas libarchive ("U", any version, 12 bytes) and lhasa ("K") read; 0x7F and 0xFF."""
    times = struct.pack("<II", 1262304000, 1262304000)
    return (lzh_level0_unix(b"u1.txt", b"version 1\n", b"U\x01") + lzh_level0_unix(b"k.txt", b"OS-9\n", b"K\x00")
            + lzh_level1(b"os2.txt", b"0x7F\n", [ext(0x7F, struct.pack("<HHHH", 0x20, 0o100644, 1000, 1000) + times)])
            + lzh_level2(b"unix.txt", b"0xFF\n", [ext(0xFF, struct.pack("<III", 0o100644, 1000, 1000) + times)])
            + b"\x00")


def local_signature_in_comment_zip():
    """A local-header signature in an entry's comment, inside the central directory: no header
    there, so both entries are listed, from the directory as by the full scan."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        info = zipfile.ZipInfo("a.txt", (2001, 2, 3, 4, 5, 6))
        info.comment = b"PK\x03\x04" + b"\x00" * 14 + b"\x10\x00\x00\x00" + b"\x00" * 8
        z.writestr(info, b"a")
        z.writestr(zipfile.ZipInfo("b.txt", (2001, 2, 3, 4, 5, 6)), b"b")
    return out.getvalue()


def hand_made():
    return {
        "local-signature-in-comment.zip": local_signature_in_comment_zip(),
        "extra-fields.zip": extra_fields_zip(),
        "other-time-fields.lzh": lzh_other_time_fields(),
        "ntfs.zip": ntfs_zip(),
        "level0-unix.lzh": lzh_level0_unix() + lzh_level0_unix(b"b.txt", b"") + b"\x00",
        "level1-ext.lzh": lzh_level1() + lzh_level1(b"two/three.txt") + b"\x00",
        "level2-ext.lzh": lzh_level2() + lzh_level2("名前.txt".encode("cp932")) + b"\x00",
        "mixed-levels.lzh": lzh_level0_unix() + lzh_level1() + lzh_level2() + b"\x00",
        "level2-other-archivers.lzh": (lzh_level2(b"os9.txt", os_id=b"9", padding=b"\x00")
                                       + lzh_level2(b"osk.txt", os_id=b"K", crc_header=False)
                                       + lzh_level2(b"osk-crc.txt", os_id=b"K")
                                       + lzh_level2(b"atari.txt", os_id=b"a", crc_header=False) + b"\x00"),
        "lzh-and-zip.exe": b"MZ" + b"\x00" * 64 + lzh_level2() + ntfs_zip(),
    }


# The trailers: a few picked times and flags (DOS only, scan name, the edge times).
TRAILERS = [
    (0x12345678, 0, 0x00),   # ".zip" name
    (0x0BADCAFE, 250, 0x02),  # ".lzh" name, with milliseconds
    (0x7FFFFFFF, 0, 0x05),   # ".exe" name, DOS only
    (0, 0, 0x08 | 0x40),     # the unsigned Unix limit
    (0, 0, 0x08 | 0x50),     # one second past it
]


def trailer_for(name, index):
    seconds, millis, flags = TRAILERS[index % len(TRAILERS)]
    scan_name = {".zip": 0, ".lzh": 1}.get(os.path.splitext(name)[1], 2)
    flags = (flags & ~0x06) | scan_name << 1
    return struct.pack("<IBB", seconds, millis, flags)


def main():
    archives = {}
    with tempfile.TemporaryDirectory() as work:
        archives.update(tool_archives(work))
        archives.update(zip64_archives(work))
    archives.update(hand_made())
    for kind in ("scan", "write"):
        folder = os.path.join(CORPUS, kind)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    for index, (name, data) in enumerate(sorted(archives.items())):
        with open(os.path.join(CORPUS, "scan", name), "wb") as f:
            f.write(data)
        for variant in range(2):
            with open(os.path.join(CORPUS, "write", "%s.%d" % (name, variant)), "wb") as f:
                f.write(data + trailer_for(name, index + variant * 3))
    print("%d archives, %d bytes" % (len(archives), sum(len(d) for d in archives.values())))


if __name__ == "__main__":
    main()
