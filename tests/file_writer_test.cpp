// Replacing an existing output file: the earlier file stays whole until the new one is
// complete, and the replacement behaves like rewriting the file (permissions, links).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "output/FileWriter.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ReplacingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zelvane_writer_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    SetWriteFaultAfterBytes(-1);
    fs::remove_all(dir_);
  }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  fs::path dir_;
};

TEST_F(ReplacingFile, KeepsPermissionsOfTheEarlierFile) {
  const fs::path target = dir_ / "GPS_HX_a.txt";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ReplacingFileWriter writer(target);
  writer.Write("new;\r\n");
  writer.Commit();
  EXPECT_EQ(Read(target), "new;\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplacingFile, WritesThroughALink) {
  const fs::path real = dir_ / "real.txt", link = dir_ / "GPS_HX_a.txt";
  std::ofstream(real) << "old";
  fs::create_symlink(real, link);
  ReplacingFileWriter writer(link);
  writer.Write("new");
  writer.Commit();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(real), "new");
}

TEST_F(ReplacingFile, AFolderOfTheSameNameFailsAtOnce) {
  const fs::path target = dir_ / "GPS_HX_a.txt";
  fs::create_directories(target / "inside");
  try {
    ReplacingFileWriter writer(target);
    FAIL() << "a folder was taken for a file";
  } catch (const FileWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::exists(target / "inside"));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplacingFile, AFailedWriteLeavesTheEarlierFileAndNoTemporary) {
  const fs::path target = dir_ / "ENC_HX_a.txt";
  std::ofstream(target) << "earlier complete";
  {
    ReplacingFileWriter writer(target);
    SetWriteFaultAfterBytes(3);
    EXPECT_THROW(writer.Write("new contents"), FileWriteError);
  }
  EXPECT_EQ(Read(target), "earlier complete");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplacingFile, UncommittedWriterLeavesNothing) {
  {
    ReplacingFileWriter writer(dir_ / "x.txt");
    writer.Write("abc");
  }
  EXPECT_EQ(Entries(), 0u);
}

}  // namespace
}  // namespace zelvane
