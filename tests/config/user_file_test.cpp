// Reading a user's file with a bound: what the file holds, never more than the bound, whatever its
// size claims; anything but a regular file is refused without waiting on it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "config/user_file.h"
#include "config_test_support.h"

namespace zedade {
namespace {

using testing::TempFolder;

TEST(UserFile, ReadsWhatTheFileHoldsUpToTheBound) {
  TempFolder folder;
  constexpr size_t kBound = 4096;
  struct Row {
    std::string bytes;
    ConfigFileState state;
  };
  const Row rows[] = {
      {"", ConfigFileState::Read},
      {"one line\n", ConfigFileState::Read},
      {std::string(kBound, 'x'), ConfigFileState::Read},
      {std::string(kBound + 1, 'x'), ConfigFileState::Unreadable},
      {std::string(10 * kBound, 'x'), ConfigFileState::Unreadable},
  };
  for (const Row& row : rows) {
    const UserFileRead read = ReadUserFile(folder.write("list", row.bytes), kBound);
    EXPECT_EQ(read.state, row.state) << row.bytes.size();
    EXPECT_EQ(read.bytes, row.state == ConfigFileState::Read ? row.bytes : "") << row.bytes.size();
    if (row.state == ConfigFileState::Unreadable) {
      EXPECT_NE(read.error.find("larger than"), std::string::npos) << row.bytes.size();
    }
  }
}

// A kernel file says it holds nothing and holds more: its size is no limit, the bound is.
TEST(UserFile, AFileHoldingMoreThanItsSizeClaimsIsReadToItsEndOrRefusedPastTheBound) {
  struct stat info {};
  ASSERT_EQ(::stat("/proc/self/status", &info), 0);
  ASSERT_EQ(info.st_size, 0);
  const UserFileRead whole = ReadUserFile("/proc/self/status", 1 << 20);
  EXPECT_EQ(whole.state, ConfigFileState::Read);
  EXPECT_EQ(whole.bytes.rfind("Name:", 0), 0u) << whole.bytes.substr(0, 40);
  EXPECT_NE(whole.bytes.find("VmPeak:"), std::string::npos);
  const UserFileRead bounded = ReadUserFile("/proc/self/status", 64);
  EXPECT_EQ(bounded.state, ConfigFileState::Unreadable);
  EXPECT_TRUE(bounded.bytes.empty());
}

TEST(UserFile, AnythingButARegularFileIsRefusedAtOnce) {
  TempFolder folder;
  const std::string fifo = folder.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody writes: a blocking read would never end
  for (const std::string& path : {fifo, std::string("/dev/zero"), folder.path()}) {
    const UserFileRead read = ReadUserFile(path, 1024);
    EXPECT_EQ(read.state, ConfigFileState::Unreadable) << path;
    EXPECT_EQ(read.error, "not a regular file") << path;
  }
  EXPECT_EQ(ReadUserFile(folder.file("missing"), 1024).state, ConfigFileState::NotFound);
}

}  // namespace
}  // namespace zedade
