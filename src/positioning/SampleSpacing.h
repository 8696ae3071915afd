#pragma once
// How far the cart travels between two samples of a log, from its encoder: the along-track
// spacing of the readings, which with the lateral spacing of the sensors sizes a grid's cells.

#include <optional>

#include "survey/LogHeader.h"
#include "survey/SurveyTable.h"

namespace zelvane {

// The median distance in metres between consecutive samples whose encoder counts differ
// (counts times the encoder's scale); samples that stand still say nothing of the spacing.
// A count that does not read as an integer is passed over. nullopt when no two consecutive
// samples with counts moved.
std::optional<double> AlongTrackSpacing(const SurveyTable& table, const LogHeader& header);

}  // namespace zelvane
