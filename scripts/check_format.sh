#!/usr/bin/env bash
# Checks that every tracked C++ file under src, tests, bench and fuzz is formatted as the
# .clang-format at the top of the tree says. Prints the files that are not and exits 1;
# a missing clang-format is a failure too, never a pass: the check would say nothing.
#   scripts/check_format.sh               # the check (ctest runs it as format.Tree)
# To format the files it names: clang-format -i FILE... (the same clang-format, 14).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# Debian 12's clang-format is 14; the versioned name comes first so that a newer default
# clang-format, which places some tokens otherwise, is not what decides.
tool=${CLANG_FORMAT:-}
if [ -z "$tool" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then
      tool=$candidate
      break
    fi
  done
fi
if [ -z "$tool" ] || ! command -v "$tool" >/dev/null; then
  echo "check_format: clang-format not found (Debian: apt-get install clang-format, or run scripts/ensure-deps.sh)" >&2
  exit 1
fi
if [ ! -f .clang-format ]; then
  echo "check_format: no .clang-format in $root" >&2
  exit 1
fi

folders=(src tests bench fuzz)
# The tracked files; a tree without git (an unpacked source archive) checks what is there.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- "${folders[@]/%//*.cpp}" "${folders[@]/%//*.h}")
else
  mapfile -d '' files < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check_format: no C++ files found under ${folders[*]}" >&2
  exit 1
fi

# One error line per file is enough to name it; the full report would repeat every line.
set +e
report=$(printf '%s\0' "${files[@]}" |
  xargs -0 "$tool" --style=file --dry-run --Werror --ferror-limit=1 2>&1 >/dev/null)
status=$?
set -e
offending=$(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)

if [ -n "$offending" ]; then
  count=$(printf '%s\n' "$offending" | wc -l)
  echo "Not formatted as .clang-format says ($count of ${#files[@]} files, $("$tool" --version)):"
  printf '%s\n' "$offending" | sed 's/^/  /'
  echo "Format them with: $tool -i FILE..."
  exit 1
fi
if [ $status -ne 0 ]; then
  # clang-format failed without naming a file: a bad .clang-format, an unreadable file.
  printf '%s\n' "$report" >&2
  exit 1
fi
echo "${#files[@]} files formatted as .clang-format says."
