#pragma once
// The fixture help project (fixtures/) compiled with chmcmd into a fresh folder: two topics (one
// in Shift-JIS), an image, a table of contents, an index, a context map and cshelp.txt.

#include <filesystem>

#include "support/test_support.h"

namespace velmor::test {

// Context numbers and pop-up ids of the fixture (fixtures/map.h, fixtures/popups.h).
inline constexpr unsigned kIndexContext = 100;
inline constexpr unsigned kSecondContext = 200;
inline constexpr unsigned kNamedPopup = 300;

// How the fixture carries its index (keys.hhk).
enum class FixtureIndex {
  kNamed,    // named by the project, so in /#SYSTEM
  kUnnamed,  // only among the files
  kNone,
};

// Compiles the fixture into `folder`/fixture.chm and returns its path; fails the test when
// chmcmd fails.
std::filesystem::path CompileFixtureHelp(const TempDir& folder, FixtureIndex index = FixtureIndex::kNamed);

}  // namespace velmor::test
