#include "cli/picked_time_option.h"

#include <charconv>
#include <optional>

#include "text/messages.h"

namespace velmor::cli {

namespace {

// A whole decimal number of seconds, digits only (a '-' first when `signAllowed`); nullopt
// for anything else, "overflow" set when the digits do not fit 64 bits.
std::optional<std::int64_t> ParseSeconds(const std::string& text, bool signAllowed, bool& overflow) {
  overflow = false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const bool negative = signAllowed && first != last && *first == '-';
  if (first + (negative ? 1 : 0) == last) return std::nullopt;
  for (const char* c = first + (negative ? 1 : 0); c != last; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range) {
    overflow = true;
    return std::nullopt;
  }
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

}  // namespace

void AddTimeOptions(CommandLine& words, TimeOptionWords& options) {
  words.AddValue("--time", options.timeText, MessageText(MessageId::TimeNeedsValue));
  words.AddFlag("--source-date-epoch", options.sourceDateEpoch);
  words.AddFlag("--utc", options.utc);
}

Result<PickedTime, std::string> PickTime(const CommandLine& words, const TimeOptionWords& options,
                                         const char* sourceDateEpoch, bool writesDosFields) {
  const bool timeGiven = words.Count("--time") != 0;
  if (timeGiven && options.sourceDateEpoch) {
    return Failure{std::string(MessageText(MessageId::TimeAndEpochBoth))};
  }
  if (!timeGiven && !options.sourceDateEpoch) return Failure{std::string(MessageText(MessageId::TimeRequired))};
  // A reproducible archive is the same on every builder: its DOS fields must not depend on
  // the builder's zone.
  const DosZone zone = writesDosFields && (options.utc || options.sourceDateEpoch) ? DosZone::Utc : DosZone::Local;

  std::optional<PickedTime> picked;
  bool overflow = false;
  if (options.sourceDateEpoch) {
    const std::string_view name = kSourceDateEpochVariable;
    if (sourceDateEpoch == nullptr) return Failure{FillMessage(MessageId::VariableNotSet, {{"variable", name}})};
    const std::string text = sourceDateEpoch;
    if (text.empty()) return Failure{FillMessage(MessageId::VariableEmpty, {{"variable", name}})};
    const auto seconds = ParseSeconds(text, false, overflow);
    if (overflow) return Failure{FillMessage(MessageId::VariableTooLarge, {{"variable", name}, {"value", text}})};
    if (!seconds) return Failure{FillMessage(MessageId::VariableNotSeconds, {{"variable", name}, {"value", text}})};
    picked = MakePickedTimeAt(*seconds, zone);
  } else if (options.timeText.starts_with('@')) {
    const auto seconds = ParseSeconds(options.timeText.substr(1), true, overflow);
    if (overflow) return Failure{std::string(MessageText(MessageId::TimeOutsideRange))};
    if (!seconds) return Failure{FillMessage(MessageId::TimeNotSeconds, {{"time", options.timeText}})};
    picked = MakePickedTimeAt(*seconds, zone);
  } else {
    const auto local = ParseDateTimeText(options.timeText);
    if (!local && HasDateTimeTextForm(options.timeText)) {
      return Failure{FillMessage(MessageId::NoSuchDate, {{"time", options.timeText}})};
    }
    if (!local) return Failure{FillMessage(MessageId::TimeForm, {{"time", options.timeText}})};
    picked = MakePickedTime(*local, zone);
    // The local time as typed must lie in the range too, as it always had to.
    if (!IsPickableTime(*local)) return Failure{std::string(MessageText(MessageId::TimeOutsideRange))};
  }
  if (!picked->Pickable()) {
    // An instant may lie in the range on one clock and not on the other: say which clock.
    const MessageId clock = !writesDosFields       ? MessageId::TimeOutsideRangeLocal
                            : zone == DosZone::Utc ? MessageId::TimeOutsideRangeUtcDos
                                                   : MessageId::TimeOutsideRangeLocalDos;
    return Failure{FillMessage(clock, {{"time", FormatDateTimeText(picked->dosWall)}})};
  }
  return *picked;
}

}  // namespace velmor::cli
