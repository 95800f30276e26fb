#include "cli/command_line.h"

#include <algorithm>

#include "text/messages.h"

namespace velmor::cli {

namespace {

std::string UnknownOptionText(const std::string& word) {
  return FillMessage(MessageId::UnknownOption, {{"option", word}});
}

// CLI11's own words for what it could not read, in English; the message says so in the user's.
std::string UnreadableText(const CLI::ParseError& error) {
  return FillMessage(MessageId::OptionsUnreadable, {{"detail", error.what()}});
}

}  // namespace

CommandLine::CommandLine() {
  // Each command prints its own usage text, so CLI11's help is replaced by a plain flag.
  app_.set_help_flag();
  AddFlag("-h,--help", help_);
  // Words CLI11 does not know are kept, so that the command names the first of them.
  app_.allow_extras();
}

void CommandLine::AddFlag(const std::string& name, bool& value) {
  for (std::size_t from = 0; from <= name.size();) {  // "-h,--help": each of its names
    const std::size_t comma = std::min(name.find(',', from), name.size());
    flags_.insert(name.substr(from, comma - from));
    from = comma + 1;
  }
  app_.add_flag(name, value)->disable_flag_override();
}

void CommandLine::AddValue(const std::string& name, std::string& value, const std::string& missingText) {
  missingTexts_[name] = missingText;
  app_.add_option(name, value)->take_last();
}

void CommandLine::AddValues(const std::string& name, std::vector<std::string>& values, const std::string& missingText) {
  missingTexts_[name] = missingText;
  // One value per occurrence: the words after it are operands again.
  app_.add_option(name, values)->allow_extra_args(false);
}

void CommandLine::AddOperands(const std::string& name, std::vector<std::string>& operands) {
  app_.add_option(name, operands);
}

std::optional<std::string> CommandLine::Parse(const Arguments& args) {
  // CLI11 reads "--time=" as "--time" and takes the next word as its value; here the value is
  // empty, as written.
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    optionsEnded = optionsEnded || arg == "--";
    if (!optionsEnded && arg.ends_with('=') && missingTexts_.contains(arg.substr(0, arg.size() - 1))) {
      words.push_back(arg.substr(0, arg.size() - 1));
      words.emplace_back();
    } else {
      words.push_back(arg);
    }
  }
  std::vector<std::string> reversed(words.rbegin(), words.rend());  // CLI11 takes them last first
  try {
    app_.parse(reversed);
  } catch (const CLI::ArgumentMismatch& error) {
    // An option that needs a value and ends the line: the command's own words for it.
    const auto missing = words.empty() ? missingTexts_.end() : missingTexts_.find(words.back());
    if (missing != missingTexts_.end()) return missing->second;
    // A flag given a value.
    for (const std::string& word : words) {
      if (word == "--") break;
      const auto equals = word.find('=');
      if (equals != std::string::npos && flags_.contains(word.substr(0, equals))) {
        return UnknownOptionText(word);
      }
    }
    return UnreadableText(error);
  } catch (const CLI::ParseError& error) {
    return UnreadableText(error);
  }
  // CLI11 keeps the "--" that ended the options among the words it did not take.
  for (const std::string& word : app_.remaining()) {
    if (word != "--") return UnknownOptionText(word);
  }
  return std::nullopt;
}

}  // namespace velmor::cli
