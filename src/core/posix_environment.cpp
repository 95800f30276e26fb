/*
 * Looks up environment variables through getenv, keeping an unset one (nullopt) apart from an
 * empty one.
 */
#include <cstdlib>

#include "core/environment.h"

namespace velmor {

namespace {

class PosixEnvironment final : public Environment {
 public:
  std::optional<std::string> Get(const char* name) const override {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // Copied, since a later setenv may invalidate the pointer.
    return std::string(value);
  }
};

}  // namespace

const Environment& ProcessEnvironment() {
  static const PosixEnvironment environment;
  return environment;
}

}  // namespace velmor
