/*
 * Compares the local image's first four bytes; a cleared record, all zeros, fails.
 */
#include "core/zip_header.h"

#include <algorithm>

namespace velmor {

bool TZipHeader::LocalHeaderHasSignature() const {
  return std::equal(kLocalHeaderSignature.begin(), kLocalHeaderSignature.end(), LocalHeader.begin());
}

}  // namespace velmor
