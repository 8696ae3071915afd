#pragma once
// The two arrangements: readings placed by GPS track and heading, or by encoder count.

#include "output/PointFiles.h"
#include "output/PointSink.h"
#include "output/PointTable.h"
#include "survey/LogHeader.h"
#include "survey/SurveyTable.h"

namespace zelvane {

struct ArrangeOptions {
  bool averageHeading = false;  // AVERAGE THE HEADING
  bool levelSignals = false;    // ARRANGE SIGNAL LEVELS
};

// An invalid floating-point operation (arccosine or arcsine out of range, an infinity)
// inside a guarded placement.
class InvalidOperation : public std::runtime_error {
 public:
  InvalidOperation() : std::runtime_error("Invalid floating point operation") {}
};

// Both arrangements pass a FileWriteError of a writing sink on to the caller.

// Densifies the track in `table`, then places every complete reading at its longitude and
// latitude. A failure inside stops the placement silently; the tables keep the readings
// placed before it. Returns false when the placement stopped early.
bool ArrangeToGps(SurveyTable& table, const LogHeader& header, const ArrangeOptions& options,
                  PointSink& gps);

// Places every complete reading in the local metric frame (X across profiles, Y along the
// profile). A failure inside the placement stops it silently. Returns false when it stopped.
bool ArrangeToEnc(const SurveyTable& table, const LogHeader& header, const ArrangeOptions& options,
                  PointSink& enc);

}  // namespace zelvane
