#pragma once
// Point files from disk as map readings: the per-table files of SAVE FILES and the combined
// files of a folder run, several at once, so a survey made of many logs is seen whole.

#include <QString>
#include <QStringList>

#include <span>

#include "shell/window/map/MapReadings.h"

namespace zelvane {

// How the X and Y of a point file are to be read.
enum class PointFileFrame {
  Degrees,  // longitude and latitude: projected to UTM
  Metres,   // the encoder frame
};

// GPS files name their columns after the log's "Longitude,E" and "Latitude,N"; encoder files
// call them "X,m" and "Y,m". A file without captions is in degrees when every X lies within
// +-180 and every Y within +-90, and in metres otherwise.
PointFileFrame FrameOfPointFile(const QString& xCaption, const QString& yCaption,
                                bool allWithinDegrees);

struct PointFilesOutcome {
  MapReadings readings;
  // Per file, when lines were skipped or the files disagree: what the user should know.
  QStringList notes;
};

// Reads every file; the frame is decided by the first file with readings, and files of the
// other frame are left out with a note. Throws PointFileError for a file that cannot be read
// and CrsError when the degrees cannot be projected.
PointFilesOutcome ReadingsOfPointFiles(const QStringList& paths);

}  // namespace zelvane
