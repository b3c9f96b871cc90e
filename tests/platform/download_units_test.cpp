// The downloader's parts that need no server: part planning, read sizes, response heads, the part file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/download/connection_setup.h"
#include "platform/download/downloader.h"
#include "platform/download/part_file.h"
#include "platform/download/part_plan.h"
#include "platform/download/recovery.h"
#include "platform/download/response_head.h"

namespace zedade::download {
namespace {

namespace fs = std::filesystem;

TEST(PartPlanTest, SplitsTheFileIntoConsecutivePartsOfNearlyEqualSize) {
  struct Case {
    const char* name;
    int64_t size;
    int connections;
    int64_t minPartBytes;
    std::vector<ByteRange> expected;
  };
  const Case cases[] = {
      {"EmptyFileIsOneEmptyPart", 0, 3, 1, {{0, 0}}},
      {"OneByteOnOneConnection", 1, 3, 1, {{0, 1}}},
      {"RemainderGoesToTheFirstParts", 11, 3, 1, {{0, 4}, {4, 8}, {8, 11}}},
      {"EvenSplit", 9, 3, 1, {{0, 3}, {3, 6}, {6, 9}}},
      {"FewerPartsThanConnectionsUnderTheMinimum", 10, 3, 4, {{0, 5}, {5, 10}}},
      {"SmallFileStaysWhole", 300, 3, 256, {{0, 300}}},
      {"ZeroConnectionsMeansOne", 100, 0, 1, {{0, 100}}},
      {"ZeroMinimumIsTakenAsOne", 2, 3, 0, {{0, 1}, {1, 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlanParts(c.size, c.connections, c.minPartBytes), c.expected) << c.name;
}

TEST(PartPlanTest, NeverMoreThanTheConnectionCap) {
  const auto parts = PlanParts(1 << 20, 1000, 1);
  ASSERT_EQ(static_cast<int>(parts.size()), kMaxConnections);
  EXPECT_EQ(parts.front().begin, 0);
  EXPECT_EQ(parts.back().end, 1 << 20);
  for (size_t i = 1; i < parts.size(); ++i) EXPECT_EQ(parts[i].begin, parts[i - 1].end);
}

TEST(PartPlanTest, RetryPausesDoubleFromTheBase) {
  struct Case {
    int retry;
    int base;
    int expected;
  };
  const Case cases[] = {{1, 1000, 1000}, {2, 1000, 2000}, {3, 1000, 4000},   {4, 1000, 8000},
                        {0, 1000, 1000}, {2, 0, 0},       {40, 1000, 600000}};
  for (const Case& c : cases) EXPECT_EQ(RetryPauseMs(c.retry, c.base), c.expected) << c.retry << " " << c.base;
}

TEST(RecoveryTest, AsksAgainWithGrowingPausesStartsOverOnceOrGivesUp) {
  const RecoveryRules rules{5, 1000, 1 << 20};
  struct Case {
    const char* name;
    BrokenTry broken;
    RecoveryStep expected;
  };
  const Case cases[] = {
      {"FirstRequestRefusedIsAskedAgain", {false, false, false, 1, 0}, {Recovery::AskAgain, 2, 1000}},
      {"SecondBreakWaitsLonger", {true, true, false, 2, 10}, {Recovery::AskAgain, 3, 2000}},
      {"FourthBreakWaitsEightSeconds", {true, true, false, 4, 0}, {Recovery::AskAgain, 5, 8000}},
      {"FifthBreakGivesUp", {true, true, false, 5, 0}, {Recovery::GiveUp, 0, 0}},
      {"FifthFirstRequestGivesUp", {false, false, false, 5, 0}, {Recovery::GiveUp, 0, 0}},
      {"ATryThatBroughtAMegabyteCountsAfresh", {true, true, false, 5, 1 << 20}, {Recovery::AskAgain, 1, 0}},
      {"JustUnderAMegabyteDoesNot", {true, true, false, 5, (1 << 20) - 1}, {Recovery::GiveUp, 0, 0}},
      {"NoRangesStartsOver", {true, false, false, 1, 5000}, {Recovery::StartOver, 0, 0}},
      {"NoRangesAfterStartingOverGivesUp", {true, false, true, 1, 5000}, {Recovery::GiveUp, 0, 0}},
      {"RangesAfterStartingOverStillAskAgain", {true, true, true, 1, 0}, {Recovery::AskAgain, 2, 1000}},
  };
  for (const Case& c : cases) {
    const RecoveryStep step = RecoverFrom(c.broken, rules);
    EXPECT_EQ(step.what, c.expected.what) << c.name;
    EXPECT_EQ(step.tries, c.expected.tries) << c.name;
    EXPECT_EQ(step.pauseMs, c.expected.pauseMs) << c.name;
  }
}

// Small reads cost a fast download half its speed; under a speed limit they keep its pauses short.
TEST(ReadBytesTest, AtLeastALargeReadUnlessLimited) {
  struct Case {
    const char* name;
    int receiveBlock;
    int64_t speedLimit;
    long expected;
  };
  const Case cases[] = {
      {"TheUpdatesSmallBlockIsRaised", 10240, 0, kLeastReadBytes},
      {"ALargerBlockIsKept", 256 * 1024, 0, 256 * 1024},
      {"NoMoreThanCurlReadsAtOnce", 64 << 20, 0, CURL_MAX_READ_SIZE},
      {"ALimitReadsAQuarterSecondsWorth", 20480, 40000, 10000},
      {"ALimitNeverReadsMoreThanTheBlock", 10240, 1 << 20, 10240},
      {"ATinyLimitStillReadsAKilobyte", 10240, 100, 1024},
  };
  for (const Case& c : cases) {
    DownloadRequest request;
    request.receiveBlockSize = c.receiveBlock;
    request.speedLimit = c.speedLimit;
    EXPECT_EQ(ReadBytes(request), c.expected) << c.name;
  }
}

TEST(ResponseHeadTest, ParsesContentRange) {
  struct Case {
    const char* value;
    std::optional<ContentRange> expected;
  };
  const Case cases[] = {
      {"bytes 0-99/1000", ContentRange{0, 99, 1000}},
      {"BYTES 5-5/6", ContentRange{5, 5, 6}},
      {"bytes 0-99/*", ContentRange{0, 99, -1}},
      {"bytes 0-999/1000", ContentRange{0, 999, 1000}},
      {"bytes 0-1000/1000", std::nullopt},  // the total must hold the range
      {"bytes 9-3/10", std::nullopt},
      {"bytes */1000", std::nullopt},  // an unsatisfied range carries no bytes
      {"bytes -5/10", std::nullopt},
      {"bytes 0-9", std::nullopt},
      {"items 0-9/10", std::nullopt},
      {"bytes 0-9/1x", std::nullopt},
      {"bytes 0-9/9999999999999999999", std::nullopt},  // beyond 18 digits
  };
  for (const Case& c : cases) EXPECT_EQ(ParseContentRange(c.value), c.expected) << c.value;
}

TEST(ResponseHeadTest, KeepsTheLastResponsesHeadOnly) {
  ResponseHead head;
  for (const char* line : {"HTTP/1.1 302 Found\r\n", "Content-Length: 5\r\n", "ETag: \"old\"\r\n", "\r\n",
                           "HTTP/1.1 206 Partial Content\r\n", "content-range:  bytes 0-9/20 \r\n",
                           "Content-Disposition: attachment; filename=\"a.exe\"\r\n", "Etag: \"v1\"\r\n",
                           "Last-Modified: Sat, 12 Dec 2026 10:00:00 GMT\r\n", "\r\n"}) {
    head.addLine(line);
  }
  EXPECT_EQ(head.status, 206);
  EXPECT_FALSE(head.contentLength.has_value()) << "the redirect's length is not the file's";
  EXPECT_EQ(head.contentRange, (ContentRange{0, 9, 20}));
  EXPECT_EQ(head.disposition, "attachment; filename=\"a.exe\"");
  EXPECT_EQ(head.etag, "\"v1\"");
  EXPECT_EQ(head.fileSize(), 20);
  EXPECT_EQ(head.validators(), (Validators{20, "\"v1\"", "Sat, 12 Dec 2026 10:00:00 GMT"}));
}

TEST(ResponseHeadTest, FileSizeComesFromTheRangeTotalOrAWholeAnswer) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    std::optional<int64_t> size;
  };
  const Case cases[] = {
      {"WholeAnswer", {"HTTP/1.1 200 OK", "Content-Length: 42"}, 42},
      {"WholeAnswerWithoutLength", {"HTTP/1.1 200 OK"}, std::nullopt},
      {"PartialAnswerWithoutContentRangeIsWhole", {"HTTP/1.1 206 Partial", "Content-Length: 10"}, 10},
      {"RangeWithTotal", {"HTTP/1.1 206 Partial", "Content-Length: 10", "Content-Range: bytes 0-9/99"}, 99},
      {"RangeWithoutTotal", {"HTTP/1.1 206 Partial", "Content-Length: 10", "Content-Range: bytes 0-9/*"}, std::nullopt},
      {"ErrorPageLength", {"HTTP/1.1 404 Not Found", "Content-Length: 9"}, std::nullopt},
      {"GarbledStatus", {"HTTP/1.1 2x0 OK", "Content-Length: 9"}, std::nullopt},
      {"BadLength", {"HTTP/1.1 200 OK", "Content-Length: -1"}, std::nullopt},
  };
  for (const Case& c : cases) {
    ResponseHead head;
    for (const char* line : c.lines) head.addLine(line);
    EXPECT_EQ(head.fileSize(), c.size) << c.name;
  }
}

TEST(ResponseHeadTest, JudgesTheAnswerToAPartsRequest) {
  const Validators known{1000, "\"v1\"", "Sat, 12 Dec 2026 10:00:00 GMT"};
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    int64_t begin;
    Validators known;
    PartAnswer expected;
  };
  const Case cases[] = {
      {"Fits", {"HTTP/1.1 206 P", "Content-Range: bytes 500-999/1000", "ETag: \"v1\""}, 500, known, PartAnswer::Fits},
      {"FitsWithoutValidatorsToCompare",
       {"HTTP/1.1 206 P", "Content-Range: bytes 500-999/1000"},
       500,
       known,
       PartAnswer::Fits},
      {"WholeFileInstead", {"HTTP/1.1 200 OK", "Content-Length: 1000"}, 500, known, PartAnswer::RangeIgnored},
      {"OtherRange", {"HTTP/1.1 206 P", "Content-Range: bytes 0-999/1000"}, 500, known, PartAnswer::RangeIgnored},
      {"RangeOfUnknownTotal",
       {"HTTP/1.1 206 P", "Content-Range: bytes 500-999/*"},
       500,
       known,
       PartAnswer::RangeIgnored},
      {"OtherSize", {"HTTP/1.1 206 P", "Content-Range: bytes 500-999/2000"}, 500, known, PartAnswer::FileChanged},
      {"OtherSizeInWholeAnswer", {"HTTP/1.1 200 OK", "Content-Length: 999"}, 500, known, PartAnswer::FileChanged},
      {"OtherETag",
       {"HTTP/1.1 206 P", "Content-Range: bytes 500-999/1000", "ETag: \"v2\""},
       500,
       known,
       PartAnswer::FileChanged},
      {"OtherLastModified",
       {"HTTP/1.1 206 P", "Content-Range: bytes 500-999/1000", "Last-Modified: Sun, 13 Dec 2026 10:00:00 GMT"},
       500,
       known,
       PartAnswer::FileChanged},
      {"ETagAppearsLater",
       {"HTTP/1.1 206 P", "Content-Range: bytes 500-999/1000", "ETag: \"v2\""},
       500,
       Validators{1000, "", ""},
       PartAnswer::Fits},
      {"NotFound", {"HTTP/1.1 404 Not Found"}, 500, known, PartAnswer::Refused},
      {"NotSatisfiable",
       {"HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */1000"},
       500,
       known,
       PartAnswer::Refused},
  };
  for (const Case& c : cases) {
    ResponseHead head;
    for (const char* line : c.lines) head.addLine(line);
    EXPECT_EQ(CheckPartAnswer(head, c.begin, c.known), c.expected) << c.name;
  }
}

class PartFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zedade-partfile-XXXXXX").string();
    m_dir = ::mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string at(const std::string& name) const { return (m_dir / name).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(m_dir)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path m_dir;
};

TEST_F(PartFileTest, WritesAtOffsetsAndCommitsUnderTheFinalName) {
  PartFile file;
  ASSERT_TRUE(file.create(at("f.bin"), false)) << file.error();
  EXPECT_EQ(file.partPath(), at("f.bin.part"));
  ASSERT_EQ(WriteFully(file.fd(), "world", 5, 5), 0);
  ASSERT_EQ(WriteFully(file.fd(), "hello", 5, 0), 0);
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(file.finalPath(), at("f.bin"));
  EXPECT_EQ(names(), std::vector<std::string>{"f.bin"});
  EXPECT_EQ(read(at("f.bin")), "helloworld");
}

TEST_F(PartFileTest, TwoWritersOfOneNameGetFilesOfTheirOwn) {
  PartFile first;
  PartFile second;
  ASSERT_TRUE(first.create(at("f.bin"), false));
  ASSERT_TRUE(second.create(at("f.bin"), false));
  EXPECT_EQ(second.partPath(), at("f (1).bin.part"));
  ASSERT_EQ(WriteFully(first.fd(), "first", 5, 0), 0);
  ASSERT_EQ(WriteFully(second.fd(), "second", 6, 0), 0);
  ASSERT_TRUE(second.commit());
  ASSERT_TRUE(first.commit());
  EXPECT_EQ(read(first.finalPath()), "first");
  EXPECT_EQ(read(second.finalPath()), "second");
  EXPECT_EQ(names(), (std::vector<std::string>{"f (1).bin", "f.bin"}));
}

TEST_F(PartFileTest, NeverWritesThroughALinkOrIntoALeftOverPartialFile) {
  struct Case {
    const char* name;
    bool link;
  };
  for (const Case& c : {Case{"SymbolicLink", true}, Case{"LeftOverPartialFile", false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    write(at("victim"), "keep me");
    if (c.link) {
      fs::create_symlink(at("victim"), at("f.bin.part"));
    } else {
      write(at("f.bin.part"), "old bytes");
    }
    PartFile file;
    ASSERT_TRUE(file.create(at("f.bin"), false)) << file.error();
    EXPECT_EQ(file.partPath(), at("f (1).bin.part"));
    ASSERT_EQ(WriteFully(file.fd(), "new", 3, 0), 0);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(read(at("f (1).bin")), "new");
    EXPECT_EQ(read(at("victim")), "keep me");
    EXPECT_EQ(c.link ? fs::is_symlink(at("f.bin.part")) : read(at("f.bin.part")) == "old bytes", true);
  }
}

TEST_F(PartFileTest, AnExistingFinalFileIsReplacedOnlyWhenAllowed) {
  struct Case {
    const char* name;
    bool replace;
    std::vector<std::string> names;
  };
  const Case cases[] = {{"Kept", false, {"f (1).bin", "f.bin"}}, {"Replaced", true, {"f.bin"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    write(at("f.bin"), "old");
    ::chmod(at("f.bin").c_str(), 0600);
    PartFile file;
    ASSERT_TRUE(file.create(at("f.bin"), c.replace));
    ASSERT_EQ(WriteFully(file.fd(), "new", 3, 0), 0);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(names(), c.names);
    EXPECT_EQ(read(file.finalPath()), "new");
    if (!c.replace) {
      EXPECT_EQ(read(at("f.bin")), "old");
      EXPECT_EQ(fs::status(at("f.bin")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
  }
}

TEST_F(PartFileTest, ANameTakenMeanwhileIsNotReplacedAtCommit) {
  PartFile file;
  ASSERT_TRUE(file.create(at("f.bin"), false));
  ASSERT_EQ(WriteFully(file.fd(), "new", 3, 0), 0);
  write(at("f.bin"), "someone else's");
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(file.finalPath(), at("f (1).bin"));
  EXPECT_EQ(read(at("f.bin")), "someone else's");
  EXPECT_EQ(read(at("f (1).bin")), "new");
}

TEST_F(PartFileTest, AClaimBeyondTheFreeSpaceFailsAndClaimsNothing) {
  PartFile file;
  ASSERT_TRUE(file.create(at("f.bin"), false));
  const int64_t free = FreeSpaceIn(m_dir.string() + "/");
  ASSERT_GT(free, 0);
  EXPECT_FALSE(file.reserve(free + (int64_t{1} << 30)));
  EXPECT_TRUE(file.outOfSpace());
  EXPECT_NE(file.error().find("free"), std::string::npos) << file.error();
  EXPECT_EQ(fs::file_size(file.partPath()), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(file.partPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_blocks, 0) << "nothing was preallocated";

  EXPECT_TRUE(file.reserve(4096)) << file.error();
  EXPECT_EQ(fs::file_size(file.partPath()), 4096u);
}

TEST_F(PartFileTest, AbandonRemovesThePartialFileAndRestartEmptiesIt) {
  PartFile file;
  ASSERT_TRUE(file.create(at("f.bin"), false));
  ASSERT_EQ(WriteFully(file.fd(), "bytes", 5, 0), 0);
  ASSERT_TRUE(file.restart());
  EXPECT_EQ(fs::file_size(file.partPath()), 0u);
  file.abandon();
  EXPECT_TRUE(names().empty());
  {
    PartFile dropped;
    ASSERT_TRUE(dropped.create(at("g.bin"), false));
  }
  EXPECT_TRUE(names().empty()) << "a file neither committed nor left is removed with its owner";
}

TEST_F(PartFileTest, CommitFailsWhenEveryNameIsTaken) {
  PartFile file;
  ASSERT_TRUE(file.create(at("f.bin"), false));
  ASSERT_EQ(WriteFully(file.fd(), "new", 3, 0), 0);
  write(at("f.bin"), "taken");
  for (int k = 1; k <= PartFile::kMaxAlternatives; ++k) write(at("f (" + std::to_string(k) + ").bin"), "taken");
  EXPECT_FALSE(file.commit());
  EXPECT_NE(file.error().find("no free name"), std::string::npos) << file.error();
  EXPECT_TRUE(file.isOpen()) << "the partial file stays for its owner to remove";
  EXPECT_EQ(read(file.partPath()), "new");
  EXPECT_EQ(read(at("f.bin")), "taken");
  EXPECT_EQ(read(at("f (10000).bin")), "taken");
  file.abandon();
  EXPECT_EQ(names().size(), static_cast<size_t>(PartFile::kMaxAlternatives) + 1);
}

TEST_F(PartFileTest, AFileSwappedInForThePartialOneDoesNotKeepTheFinalName) {
  PartFile file;
  ASSERT_TRUE(file.create(at("f.bin"), false));
  ASSERT_EQ(WriteFully(file.fd(), "checked", 7, 0), 0);
  write(at("other"), "swapped in");
  ASSERT_EQ(::rename(at("other").c_str(), file.partPath().c_str()), 0);
  EXPECT_FALSE(file.commit());
  EXPECT_NE(file.error().find("took the place"), std::string::npos) << file.error();
  EXPECT_TRUE(names().empty()) << "neither name is left to a file nobody checked";
  file.abandon();
}

}  // namespace
}  // namespace zedade::download
