#include "SettingsFileFormat.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace zelvane {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

// The whole file, refused once it passes the bound (a device or a pipe may never end).
std::string ReadBounded(std::istream& input) {
  std::string text;
  char block[4096];
  while (input.read(block, sizeof block), input.gcount() > 0) {
    text.append(block, static_cast<std::size_t>(input.gcount()));
    if (text.size() > kSettingsFileBytes)
      throw CLI::ConfigError("larger than " + std::to_string(kSettingsFileBytes / 1024) +
                             " KiB, too large for a settings file");
  }
  return text;
}

// Section lines as CLI11 takes them: trimmed, at least three characters, within brackets;
// each '.' in the name opens one more level.
void CheckSectionDepth(const std::string& text) {
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++lineNumber;
    const std::string_view line = Trimmed(std::string_view(text).substr(start, end - start));
    if (line.size() >= 3 && line.front() == '[' && line.back() == ']') {
      const auto levels = 1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), '.'));
      if (levels > kDeepestSettingsSection)
        throw CLI::ConfigError("line " + std::to_string(lineNumber) + ": a section of " +
                               std::to_string(levels) + " levels (at most " +
                               std::to_string(kDeepestSettingsSection) + ")");
    }
    start = end + 1;
  }
}

}  // namespace

bool NegatedFlagValueOverflows(const std::string& value) {
  try {
    return CLI::detail::to_flag_value(value) == std::numeric_limits<std::int64_t>::min();
  } catch (const std::out_of_range&) {
    return true;
  } catch (const std::invalid_argument&) {
    return false;  // CLI11 keeps the text, and its conversion refuses it in its own words
  }
}

SettingsFileFormat::SettingsFileFormat(std::vector<std::string> negatedFlags)
    : negatedFlags_(std::move(negatedFlags)) {}

std::vector<CLI::ConfigItem> SettingsFileFormat::from_config(std::istream& input) const {
  const std::string text = ReadBounded(input);
  CheckSectionDepth(text);
  std::istringstream bounded(text);
  std::vector<CLI::ConfigItem> items = CLI::ConfigBase::from_config(bounded);
  // An empty list ("cell = []", or one left open) reaches CLI11's conversion of an option as
  // no value at all, which it reads as the first of none. The section marks ("++" opens,
  // "--" closes) carry no values by design.
  for (const CLI::ConfigItem& item : items)
    if (item.inputs.empty() && item.name != "++" && item.name != "--")
      throw CLI::ConfigError(item.fullname() + ": an empty list gives no value");
  for (const CLI::ConfigItem& item : items) {
    const bool negated =
        std::find(negatedFlags_.begin(), negatedFlags_.end(), item.name) != negatedFlags_.end();
    if (negated && item.inputs.size() == 1 && NegatedFlagValueOverflows(item.inputs.front()))
      throw CLI::ConfigError(item.fullname() + ": '" + item.inputs.front() +
                             "' is not true or false");
  }
  return items;
}

}  // namespace zelvane
