#pragma once
// The words after a command's name, read by CLI11 for every command alike: "--" ends the
// options, "--name=value" and "--name value" are the same, and the command keeps its own
// words: its usage text for --help and its messages for what is wrong.

#include <CLI/CLI.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace velmor::cli {

class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // A flag; "--flag=value" is refused as an unknown option ("--dry-run=no" must not write).
  void AddFlag(const std::string& name, bool& value);
  // An option that takes one value, the last one given counting; `missingText` is the message
  // when it ends the line.
  void AddValue(const std::string& name, std::string& value, const std::string& missingText);
  // An option that takes one value each time it is given, every one kept in order.
  void AddValues(const std::string& name, std::vector<std::string>& values, const std::string& missingText);
  // The words that are not options, in order: before and after "--".
  void AddOperands(const std::string& name, std::vector<std::string>& operands);

  // Reads `args`; the first thing wrong with them as a message (MessageId::UnknownOption),
  // nullopt when all is well. Whether --help or -h came is known either way.
  std::optional<std::string> Parse(const Arguments& args);
  bool helpAsked() const { return help_; }
  // How often the option was given.
  std::size_t Count(const std::string& name) const { return app_.count(name); }

 private:
  CLI::App app_;
  bool help_ = false;
  std::set<std::string> flags_;
  std::map<std::string, std::string> missingTexts_;  // by the name of an option that takes a value
};

}  // namespace velmor::cli
