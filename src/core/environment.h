#pragma once
// The process's environment variables, read through a small interface: the code that decides
// something from them (the language of messages) takes one, so that a test can hand it any
// set of variables without touching its own environment.

#include <optional>
#include <string>

namespace velmor {

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value, nullopt when it is not set (an empty value is a value).
  virtual std::optional<std::string> Get(const char* name) const = 0;
};

// The environment the program was started with.
const Environment& ProcessEnvironment();

}  // namespace velmor
