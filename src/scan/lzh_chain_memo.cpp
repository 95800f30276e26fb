#include "scan/lzh_chain_memo.h"

#include "core/lzh_layout.h"

namespace velmor {

const LzhChainSuffix* LzhChainMemo::Find(std::int64_t position, std::size_t size) const {
  const auto found = known_.find({position, size});
  return found == known_.end() ? nullptr : &found->second;
}

LzhChainSuffix LzhChainMemo::Remember(const std::vector<Step>& walked, const LzhChainSuffix& tail) {
  LzhChainSuffix suffix = tail;
  for (auto step = walked.rbegin(); step != walked.rend(); ++step) {
    // A later 0x01 or 0x02 header wins, so one of this header's kind counts only when the
    // rest of the chain has none.
    if (step->type == kLzhExtendedName && suffix.lastName < 0) {
      suffix.lastName = step->position;
      suffix.lastNameSize = step->size;
    } else if (step->type == kLzhExtendedDirectory && suffix.lastDirectory < 0) {
      suffix.lastDirectory = step->position;
      suffix.lastDirectorySize = step->size;
    }
    known_.insert_or_assign({step->position, step->size}, suffix);
  }
  return suffix;
}

void LzhChainMemo::ForgetBefore(std::int64_t position) {
  known_.erase(known_.begin(), known_.lower_bound({position, 0}));
}

}  // namespace velmor
