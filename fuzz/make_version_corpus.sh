#!/usr/bin/env bash
# Regenerates the seed corpus in fuzz/corpus/version: Windows programs made by the MinGW
# toolchain (with two string tables, and without a version resource), the program's own
# version block alone, and an ELF object that carries it in its section.
#   fuzz/make_version_corpus.sh BUILD_DIR     (after building velmor-cli there)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
out="$here/corpus/version"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

cat > "$work/two.rc" <<'RC'
1 VERSIONINFO
FILEVERSION 1,2,3,4
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "ProductVersion", "1.2.3"
      VALUE "LegalCopyright", "(C) English"
    END
    BLOCK "041103A4"
    BEGIN
      VALUE "ProductVersion", "1.2.3"
      VALUE "LegalCopyright", "(C) Japanese"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200, 0x411, 932
  END
END
RC
echo 'int main(void) { return 0; }' > "$work/main.c"
x86_64-w64-mingw32-windres "$work/two.rc" -O coff -o "$work/two.o"
x86_64-w64-mingw32-gcc -s -o "$out/pe64-two-tables.exe" "$work/main.c" "$work/two.o"
x86_64-w64-mingw32-gcc -s -o "$out/pe64-no-resource.exe" "$work/main.c"
objcopy -O binary --only-section=.velmor.version "$build/src/cli/velmor-cli" "$out/own-block.bin"
c++ -c -o "$out/own-section.o" "$build/src/version/version_section.cpp"
