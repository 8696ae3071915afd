#pragma once
// Builders of small survey log texts for the suites.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "survey/ConverterVariant.h"

namespace zelvane::testing {

inline std::string JoinCells(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) line += ';';
    line += cells[i];
  }
  return line;
}

// Header row 1: profile, scale, direction mode, then the 24 offset cells in centimetres
// (all "0" unless given).
inline std::string RunValuesLine(const std::string& profile, const std::string& scale,
                                 const std::string& mode, std::vector<std::string> offsets = {}) {
  offsets.resize(24, "0");
  std::vector<std::string> cells{profile, scale, mode};
  cells.insert(cells.end(), offsets.begin(), offsets.end());
  return JoinCells(cells);
}

inline std::string CaptionLine(ConverterVariant variant,
                               const std::string& latCaption = "Latitude,N",
                               const std::string& lonCaption = "Longitude,E") {
  std::vector<std::string> cells{latCaption, lonCaption, "Encoder"};
  for (int k = 1; k <= kSensorCount; ++k) {
    if (variant == ConverterVariant::ThreeComponent) {
      for (const char* q : {"Hx", "Hy", "Hz"}) cells.push_back(q + std::to_string(k) + ",nT");
    } else {
      cells.push_back("H" + std::to_string(k) + ",nT");
      cells.push_back("dH" + std::to_string(k) + ",nT/m");
    }
  }
  return JoinCells(cells);
}

// A data row whose every reading cell holds `reading`.
inline std::string DataLine(ConverterVariant variant, const std::string& lat,
                            const std::string& lon, const std::string& count,
                            const std::string& reading) {
  std::vector<std::string> cells{lat, lon, count};
  cells.resize(static_cast<std::size_t>(CellsPerLine(variant)), reading);
  return JoinCells(cells);
}

// A data row with its reading cells given one by one (missing ones stay absent).
inline std::string DataLineCells(const std::string& lat, const std::string& lon,
                                 const std::string& count,
                                 const std::vector<std::string>& readings) {
  std::vector<std::string> cells{lat, lon, count};
  cells.insert(cells.end(), readings.begin(), readings.end());
  return JoinCells(cells);
}

// A whole log: free header text, run values, captions, the ignored fourth line, then the
// data lines, each ended by `eol`.
inline std::string LogText(ConverterVariant variant, const std::string& runValues,
                           const std::vector<std::string>& dataLines, const std::string& eol = "\n",
                           const std::string& captions = "") {
  std::string text = "Survey log;test" + eol + runValues + eol +
                     (captions.empty() ? CaptionLine(variant) : captions) + eol + "units" + eol;
  for (const std::string& line : dataLines) text += line + eol;
  return text;
}

// A three-component log of `samples` rows, big enough that a converter run on it is still
// writing when a test signals it.
inline void WriteLargeLog(const std::filesystem::path& path, int samples) {
  std::ofstream f(path, std::ios::binary);
  f << "header\r\n3;2.5;1";
  for (int k = 0; k < 12; ++k) f << ";" << k * 30 << ";" << k * 10;
  f << "\r\nLatitude,N;Longitude,E;Enc\r\nunits\r\n";
  for (int s = 0; s < samples; ++s) {
    f << "5530." << 100000 + s / 5 << ";3710." << 200000 + s / 7 << ";" << s * 60;
    for (int i = 0; i < 36; ++i) f << ";" << 48000 + (s * 13 + i * 7) % 500;
    f << "\r\n";
  }
}

}  // namespace zelvane::testing
