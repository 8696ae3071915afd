#include "SettingsFileFormat.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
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

// A name as CLI11 takes it: one pair of matching quotes around it removed.
std::string_view Unquoted(std::string_view name) {
  if (name.size() > 1 && (name.front() == '"' || name.front() == '\'') &&
      name.front() == name.back())
    return name.substr(1, name.size() - 2);
  return name;
}

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// A setting given twice in one file, whose last value CLI11 would take in silence. The lines
// are split as CLI11 splits them: trimmed, at least three characters, sections within
// brackets ([default] the same as none), comments from '#' or ';', the name before the first
// '=' (a line without one names a flag), a list opened by '[' running over the lines up to
// the one that closes it.
void CheckRepeatedSettings(const std::string& text) {
  std::map<std::string, std::size_t> firstLine;  // section.name (name alone in [default])
  std::string section;
  std::istringstream lines(text);
  std::string raw;
  for (std::size_t lineNumber = 1; std::getline(lines, raw); ++lineNumber) {
    const std::size_t settingLine = lineNumber;
    const std::string_view line = Trimmed(raw);
    if (line.size() < 3) continue;
    if (line.front() == '[' && line.back() == ']') {
      std::string_view name = line.substr(1, line.size() - 2);
      if (name.size() > 1 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
      section = Lowercase(name) == "default" ? std::string() : std::string(name);
      continue;
    }
    if (line.front() == '#' || line.front() == ';') continue;
    const std::size_t equals = line.find('=');
    std::string_view name =
        equals != std::string_view::npos ? line.substr(0, equals) : line.substr(0, line.find('#'));
    name = Trimmed(name);
    if (name.find('.') == std::string_view::npos) name = Unquoted(name);
    const std::string key =
        section.empty() || name.empty() ? std::string(name) : section + "." + std::string(name);
    if (equals != std::string_view::npos) {
      std::string_view value = Trimmed(line.substr(equals + 1));
      value = Trimmed(value.substr(0, value.find('#')));
      if (value.size() > 1 && value.front() == '[') {
        char lastCharacter = value.back();
        while (lastCharacter != ']' && std::getline(lines, raw)) {
          ++lineNumber;
          const std::string_view more = Trimmed(raw);
          if (!more.empty()) lastCharacter = more.back();
        }
      }
    }
    if (key.empty()) continue;
    const auto [first, isNew] = firstLine.emplace(key, settingLine);
    if (!isNew)
      throw CLI::ConfigError("line " + std::to_string(settingLine) + ": '" + key +
                             "' given twice (first on line " + std::to_string(first->second) + ")");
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
  CheckRepeatedSettings(text);
  return items;
}

}  // namespace zelvane
