// What is remembered of lines, sites and plays: real files in a temporary state folder, written at
// each change and read back as a new start reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config_test_support.h"
#include "playback/play_memory.h"

namespace zedade {
namespace {

using namespace std::chrono_literals;
using testing::ReadWholeFile;
using testing::TempFolder;

constexpr WallTime kNow = 1'800'000'000;
const LineVerdict kVideo{LineVerdictKind::Video, LoadFailure::None, 0};

TEST(PlayMemory, EveryChangeIsWrittenAndReadBackAtTheNextStart) {
  TempFolder folder;
  const std::string state = folder.file("state/zedade");
  PlayMemory memory(state, true);
  ASSERT_EQ(memory.setAutoSwitch(false), std::nullopt);
  const LineRecord blocked{{LineVerdictKind::CannotOpen, LoadFailure::HttpStatus, 404, 3}, kNow - 50, std::nullopt};
  ASSERT_EQ(memory.noteVerdict("http://a.example/?url=", blocked), std::nullopt);
  // Text fields may hold what separates fields and entries.
  const PlayEntry play{kNow,  "http://www.v.example/x\ty.html", "第一集\n\\预告\r", "http://b.example/{url}", true,
                       1400ms};
  ASSERT_EQ(memory.notePlay(play, kVideo), std::nullopt);
  ASSERT_EQ(memory.notePlay({kNow + 5, "http://v.example/z", "", "http://a.example/?url=", false, 3s},
                            {LineVerdictKind::NoVideo, LoadFailure::None, 0}),
            std::nullopt);

  EXPECT_FALSE(PlayMemory::Read(state, true).menuHintShown());
  ASSERT_EQ(memory.noteMenuHintShown(), std::nullopt);

  const PlayMemory again = PlayMemory::Read(state, true);
  EXPECT_TRUE(again.problems().empty()) << again.problems().front().reason;
  EXPECT_EQ(again.autoSwitch(), std::optional<bool>(false)) << "the hint's note keeps the choice";
  EXPECT_TRUE(again.menuHintShown());
  ASSERT_EQ(again.lines().size(), 2u);
  EXPECT_EQ(*again.line("http://b.example/{url}"), (LineRecord{kVideo, kNow, 1400ms}));
  // The later play replaced the check's verdict; a failure keeps no time to media.
  EXPECT_EQ(*again.line("http://a.example/?url="),
            (LineRecord{{LineVerdictKind::NoVideo, LoadFailure::None, 0}, kNow + 5, std::nullopt}));
  EXPECT_EQ(again.lineForSite("v.example"), "http://b.example/{url}") << "a play that failed does not take the site";
  ASSERT_EQ(again.history().size(), 2u);
  EXPECT_EQ(again.history().front(), play);
  EXPECT_EQ(again.history().back().timeToMedia, std::nullopt);
}

TEST(PlayMemory, AnEmptyStateFolderOrNoFolderIsAnEmptyMemory) {
  TempFolder folder;
  for (const std::string& state : {folder.file("nothing-here"), std::string()}) {
    PlayMemory memory = PlayMemory::Read(state, true);
    EXPECT_TRUE(memory.problems().empty());
    EXPECT_TRUE(memory.lines().empty());
    EXPECT_TRUE(memory.history().empty());
    EXPECT_EQ(memory.autoSwitch(), std::nullopt);
  }
  // Without a folder the memory works but writes nowhere.
  PlayMemory memory;
  EXPECT_EQ(memory.notePlay({kNow, "http://v.example/", "", "http://l.example/?u=", true, 1s}, kVideo), std::nullopt);
  EXPECT_EQ(memory.lineForSite("v.example"), "http://l.example/?u=");
}

TEST(PlayMemory, TheHistoryKeepsTheLastHundredPlays) {
  TempFolder folder;
  // A file with more plays than are kept (written by hand, or by another version).
  std::string text;
  for (int i = 0; i < 105; ++i) {
    text +=
        std::to_string(kNow + i) + "\tyes\t1000\thttp://l.example/?u=\thttp://v.example/" + std::to_string(i) + "\t\n";
  }
  folder.write(PlayMemory::kHistoryFile, text);
  PlayMemory memory = PlayMemory::Read(folder.path(), true);
  ASSERT_EQ(memory.history().size(), PlayMemory::kMaxPlayHistory);
  EXPECT_EQ(memory.history().front().page, "http://v.example/5");
  memory.notePlay({kNow + 200, "http://v.example/new", "", "http://l.example/?u=", true, 1s}, kVideo);
  ASSERT_EQ(memory.history().size(), PlayMemory::kMaxPlayHistory);
  EXPECT_EQ(memory.history().front().page, "http://v.example/6");
  EXPECT_EQ(memory.history().back().page, "http://v.example/new");
  EXPECT_EQ(PlayMemory::Read(folder.path(), true).history(), memory.history());
  ASSERT_EQ(memory.clearHistory(), std::nullopt);
  EXPECT_TRUE(memory.history().empty());
  EXPECT_TRUE(PlayMemory::Read(folder.path(), true).history().empty());
}

// A file never grows past its bound: the oldest entries go first, in memory as in the file.
TEST(PlayMemory, AFileStaysWithinItsBoundDroppingTheOldestEntries) {
  TempFolder folder;
  PlayMemory memory(folder.path(), true);
  const std::string longPath(50000, 'p');
  const int count = 30;  // about 1.5 MB of entries
  for (int i = 0; i < count; ++i) {
    memory.noteVerdict("http://l" + std::to_string(i) + ".example/" + longPath + "?u=", {kVideo, kNow + i, 1s});
  }
  const std::string path = folder.file(PlayMemory::kLinesFile);
  EXPECT_LE(std::filesystem::file_size(path), PlayMemory::kMaxStateFileBytes);
  EXPECT_GT(std::filesystem::file_size(path), PlayMemory::kMaxStateFileBytes - longPath.size())
      << "only what must go is dropped";
  EXPECT_EQ(memory.line("http://l0.example/" + longPath + "?u="), nullptr);
  EXPECT_NE(memory.line("http://l" + std::to_string(count - 1) + ".example/" + longPath + "?u="), nullptr);
  const PlayMemory again = PlayMemory::Read(folder.path(), true);
  EXPECT_TRUE(again.problems().empty());
  EXPECT_EQ(again.lines(), memory.lines());
}

// A program killed between writing the new file and renaming it leaves its temporary file beside
// the old one: the next start reads the old file, and the leftover is not taken for an entry.
TEST(PlayMemory, ACrashBeforeTheRenameLeavesTheOldFile) {
  TempFolder folder;
  {
    PlayMemory memory(folder.path(), true);
    memory.notePlay({kNow, "http://v.example/old", "", "http://l.example/?u=", true, 1s}, kVideo);
  }
  const std::string old = ReadWholeFile(folder.file(PlayMemory::kHistoryFile));
  folder.write(std::string(PlayMemory::kHistoryFile) + ".a1B2c3", old + "18000000");  // cut off mid-entry
  const PlayMemory again = PlayMemory::Read(folder.path(), true);
  EXPECT_TRUE(again.problems().empty());
  ASSERT_EQ(again.history().size(), 1u);
  EXPECT_EQ(again.history().front().page, "http://v.example/old");
}

// A file that is not ours (or was damaged) is reported once with its first bad line; its good
// entries are taken; it is left as it is until a change writes a good file in its place.
TEST(PlayMemory, AGarbageFileIsReportedAndReplacedOnlyByAGoodWrite) {
  TempFolder folder;
  const std::string garbage =
      "# zedade: the last verdict of each line\n"
      "1800000000\tvideo\tnone\t0\t0\t1200\thttp://good.example/?u=\n"
      "not an entry\n"
      "1800000001\tsideways\tnone\t0\t0\t-\thttp://bad.example/?u=\n"
      "1800000002\tvideo\tnone\t0\t0\t-5\thttp://negative.example/?u=\n"
      "1800000003\tvideo\tnone\t0\t0\t-\thttp://bad\\qescape.example/?u=\n"
      "\x01\x02\x03\xff\xfe\n";
  const std::string path = folder.write(PlayMemory::kLinesFile, garbage);
  folder.write(PlayMemory::kChoicesFile, "auto_switch\tmaybe\n");

  PlayMemory memory = PlayMemory::Read(folder.path(), true);
  ASSERT_EQ(memory.problems().size(), 2u);
  EXPECT_EQ(memory.problems()[0].file, path);
  EXPECT_EQ(memory.problems()[0].line, 3);
  EXPECT_NE(memory.problems()[0].reason.find("5 lines are not an entry"), std::string::npos)
      << memory.problems()[0].reason;
  EXPECT_EQ(memory.problems()[1].line, 1);
  EXPECT_EQ(memory.autoSwitch(), std::nullopt);
  ASSERT_EQ(memory.lines().size(), 1u);
  EXPECT_EQ(memory.line("http://good.example/?u=")->timeToMedia, 1200ms);
  EXPECT_EQ(ReadWholeFile(path), garbage) << "reading changes nothing";

  memory.noteVerdict("http://new.example/?u=", {kVideo, kNow, 800ms});
  const PlayMemory again = PlayMemory::Read(folder.path(), true);
  EXPECT_EQ(again.problems().size(), 1u) << "only the choices file is still not ours";
  EXPECT_EQ(again.lines(), memory.lines());
}

TEST(PlayMemory, AFileOverItsBoundOrUnreadableIsReportedAndNotTaken) {
  TempFolder folder;
  folder.write(PlayMemory::kSitesFile, std::string(PlayMemory::kMaxStateFileBytes + 1, '#'));
  std::filesystem::create_directories(folder.file(PlayMemory::kHistoryFile));  // a folder where the file goes
  const PlayMemory memory = PlayMemory::Read(folder.path(), true);
  ASSERT_EQ(memory.problems().size(), 2u);
  EXPECT_NE(memory.problems()[0].reason.find("larger than 1 MiB"), std::string::npos) << memory.problems()[0].reason;
  EXPECT_NE(memory.problems()[1].reason.find("not a regular file"), std::string::npos) << memory.problems()[1].reason;
}

// With history = off no play is kept, and an older history file is neither read nor touched; what
// is known of lines and sites is still kept, as the order of lines needs it.
TEST(PlayMemory, HistoryOffKeepsNoPlay) {
  TempFolder folder;
  {
    PlayMemory memory(folder.path(), true);
    memory.notePlay({kNow, "http://v.example/old", "", "http://l.example/?u=", true, 1s}, kVideo);
  }
  const std::string before = ReadWholeFile(folder.file(PlayMemory::kHistoryFile));
  PlayMemory memory = PlayMemory::Read(folder.path(), false);
  EXPECT_TRUE(memory.history().empty());
  memory.notePlay({kNow + 1, "http://w.example/new", "新", "http://m.example/?u=", true, 2s}, kVideo);
  EXPECT_TRUE(memory.history().empty());
  EXPECT_EQ(ReadWholeFile(folder.file(PlayMemory::kHistoryFile)), before);
  EXPECT_EQ(PlayMemory::Read(folder.path(), false).lineForSite("w.example"), "http://m.example/?u=");
}

// The recent pages: newest first, a page once, by its title when known, through the line that last
// played it.
TEST(RecentPages, NewestFirstEachPageOnceWithTheLineThatPlayedIt) {
  const std::string a = "http://a.example/?u=";
  const std::string b = "http://b.example/?u=";
  const std::deque<PlayEntry> history = {
      {kNow, "http://v.example/1", "第一集", a, true, 1s},
      {kNow + 1, "http://v.example/2", "", a, true, 1s},
      {kNow + 2, "http://v.example/3", "第三集", b, false, std::nullopt},
      {kNow + 3, "http://v.example/1", "第一集", b, true, 1s},
      {kNow + 4, "http://v.example/1", "", a, false, std::nullopt},
  };
  const std::vector<RecentPage> pages = RecentPages(history, 10);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].page, "http://v.example/1");
  EXPECT_EQ(pages[0].label, "第一集") << "its latest play knew no title, an earlier one did";
  EXPECT_EQ(pages[0].line, b) << "the line of its latest play that played";
  EXPECT_EQ(pages[1].label, "第三集");
  EXPECT_EQ(pages[1].line, b) << "never played: the line it was last tried through";
  EXPECT_EQ(pages[2].label, "http://v.example/2");
  EXPECT_EQ(RecentPages(history, 2).size(), 2u);
  EXPECT_TRUE(RecentPages({}, 10).empty());
}

}  // namespace
}  // namespace zedade
