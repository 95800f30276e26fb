#!/usr/bin/env python3
"""Writes the archive the README's screenshot shows: Japanese names, folders and sizes of every kind.

Usage: make-showcase-zip.py OUT.zip
Contents are repeated text, so the archive stays small while the listed sizes are realistic.
"""
import sys
import zipfile

# name, uncompressed size (None for a folder), stored local time
ENTRIES = [
    ("旅行の計画/", None, (2024, 3, 2, 9, 15, 0)),
    ("旅行の計画/日程表.txt", 2_345, (2024, 3, 2, 9, 14, 36)),
    ("旅行の計画/写真/", None, (2024, 3, 10, 18, 40, 0)),
    ("旅行の計画/写真/富士山.jpg", 184_320, (2024, 3, 9, 6, 2, 48)),
    ("旅行の計画/写真/海辺の夕日.jpg", 256_001, (2024, 3, 9, 17, 31, 12)),
    ("議事録_2024年3月.docx", 48_102, (2024, 3, 15, 11, 0, 4)),
    ("見積書.pdf", 1_203_377, (2024, 2, 28, 16, 45, 30)),
    ("家計簿.xlsx", 9_876, (2024, 3, 1, 21, 5, 58)),
    ("readme.txt", 999, (2023, 12, 24, 20, 0, 0)),
]


def main() -> None:
    with zipfile.ZipFile(sys.argv[1], "w", compression=zipfile.ZIP_DEFLATED) as archive:
        for name, size, when in ENTRIES:
            info = zipfile.ZipInfo(name, date_time=when)
            info.compress_type = zipfile.ZIP_STORED if size is None else zipfile.ZIP_DEFLATED
            data = b"" if size is None else (name.encode() * (size // len(name.encode()) + 1))[:size]
            archive.writestr(info, data)


if __name__ == "__main__":
    main()
