#include "update/task_param.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "loopback_server.h"
#include "platform/text.h"

namespace zedade {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(TaskParamTest, TrimsOnlyAsciiAndIdeographicSpacesFromTheEnds) {
  const Text ideographic = "\xA1\xA1";
  const Text ah = "\xB0\xA1";  // one character whose second byte is A1
  struct Case {
    const char* name;
    Text address;
    Text expected;
  };
  const Case cases[] = {
      {"AsciiSpaces", "  http://h/a b.exe  ", "http://h/a b.exe"},
      {"IdeographicSpaces", ideographic + "http://h/x" + ideographic + " " + ideographic, "http://h/x"},
      {"LineBreakStays", " http://h/x\r\n ", "http://h/x\r\n"},
      {"TabStays", "\thttp://h/x ", "\thttp://h/x"},
      {"CharacterEndingInA1", "x" + ah + ideographic, "x" + ah},
      {"LoneA1AfterCharacter", "x" + ah + "\xA1", "x" + ah + "\xA1"},
      {"OnlySpaces", " " + ideographic + " ", ""},
      {"Empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimAddressSpaces(c.address), c.expected) << c.name;
}

// What the update task must do, end to end: the trimmed GBK address fetched over three
// connections into the desktop folder, under the file's Chinese name; the task's events with the
// task; the done length; and what the record held before (here a Referer) still in force.
TEST(TaskParamTest, UpdateTaskDownloadsOverThreeConnectionsIntoTheDesktopFolder) {
  const std::string body(3 * 1024 * 1024 + 5, 'u');
  std::mutex mutex;
  std::set<std::string> ranges;
  std::set<std::string> referers;
  testing::LoopbackServer server;
  server.server().Get("/Rizavud1.1版.exe", [&](const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(mutex);
      ranges.insert(request.get_header_value("Range"));
      referers.insert(request.get_header_value("Referer"));
    }
    response.set_content(body, "application/octet-stream");
  });
  server.start();
  std::string pattern = (fs::temp_directory_path() / "zedade-desktop-XXXXXX").string();
  const fs::path desktop = ::mkdtemp(pattern.data());

  std::condition_variable changed;
  std::vector<std::pair<int, int64_t>> events;
  std::vector<Download*> tasks;
  Download download;
  EXPECT_EQ(GetDoneLength(download), 0);
  TaskParam param;
  param.Referer = Text("http://announcement.test/page");
  SetUpdateTask(param, Gbk("\u3000 " + server.url("/Rizavud1.1版.exe") + " "), Gbk(desktop.string()),
                [&](int type, int, int64_t value, int64_t, Download* task) {
                  std::lock_guard lock(mutex);
                  events.emplace_back(type, value);
                  tasks.push_back(task);
                  changed.notify_all();
                  return 0;
                });
  ASSERT_TRUE(AddTask(download, param));
  EXPECT_FALSE(AddTask(download, param)) << "one task at a time";
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 20s,
                                 [&] { return !events.empty() && events.back().first == download_event::kTaskEnded; }));
    const auto size = static_cast<int64_t>(body.size());
    EXPECT_EQ(std::count(events.begin(), events.end(), std::pair(download_event::kSizeKnown, size)), 1);
    EXPECT_EQ(events.back(), std::pair(download_event::kTaskEnded, size));
    EXPECT_EQ(std::count(tasks.begin(), tasks.end(), &download), static_cast<long>(tasks.size()));
    EXPECT_EQ(ranges.size(), 3u) << "the probe and two more parts";
    EXPECT_EQ(referers, std::set<std::string>{"http://announcement.test/page"});
  }
  EXPECT_EQ(GetDoneLength(download), static_cast<int64_t>(body.size()));
  std::ifstream file(desktop / "Rizavud1.1版.exe", std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(file), {}) == body);
  fs::remove_all(desktop);
}

TEST(TaskParamTest, AddTaskRefusesAddressesItCannotFetch) {
  struct Case {
    const char* name;
    Text url;
  };
  const Case cases[] = {{"Empty", ""}, {"OnlySpaces", "   "}, {"Gopher", "gopher://127.0.0.1/u.exe"}};
  for (const Case& c : cases) {
    Download download;
    TaskParam param;
    SetUpdateTask(param, c.url, "/tmp", nullptr);
    EXPECT_FALSE(AddTask(download, param)) << c.name;
    EXPECT_EQ(GetDoneLength(download), 0);
  }
}

}  // namespace
}  // namespace zedade
