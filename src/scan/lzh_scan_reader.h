#pragma once
// The LZH header reader as the scanner uses it: the one reader of core/lzh_header_reader.h, with
// the scanner's answers for extended-header chains (LzhLevel1Chains, LzhLevel2Screen), which it
// works out across the candidates of a scan so that a crafted file cannot make listing
// quadratic. Every candidate gets the answer a fresh ParseLzhHeader gives.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/code_page.h"
#include "core/lzh_header_reader.h"
#include "scan/lzh_level1_chains.h"
#include "scan/lzh_level2_screen.h"

namespace velmor {

class LzhScanReader {
 public:
  // Checks the candidate that the source starts with; the source serves a file (FilePosition),
  // candidates are asked about in file order.
  Result<LzhHeader, LzhHeaderFailure> Read(LzhHeaderSource& source, const CodePage& codePage) {
    return reader_.Read(source, codePage, false, &shortcuts_);
  }

 private:
  class Shortcuts final : public LzhChainShortcuts {
   public:
    LzhChainSuffix Level1Chain(LzhHeaderSource& source, std::int64_t origin, std::size_t first) override {
      return level1_.Chain(source, origin, first);
    }
    std::optional<LzhHeaderFailure> Level2FirstFailure(LzhHeaderSource& source, std::int64_t origin,
                                                       std::size_t total) override {
      return level2_.FirstFailure(source, origin, total);
    }

   private:
    LzhLevel1Chains level1_;
    LzhLevel2Screen level2_;
  };

  LzhHeaderReader reader_;
  Shortcuts shortcuts_;
};

}  // namespace velmor
