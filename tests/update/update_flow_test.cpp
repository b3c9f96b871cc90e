// The self-update from the announcement to the started update program, in a child process
// running the whole program against the stand-in site (whose update program leaves a note).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "program_harness.h"
#include "standin_pages.h"
#include "ui/update_download_window.h"
#include "update/task_param.h"

namespace zedade {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ProgramRun;
using testing::runProgramAndExit;

// A home folder of the test's own, the same in the parent and the child.
fs::path freshHome(const char* name) {
  const fs::path home = fs::temp_directory_path() / (std::string("zedade-update-") + name);
  fs::remove_all(home);
  fs::create_directories(home);
  return home;
}

// Prints the update window's labels and bar whenever they change.
void reportUpdateWindow() {
  static std::string last;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<ui::UpdateDownloadWindow*>(widget);
    if (!window) continue;
    const std::string now =
        window->percentLabel()->text().toStdString() + " | " + window->doneLabel()->text().toStdString() + " | " +
        window->totalLabel()->text().toStdString() + " | bar " + std::to_string(window->progressBar()->value());
    if (now != last) std::fprintf(stderr, "update window: %s\n", now.c_str());
    last = now;
  }
}

ProgramRun newerVersionAcceptedWith(const fs::path& home) {
  ProgramRun run;
  run.site.announcedVersion = "1.3";
  run.answers = {QMessageBox::Yes};  // download it; the completion message is answered with OK
  run.adjustAddresses = [home](Addresses&) {
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    auto* watch = new QTimer(QCoreApplication::instance());
    QObject::connect(watch, &QTimer::timeout, reportUpdateWindow);
    watch->start(100);
  };
  return run;
}

TEST(UpdateFlowDeathTest, DownloadsStartsTheUpdateAndEnds) {
  const fs::path home = freshHome("complete");
  char totalKb[32];  // the file's size in KB to two decimals, as the window writes it
  std::snprintf(totalKb, sizeof totalKb, "%.13g",
                std::floor(static_cast<double>(standin::UpdateProgram().size()) * 100 / 1024 + 0.5) / 100);
  const std::string kb = std::string(totalKb) + "KB";
  EXPECT_EXIT(runProgramAndExit(nullptr, newerVersionAcceptedWith(home)), ::testing::ExitedWithCode(0),
              AllOf(HasSubstr("update window: 等待指令 | 等候指令…… | 等候指令……"),
                    HasSubstr("update window: 已完成：100% | 已下载：" + kb + " | 总大小：" + kb + " | bar 100"),
                    testing::ShutdownRanOnceOnUiThread()));
  const fs::path desktop = home / "Desktop";
  const fs::path update = desktop / "Rizavud1.1版.exe";
  ASSERT_TRUE(fs::exists(update));
  EXPECT_EQ(fs::file_size(update), standin::UpdateProgram().size());
  EXPECT_TRUE(fs::exists(desktop / "zedade-update-started.txt")) << "the update program was started";
}

std::vector<std::string> DesktopNames(const fs::path& desktop) {
  std::vector<std::string> names;
  if (!fs::exists(desktop)) return names;
  for (const auto& entry : fs::directory_iterator(desktop)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Closes the update window with Esc one second after it shows.
void PressEscOneSecondAfterTheWindowShows() {
  auto* esc = new QTimer(QCoreApplication::instance());
  QObject::connect(esc, &QTimer::timeout, [esc] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<ui::UpdateDownloadWindow*>(widget);
      if (!window || !window->isVisible()) continue;
      esc->stop();
      QTimer::singleShot(1000, window, [window] {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window)) std::fprintf(stderr, "not active\n");
        QTest::keyClick(window, Qt::Key_Escape);
      });
    }
  });
  esc->start(50);
}

