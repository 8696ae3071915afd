// Writing map pictures: the PNG reads back pixel for pixel, replaces an earlier file, and a
// failure names the path and leaves nothing behind.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "TestFiles.h"
#include "render/OffscreenGui.h"
#include "render/RenderError.h"
#include "render/SavePng.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// Runs SavePng on real files in a temporary folder, then reads the picture back or lists the
// folder to see what was left there. The pictures come from this helper: one colour with a single
// odd pixel off centre at (3, 4), whose three channels differ, so a flipped, shifted or
// channel-swapped result does not compare equal. The last test concerns the application object
// instead and relies on one already existing.
QImage Picture(QRgb colour) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(colour);
  image.setPixel(3, 4, qRgb(10, 20, 30));
  return image;
}

TEST(SavePng, WritesAndReplaces) {
  TempDir dir;
  const std::string path = dir / "map.png";
  // The second colour goes to the same path, so that round tests replacing a file.
  for (QRgb colour : {qRgb(200, 100, 50), qRgb(1, 2, 3)}) {
    SavePng(Picture(colour), path);
    const QImage back(QString::fromStdString(path));
    ASSERT_FALSE(back.isNull());
    // QImage equality also compares the pixel format, and the PNG reader may choose another one
    // than RGB32.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), Picture(colour));
  }
  EXPECT_EQ(ListNames(dir.Path()), std::vector<std::string>{"map.png"});
}

TEST(SavePng, FailuresNameThePathAndLeaveNothing) {
  TempDir dir;
  WriteFile(dir.Path() / "file", "not a folder");
  std::filesystem::create_directories(dir.Path() / "locked");
  // Read and execute without write: no file can be created inside, yet the folder can still be
  // listed at the end.
  std::filesystem::permissions(dir.Path() / "locked", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
  const struct {
    const char* label;
    std::string path;
    QImage picture;
    bool needsPermissions;  // root writes into a read-only folder all the same
  } cases[] = {
      {"missing folder", dir / "missing/map.png", Picture(qRgb(1, 1, 1)), false},
      {"below a file", dir / "file/map.png", Picture(qRgb(1, 1, 1)), false},
      {"read-only folder", dir / "locked/map.png", Picture(qRgb(1, 1, 1)), true},
      {"empty picture", dir / "empty.png", QImage(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needsPermissions && ::geteuid() == 0) continue;
    try {
      SavePng(c.picture, c.path);
      ADD_FAILURE() << "no RenderError";
    } catch (const RenderError& e) {
      const std::string message = e.what();
      // rfind with position 0 can match only at the start, so this is a prefix test; the next
      // check wants more than three characters of cause after it.
      EXPECT_EQ(message.rfind("cannot write " + c.path + ": ", 0), 0u) << message;
      EXPECT_GT(message.size(), ("cannot write " + c.path + ": ").size() + 3) << message;
    }
  }
  // A partly written empty.png or a temporary file would show up in this list.
  EXPECT_EQ(ListNames(dir.Path()), (std::vector<std::string>{"file", "locked"}));
  EXPECT_TRUE(ListNames(dir.Path() / "locked").empty());
}

TEST(SavePng, AFailedWriteKeepsTheEarlierPicture) {
  TempDir dir;
  const std::string path = dir / "map.png";
  SavePng(Picture(qRgb(9, 9, 9)), path);
  const std::string before = ReadFile(path);
  // A null image makes the write fail although the path itself is writable.
  EXPECT_THROW(SavePng(QImage(), path), RenderError);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(ListNames(dir.Path()), std::vector<std::string>{"map.png"});
}

TEST(OffscreenGuiScope, LeavesAnExistingApplicationAlone) {
  // The suite's environment made the application on the offscreen platform.
  ASSERT_NE(qGuiApp, nullptr);
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
  {
    const OffscreenGuiScope again;
    EXPECT_FALSE(again.Created());
  }
  // The inner scope has ended here; one that did not create the application must not destroy it.
  EXPECT_NE(qGuiApp, nullptr);
}

}  // namespace
}  // namespace zelvane
