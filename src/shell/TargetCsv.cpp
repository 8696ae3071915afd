/*
 * Writes target rows as CSV text, with the decimals fixed per column. The order of the fields must
 * match kTargetCsvHeader, since nothing but position ties them together.
 */
#include "shell/TargetCsv.h"

#include <charconv>

namespace zelvane {
namespace {

std::string Fixed(double value, int decimals) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string s(text, end.ptr);
  // "-0.000" would read as a sign where there is none.
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
  return s;
}

}  // namespace

std::string TargetCsvText(const std::vector<ModeTargets>& lists) {
  std::string text = std::string(kTargetCsvHeader) + "\n";
  for (const ModeTargets& list : lists) {
    for (const TargetRow& row : list.rows) {
      // TargetRun::RowsOf numbers each list from 1, so a target is identified by id and mode
      // together.
      text += std::to_string(row.id) + (list.mode == ArrangeMode::Gps ? ",gps," : ",enc,");
      text += Fixed(row.x, 3) + "," + Fixed(row.y, 3) + ",";
      // The commas are written even without coordinates, giving ",," so that depth and the later
      // fields keep their columns.
      text += (row.lon ? Fixed(*row.lon, 8) : "") + "," + (row.lat ? Fixed(*row.lat, 8) : "");
      text += "," + Fixed(row.depth, 3) + "," + Fixed(row.moment, 5) + "," + Fixed(row.fit, 3) +
              "," + Fixed(row.amplitude, 2) + "," + Fixed(row.sigmaX, 3) + "," +
              Fixed(row.sigmaY, 3) + "," + Fixed(row.sigmaDepth, 3) + "\n";
    }
  }
  return text;
}

}  // namespace zelvane
