#pragma once
// Windows executables made by the MinGW toolchain: a tiny program, with or without a
// VERSIONINFO resource compiled by windres from the tables and translations given.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace velmor::test {

inline constexpr const char* kMingwResourceCompiler = "x86_64-w64-mingw32-windres";
inline constexpr const char* kMingwCompiler = "x86_64-w64-mingw32-gcc";
inline constexpr const char* kMingwObjcopy = "x86_64-w64-mingw32-objcopy";

struct PeStringTable {
  std::string key;  // "041103A4"
  std::vector<std::pair<std::string, std::string>> values;
};
struct PeVersionInfo {
  std::vector<PeStringTable> tables;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;  // language, code page
};

// `dir`/`name`, a 64-bit Windows program carrying `info` as its version resource (none when
// nullopt). Texts are UTF-8.
std::filesystem::path MakePeProgram(const TempDir& dir, const std::string& name,
                                    const std::optional<PeVersionInfo>& info);

// `dir`/`name`: the image of `program` rewritten by objcopy as a 32-bit one (PE32 optional
// header, i386 machine), resources and all. Not a program that runs, but the layout of one.
std::filesystem::path MakePe32Image(const TempDir& dir, const std::string& name, const std::filesystem::path& program);

}  // namespace velmor::test
