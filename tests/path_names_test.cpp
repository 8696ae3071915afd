// Path names: the folder and file name parts of a path, joining them, and the ".txt"
// extension of the output files.

#include <gtest/gtest.h>

#include "survey/PathNames.h"

namespace zelvane {
namespace {

// The split falls after the last slash and the folder part keeps that slash, so folder and name
// put together give the path back: "/data/day.1/run07" gives "/data/day.1/" and "run07".
TEST(PathNames, FolderAndFileNameOfAPath) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"run07.csv", "", "run07.csv"},
      {"logs/run07.csv", "logs/", "run07.csv"},
      {"/data/day.1/run07", "/data/day.1/", "run07"},
      {"/run07.csv", "/", "run07.csv"},
      {"logs/", "logs/", ""},
      {"", "", ""},
      {"a//b.csv", "a//", "b.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderOfPath(c.path), c.folder);
    EXPECT_EQ(BareFileName(c.path), c.name);
  }
}

// A slash goes in between only when the folder is not empty and does not already end in one; with
// an empty folder the name stays as it is.
TEST(PathNames, JoinPath) {
  const struct {
    const char* folder;
    const char* name;
    const char* path;
  } cases[] = {
      {"", "GPS_HX_a.txt", "GPS_HX_a.txt"},
      {"out", "GPS_HX_a.txt", "out/GPS_HX_a.txt"},
      {"out/", "GPS_HX_a.txt", "out/GPS_HX_a.txt"},
      {"/", "a.txt", "/a.txt"},
      {".", "a.txt", "./a.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JoinPath(c.folder, c.name), c.path);
  }
}

// The cut is made at the last dot of the whole string, folders included: "day.1/run07" becomes
// "day.txt", so a bare file name belongs here, not a path.
TEST(PathNames, ExtensionChangedToTxt) {
  const struct {
    const char* name;
    const char* changed;
  } cases[] = {
      {"run07.csv", "run07.txt"},
      {"run07", "run07.txt"},
      {"a.b.csv", "a.b.txt"},
      {"run07.", "run07.txt"},
      {"run07.txt", "run07.txt"},
      {".csv", ".txt"},
      {"", ".txt"},
      {"day.1/run07", "day.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangeExtensionToTxt(c.name), c.changed);
  }
}

}  // namespace
}  // namespace zelvane