// Esc while the program waits its two seconds before telling the user (the download is done), or
// in the middle of the download (each range's first answer falls silent for three seconds): the
// program ends without starting anything, and leaves nothing on the desktop but a whole update.
TEST(UpdateFlowDeathTest, EscBeforeTheUpdateStartsEndsWithoutStartingIt) {
  struct Case {
    const char* name;
    standin::UpdateServing serving;
    std::vector<std::string> desktop;
  };
  const Case cases[] = {
      {"esc-after-download", standin::UpdateServing::Normal, {"Rizavud1.1版.exe"}},
      {"esc-mid-download", standin::UpdateServing::StallEachRangeOnce, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path home = freshHome(c.name);
    ProgramRun run = newerVersionAcceptedWith(home);
    run.site.update = c.serving;
    const auto watchAndWindow = run.adjustAddresses;
    run.adjustAddresses = [watchAndWindow](Addresses& addresses) {
      watchAndWindow(addresses);
      PressEscOneSecondAfterTheWindowShows();
    };
    EXPECT_EXIT(runProgramAndExit(nullptr, run), ::testing::ExitedWithCode(0),
                AllOf(testing::ShutdownRanOnceOnUiThread(), Not(HasSubstr("下载完成"))));
    EXPECT_EQ(DesktopNames(home / "Desktop"), c.desktop) << "no partial file is left behind";
  }
}

// How the update ends against a misbehaving site, a hostile one, or in a build without a key: each
// row runs the whole program in a child process; the parent looks at the desktop afterwards.
struct UpdateEnding {
  const char* name;
  standin::UpdateServing serving;
  std::vector<std::string> message;  // parts of the last message box's text
  std::string started;               // the file that was started; empty: none
  std::vector<std::string> desktop;  // what the desktop holds afterwards
  bool withKey = true;
  bool existingFile = false;       // a text document of the update's name lies on the desktop
  std::string updateAddress = {};  // another announced address
};

const char* const kDone = "下载完成,请删除旧版本，自动更新在桌面";
const char* const kUpdate = "Rizavud1.1版.exe";
const char* const kNote = "zedade-update-started.txt";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void RunUpdateEnding(const UpdateEnding& row) {
  SCOPED_TRACE(row.name);
  const fs::path home = freshHome(row.name);
  const fs::path desktop = home / "Desktop";
  const std::string notes = "my notes, not a program\n";
  if (row.existingFile) {
    fs::create_directories(desktop);
    std::ofstream(desktop / kUpdate) << notes;
    fs::permissions(desktop / kUpdate, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
  ProgramRun run = newerVersionAcceptedWith(home);
  run.site.update = row.serving;
  run.site.updateAddress = row.updateAddress;
  const auto watchAndWindow = run.adjustAddresses;
  run.adjustAddresses = [watchAndWindow, withKey = row.withKey](Addresses& addresses) {
    watchAndWindow(addresses);
    if (!withKey) addresses.updatePublicKey.clear();
    // A stall shows within a second here, and retries come quickly.
    DownloadTuning tuning;
    tuning.lowSpeedMs = 1000;
    tuning.retryPauseMs = 50;
    SetDefaultDownloadTuning(tuning);
  };
  ::testing::Matcher<const std::string&> message = HasSubstr("message box: " + std::string(row.message.front()));
  for (const std::string& part : row.message) message = AllOf(message, HasSubstr(part));
  EXPECT_EXIT(runProgramAndExit(nullptr, run), ::testing::ExitedWithCode(0),
              AllOf(message, testing::ShutdownRanOnceOnUiThread()));
  EXPECT_EQ(DesktopNames(desktop), row.desktop);
  if (row.started.empty()) {
    EXPECT_FALSE(fs::exists(desktop / kNote)) << "nothing was started";
  } else {
    EXPECT_EQ(ReadAll(desktop / kNote), "stand-in update started as " + (desktop / row.started).string() + "\n");
    EXPECT_TRUE(ReadAll(desktop / row.started) == standin::UpdateProgram()) << "byte for byte";
  }
  if (row.existingFile) {
    EXPECT_EQ(ReadAll(desktop / kUpdate), notes);
    EXPECT_EQ(fs::status(desktop / kUpdate).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the program changes the mode of no file it did not write";
  }
}

TEST(UpdateFlowDeathTest, SurvivesAFlakyNetworkOrSaysWhyNot) {
  using enum standin::UpdateServing;
  const UpdateEnding rows[] = {
      {"whole", Normal, {kDone}, kUpdate, {kUpdate, kNote}},
      {"dropped-once", DropEachRangeOnce, {kDone}, kUpdate, {kUpdate, kNote}},
      {"stalled-once", StallEachRangeOnce, {kDone}, kUpdate, {kUpdate, kNote}},
      {"ranges-stop", RangesIgnoredAfterFirst, {kDone}, kUpdate, {kUpdate, kNote}},
      {"file-changed", ChangedAfterFirst, {kDone}, kUpdate, {kUpdate, kNote}},
      {"dropped-for-good", DropForGood, {"更新下载失败：连接中断（已下载 ", " / 1MB），请稍后重试"}, "", {}},
  };
  for (const UpdateEnding& row : rows) RunUpdateEnding(row);
}

TEST(UpdateFlowDeathTest, StartsTheFileItWroteAndNoOther) {
  using enum standin::UpdateServing;
  const UpdateEnding rows[] = {
      {"existing-file", Normal, {kDone}, "Rizavud1.1版 (1).exe", {"Rizavud1.1版 (1).exe", kUpdate, kNote}, true, true},
      {"other-name", OtherName, {kDone}, standin::kOtherUpdateName, {standin::kOtherUpdateName, kNote}},
  };
  for (const UpdateEnding& row : rows) RunUpdateEnding(row);
}

// The stand-in announces 1.3; the update must be signed by the built-in key for exactly that version.
TEST(UpdateFlowDeathTest, StartsNothingItCannotVerify) {
  using enum standin::UpdateServing;
  const std::vector<std::string> notVerified = {"更新文件没有通过验证", "已删除，没有启动"};
  auto because = [&](const char* reason) {
    std::vector<std::string> parts = notVerified;
    parts.push_back(reason);
    return parts;
  };
  const UpdateEnding rows[] = {
      {"good", Normal, {kDone}, kUpdate, {kUpdate, kNote}},
      {"bad-signature", BadSignature, because("签名与文件不符"), "", {}},
      {"other-key", OtherKeySignature, because("签名不是用本程序的密钥做的"), "", {}},
      {"no-signature", NoSignature, because("没有找到更新文件的签名"), "", {}},
      {"replayed-older", ReplayedOlderSignature, because("签名属于另一个版本（1.0），不是公告的 1.3"), "", {}},
      {"other-version", OtherVersionSignature, because("签名属于另一个版本（1.4），不是公告的 1.3"), "", {}},
      {"legacy", LegacySignature, because("签名使用了不再接受的旧格式"), "", {}},
      {"truncated-signature", TruncatedSignature, because("签名格式不对"), "", {}},
      {"huge-signature", HugeSignature, because("签名文件过大"), "", {}},
      {"signature-of-other-file", SignatureOfOtherFile, because("签名与文件不符"), "", {}},
      {"truncated-file", TruncatedSignedWhole, because("签名与文件不符"), "", {}},
      {"no-key", Normal, {"此版本没有内置更新签名密钥"}, "", {}, false},
      {"refused-address", Normal, {"更新下载失败：公告中的更新地址无法下载"}, "", {}, true, false, "file:///etc/hosts"},
  };
  for (const UpdateEnding& row : rows) RunUpdateEnding(row);
}

// A redirect is told for what it is, at once, not as a dropped connection after the retries.
TEST(UpdateFlowDeathTest, SaysWhereARedirectLed) {
  using enum standin::UpdateServing;
  const UpdateEnding rows[] = {
      {"to-file", Normal, {"更新下载失败：更新地址被重定向到不允许的地址"}, "", {}, true, false, "/redirect/file"},
      {"loop", Normal, {"更新下载失败：更新地址重定向次数过多"}, "", {}, true, false, "/redirect/loop"},
      {"fifty-hops", Normal, {"更新下载失败：更新地址重定向次数过多"}, "", {}, true, false, "/redirect/hops/50"},
  };
  for (const UpdateEnding& row : rows) RunUpdateEnding(row);
}

}  // namespace
}  // namespace zedade
