#pragma once
// Archives made by Info-ZIP zip and Python's zipfile whose central directory, or the comment
// after its end record, holds a local-header signature ("PK" 03 04) in a record's comment,
// name or extra field. unzip and 7-Zip list every entry: the signature there is no header.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velmor::test {

struct SignatureInDirectoryCase {
  const char* what;
  std::function<std::filesystem::path(const TempDir&)> make;
  std::vector<std::string> names;  // as unzip and 7-Zip list them
  // The entries carry UT fields (Info-ZIP): tools show their times to the second, else the
  // MS-DOS time's even second.
  bool unixTimes = false;
};

// Every case; the tools they need: zip, python3.
std::vector<SignatureInDirectoryCase> SignatureInDirectoryCases();

}  // namespace velmor::test
