#pragma once
// How zelvane-convert reads a settings file: CLI11's TOML/INI reader behind two bounds, so that
// a stray or hostile file (a device that never ends, a section name of thousands of levels,
// whose every level CLI11 copies once per level) is refused before it can take the memory, and
// with a setting of no value (an empty list), a negated flag's number CLI11 cannot negate or a
// setting given twice (CLI11 would take the last in silence) refused before CLI11 converts it.

#include <CLI/CLI.hpp>

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace zelvane {

// The largest settings file read, bytes; a whole team's file of every option fits many times.
inline constexpr std::size_t kSettingsFileBytes = 64 * 1024;
// The most levels a section name ([a.b.c]) may have; the converter knows no section but
// [default], so any deeper one is refused either way.
inline constexpr std::size_t kDeepestSettingsSection = 8;

// CLI11 reads a value given to a negated flag ("--no-avg-heading=2") as a number to negate,
// with std::stoll: a number too long escapes as std::out_of_range and the smallest one cannot
// be negated. True for such a value, which the converter refuses before CLI11 sees it.
bool NegatedFlagValueOverflows(const std::string& value);

class SettingsFileFormat : public CLI::ConfigBase {
 public:
  // The names of the negated flags (without dashes), whose values are checked.
  explicit SettingsFileFormat(std::vector<std::string> negatedFlags);

  // CLI::ConfigError for a file over kSettingsFileBytes, a section deeper than
  // kDeepestSettingsSection, a setting given an empty list, a negated flag given a number
  // that overflows or a setting given twice (with its line); otherwise what CLI11's TOML/INI
  // reader makes of it.
  std::vector<CLI::ConfigItem> from_config(std::istream& input) const override;

 private:
  std::vector<std::string> negatedFlags_;
};

}  // namespace zelvane
