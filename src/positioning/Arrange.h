#pragma once
// The two arrangements: readings placed by GPS track and heading, or by encoder count. Each
// hands its placed readings to a PlacementConsumer and returns how it ended.
//
// The placement runs in a guard that catches PlacementFailure only: a cell that does not
// parse, an integer overflow or an invalid floating-point operation stops it quietly, with
// the readings placed before it kept. Every other exception (an output that cannot be
// written, no memory, a logic error) leaves the arrangement unchanged.

#include "positioning/ArrangeOutcome.h"
#include "positioning/PlacementConsumer.h"
#include "positioning/TrueGeolocation.h"
#include "survey/LogHeader.h"
#include "survey/SurveyTable.h"

namespace zelvane {

class ProcessedArrangement;
class ReadingBlocks;

struct ArrangeOptions {
  bool averageHeading = false;  // AVERAGE THE HEADING
  bool levelSignals = false;    // ARRANGE SIGNAL LEVELS
  // Which GPS placement the tables and the other outputs follow.
  GeolocationOptions geolocation = {};
  // Field processing (despiking, robust levels, a lag, readings left out): when set, it places
  // the readings instead of the plain arrangements below. Null keeps them exactly as they are.
  ProcessedArrangement* processing = nullptr;
  // The log's reading cells parsed once in blocks, shared by the levels and both arrangements;
  // null (or blocks of another table) reads the cells. `reader` is this arrangement's number
  // among the blocks' readers.
  ReadingBlocks* readings = nullptr;
  int reader = 0;
};

// A placement of pre-processed readings, with the same seam and guard as the arrangements.
class ProcessedArrangement {
 public:
  virtual ~ProcessedArrangement() = default;
  // The GPS and the encoder placement may run at once on two threads, each called once per log.
  virtual ArrangeOutcome ArrangeToGps(SurveyTable& table, const LogHeader& header,
                                      ConverterVariant variant, const ArrangeOptions& options,
                                      PlacementConsumer& gps) = 0;
  virtual ArrangeOutcome ArrangeToEnc(const SurveyTable& table, const LogHeader& header,
                                      ConverterVariant variant, const ArrangeOptions& options,
                                      PlacementConsumer& enc) = 0;
};

// Densifies the track in `table`, then places every complete reading at its longitude and
// latitude.
ArrangeOutcome ArrangeToGps(SurveyTable& table, const LogHeader& header, ConverterVariant variant,
                            const ArrangeOptions& options, PlacementConsumer& gps);

// Places every complete reading in the local metric frame (X across profiles, Y along the
// profile). Reads only the count and reading cells.
ArrangeOutcome ArrangeToEnc(const SurveyTable& table, const LogHeader& header,
                            ConverterVariant variant, const ArrangeOptions& options,
                            PlacementConsumer& enc);

}  // namespace zelvane
