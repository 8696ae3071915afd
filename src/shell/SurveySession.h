#pragma once
// The state a window (or the command-line converter) owns for the whole run of the program:
// one loaded log, its header and name, and the point tables of both arrangement modes.

#include <string>

#include "output/PointTable.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {

struct SurveySession {
  explicit SurveySession(ConverterVariant v)
      : variant(v), table(CellsPerLine(v)), gps(v, ArrangeMode::Gps), enc(v, ArrangeMode::Enc) {}

  PointTableSet& Tables(ArrangeMode mode) { return mode == ArrangeMode::Gps ? gps : enc; }
  const PointTableSet& Tables(ArrangeMode mode) const {
    return mode == ArrangeMode::Gps ? gps : enc;
  }

  ConverterVariant variant;
  SurveyTable table;
  LogHeader header;
  std::string currentLogName;
  PointTableSet gps;
  PointTableSet enc;
};

// OPEN FILE on a session: empties the point tables, loads and repairs; `watch` as for
// LoadSurveyLog.
LoadResult OpenLog(SurveySession& session, const std::string& path, LoadWatch* watch = nullptr);

}  // namespace zelvane
