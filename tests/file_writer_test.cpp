// Replacing an existing output file: the earlier file stays whole until the new one is
// complete, and the replacement behaves like rewriting the file (permissions, links).

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestFiles.h"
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
    SetTemporaryCreationFault(0);
    SetInPlaceAllowed(false);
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

// Every kind of link ends at its final target, which is replaced whole: the temporary file
// lies beside it (never beside the link), and the links stay links.
TEST_F(ReplacingFile, WritesThroughEveryKindOfLinkToItsFinalTarget) {
  const struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link -> what it points at
    const char* finalTarget;                                 // under dir_
    bool earlier;                                            // the final target exists
  } cases[] = {
      {"absolute link into another folder",
       {{"GPS_HX_a.txt", "@/data/real.txt"}},
       "data/real.txt",
       true},
      {"relative link", {{"GPS_HX_a.txt", "data/real.txt"}}, "data/real.txt", true},
      {"chain of links",
       {{"GPS_HX_a.txt", "middle.txt"}, {"middle.txt", "data/real.txt"}},
       "data/real.txt",
       true},
      {"relative link inside the linked folder",
       {{"GPS_HX_a.txt", "data/hop.txt"}, {"data/hop.txt", "real.txt"}},
       "data/real.txt",
       true},
      {"dangling link: its target is made",
       {{"GPS_HX_a.txt", "data/new.txt"}},
       "data/new.txt",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    if (c.earlier) std::ofstream(dir_ / c.finalTarget) << "earlier";
    for (const auto& [link, to] : c.links)
      fs::create_symlink(to[0] == '@' ? (dir_.string() + to.substr(1)) : to, dir_ / link);
    ReplacingFileWriter writer(dir_ / "GPS_HX_a.txt");
    writer.Write("new");
    // The temporary file is beside the final target.
    bool besideTarget = false;
    for (const auto& entry : fs::directory_iterator(dir_ / "data"))
      besideTarget |= entry.path().filename().string().find(".zelvane-") != std::string::npos;
    EXPECT_TRUE(besideTarget);
    writer.Commit();
    EXPECT_EQ(Read(dir_ / c.finalTarget), "new");
    for (const auto& [link, to] : c.links) EXPECT_TRUE(fs::is_symlink(dir_ / link)) << link;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
      EXPECT_EQ(entry.path().filename().string().find(".zelvane-"), std::string::npos)
          << entry.path();
  }
}

// A target that is not a regular file is refused before a byte is written, and stays what it
// was: a FIFO (which would block an open), a socket, a device (reached through a link, as
// /dev/null is for anyone), a folder.
TEST_F(ReplacingFile, ATargetThatIsNotARegularFileIsRefusedAndLeftAlone) {
  const fs::path fifo = dir_ / "GPS_HX_fifo.txt", socketPath = dir_ / "GPS_HX_socket.txt",
                 device = dir_ / "GPS_HX_device.txt", folder = dir_ / "GPS_HX_folder.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  testing::LinkToADevice(device);
  fs::create_directories(folder);
  const struct Case {
    fs::path target;
    const char* message;
    fs::file_type type;  // followed through links
  } cases[] = {
      {fifo, ": not a regular file", fs::file_type::fifo},
      {socketPath, ": not a regular file", fs::file_type::socket},
      {device, ": not a regular file", fs::file_type::character},
      {folder, ": Is a directory", fs::file_type::directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.string());
    try {
      ReplacingFileWriter writer(c.target);
      FAIL() << "taken for a file";
    } catch (const FileWriteError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
      EXPECT_NE(what.find(c.target.string()), std::string::npos) << what;
    }
    EXPECT_EQ(fs::status(c.target).type(), c.type);
  }
  EXPECT_EQ(Entries(), ::geteuid() == 0 ? 5u : 4u);  // root's device node beside
  ::close(listener);
}

// A folder that takes no new file (shown by an injected EACCES, EPERM or EROFS, which also
// holds for root): an existing file is refused, not rewritten in place, unless asked for.
TEST_F(ReplacingFile, AFolderThatTakesNoNewFileRefusesUnlessRewritingInPlaceIsAllowed) {
  const fs::path target = dir_ / "GPS_HX_a.txt";
  for (const int error : {EACCES, EPERM, EROFS}) {
    SCOPED_TRACE(error);
    std::ofstream(target, std::ios::trunc) << "earlier";
    SetTemporaryCreationFault(error);
    SetInPlaceAllowed(false);
    try {
      ReplacingFileWriter writer(target);
      FAIL() << "rewritten in place";
    } catch (const FileWriteError& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot replace " + target.string() + ": the folder is not writable");
      EXPECT_EQ(e.WhatCause(), FileWriteError::Cause::FolderNotWritable);
    }
    EXPECT_EQ(Read(target), "earlier");

    SetInPlaceAllowed(true);
    {
      ReplacingFileWriter writer(target);
      writer.Write("rewritten");
      writer.Commit();
    }
    EXPECT_EQ(Read(target), "rewritten");
    EXPECT_EQ(Entries(), 1u);
  }
  // A new file in such a folder fails with the system's word, allowed or not.
  SetInPlaceAllowed(true);
  SetTemporaryCreationFault(EACCES);
  EXPECT_THROW(ReplacingFileWriter(dir_ / "new.txt"), FileWriteError);
  EXPECT_FALSE(fs::exists(dir_ / "new.txt"));
}

// Names up to the file system's 255 bytes are written: the temporary name cannot add its 16
// bytes to them, and takes the short form instead. A longer name fails before writing.
TEST_F(ReplacingFile, NamesUpToTheLongestAFileSystemTakesAreWritten) {
  for (const std::size_t length : {238u, 239u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const fs::path target = dir_ / std::string(length, 'n');
    std::ofstream(target) << "earlier";
    ReplacingFileWriter writer(target);
    writer.Write("new");
    writer.Commit();
    EXPECT_EQ(Read(target), "new");
    fs::remove(target);
    EXPECT_EQ(Entries(), 0u);
  }
  try {
    ReplacingFileWriter writer(dir_ / std::string(256, 'n'));
    FAIL() << "a name too long was taken";
  } catch (const FileWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("File name too long"), std::string::npos) << e.what();
  }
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

// Files held for the end of a run replace their targets only when committed; dropped, they
// leave every target as it was and no file behind.
TEST_F(ReplacingFile, PendingFilesReplaceTheirTargetsOnlyWhenCommitted) {
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "dropped");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "ALL_day.txt") << "earlier";
    {
      PendingFiles pending;
      for (const char* name : {"ALL_day.txt", "GPS_HX_day.txt"}) {
        auto file = std::make_unique<ReplacingFileWriter>(dir_ / name);
        file->Write(std::string("new ") + name);
        pending.Add(std::move(file));
      }
      EXPECT_EQ(Read(dir_ / "ALL_day.txt"), "earlier");
      if (commit) pending.Commit();
    }
    EXPECT_EQ(Read(dir_ / "ALL_day.txt"), commit ? "new ALL_day.txt" : "earlier");
    EXPECT_EQ(fs::exists(dir_ / "GPS_HX_day.txt"), commit);
    EXPECT_EQ(Entries(), commit ? 2u : 1u);
  }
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
