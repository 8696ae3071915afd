#pragma once
// How zelvane-convert reads a settings file: CLI11's TOML/INI reader behind two bounds, so that
// a stray or hostile file (a device that never ends, a section name of thousands of levels,
// whose every level CLI11 copies once per level) is refused before it can take the memory, and
// with a setting of no value (an empty list) refused before CLI11 converts it.

#include <CLI/CLI.hpp>

#include <cstddef>
#include <istream>
#include <vector>

namespace zelvane {

// The largest settings file read, bytes; a whole team's file of every option fits many times.
inline constexpr std::size_t kSettingsFileBytes = 64 * 1024;
// The most levels a section name ([a.b.c]) may have; the converter knows no section but
// [default], so any deeper one is refused either way.
inline constexpr std::size_t kDeepestSettingsSection = 8;

class SettingsFileFormat : public CLI::ConfigBase {
 public:
  // CLI::ConfigError for a file over kSettingsFileBytes, a section deeper than
  // kDeepestSettingsSection or a setting given an empty list; otherwise what CLI11's TOML/INI
  // reader makes of it.
  std::vector<CLI::ConfigItem> from_config(std::istream& input) const override;
};

}  // namespace zelvane
