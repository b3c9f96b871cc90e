// EnsureSkinEngine on real folders: a fresh folder gets the carried image, hidden; anything already
// under the engine's name is left as it is.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <ostream>

#include "platform/files.h"
#include "skin/skin_data.h"
#include "skin/skin_engine_file.h"
#include "skin_test_support.h"

namespace zedade {
namespace {

using testing::bytesOf;
using testing::EngineFolder;
using testing::InstalledEngineFolder;
using testing::readAll;
using testing::writeAll;

// SkinEngineFolder starts out as ExecutableFolder, which matches Qt's application directory. An
// EngineFolder overrides it while it lives, and the last check shows that its destructor brings
// the executable's folder back.
TEST(SkinEngineFile, PathIsTheFolderAndTheLibraryName) {
  EXPECT_EQ(SkinEngineFolder(), ExecutableFolder());
  EXPECT_EQ(QString::fromStdString(SkinEngineFolder()), QCoreApplication::applicationDirPath());
  {
    EngineFolder folder;
    // The engine path is the current engine folder joined with the library name, so while the
    // temporary folder is set, the path points inside it.
    EXPECT_EQ(QString::fromStdString(SkinEnginePath()), folder.path() + "/SkinH_EL.dll");
  }
  EXPECT_EQ(SkinEngineFolder(), ExecutableFolder());
}

TEST(SkinEngineFile, InstalledEngineIsInTheInstallationsPrivateFolder) {
  // bin/zedade finds lib/zedade/SkinH_EL.dll, as installed.
  EXPECT_EQ(std::filesystem::path(InstalledSkinEnginePath()).lexically_normal(),
            (std::filesystem::path(ExecutableFolder()).parent_path() / "lib/zedade/SkinH_EL.dll").lexically_normal());
}

// With an engine file already at the installed path, EnsureSkinEngine writes nothing, not even the
// .hidden list. The Hidden and System filters make dot files and special entries count, so a stray
// one would fail the test.
TEST(SkinEngineFile, InstalledEngineMeansNothingIsWritten) {
  EngineFolder folder;
  InstalledEngineFolder installed;
  ASSERT_TRUE(writeAll(installed.enginePath(), bytesOf(SkinEngineImage())));
  EnsureSkinEngine();
  EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System));
}

// A fresh folder gets the carried bytes and a .hidden list that holds the engine's name with one
// trailing newline.
TEST(SkinEngineFile, FreshFolderGetsTheImageHidden) {
  EngineFolder folder;
  EnsureSkinEngine();

  EXPECT_EQ(readAll(folder.enginePath()), bytesOf(SkinEngineImage()));
  EXPECT_EQ(readAll(folder.hiddenList()), QByteArray("SkinH_EL.dll\n"));
  // Nothing else: no temporary file left behind.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({".hidden", "SkinH_EL.dll"}));
}

TEST(SkinEngineFile, HiddenListKeepsItsNamesAndListsTheEngineOnce) {
  EngineFolder folder;
  // The existing list ends without a newline, so the expected text shows a newline added before
  // the engine's name. "SkinH_EL.dll.bak" is kept and does not stop the engine's own name from
  // being appended.
  ASSERT_TRUE(writeAll(folder.hiddenList(), "notes.txt\nSkinH_EL.dll.bak"));
  EnsureSkinEngine();
  EXPECT_EQ(readAll(folder.hiddenList()), QByteArray("notes.txt\nSkinH_EL.dll.bak\nSkinH_EL.dll\n"));

  // The file went away but the name is still listed: written again, listed once.
  ASSERT_TRUE(QFile::remove(folder.enginePath()));
  // The second run writes the file again, but the name already stands as a whole line, so it is
  // not appended a second time.
  EnsureSkinEngine();
  EXPECT_EQ(readAll(folder.enginePath()), bytesOf(SkinEngineImage()));
  EXPECT_EQ(readAll(folder.hiddenList()), QByteArray("notes.txt\nSkinH_EL.dll.bak\nSkinH_EL.dll\n"));
}

// One row of the parameterised test: a case name, a function that puts something at the engine
// path, and a function that checks it is still as made.
struct Occupant {
  const char* what;
  std::function<void(const QString& path)> create;
  std::function<void(const QString& path)> expectUnchanged;
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const Occupant& row, std::ostream* out) { *out << row.what; }

class SkinEngineFileOccupied : public ::testing::TestWithParam<Occupant> {};

TEST_P(SkinEngineFileOccupied, LeavesWhatIsThereAndWritesNothing) {
  EngineFolder folder;
  GetParam().create(folder.enginePath());
  EnsureSkinEngine();
  GetParam().expectUnchanged(folder.enginePath());
  EXPECT_FALSE(QFileInfo::exists(folder.hiddenList()));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
            QStringList({"SkinH_EL.dll"}));
}

// Content that the DifferentFile case expects to read back unchanged, byte for byte, after
// EnsureSkinEngine.
const QByteArray kOldEngine = "an older engine, a different size";

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinEngineFileOccupied,
    ::testing::Values(Occupant{"DifferentFile", [](const QString& path) { ASSERT_TRUE(writeAll(path, kOldEngine)); },
                               [](const QString& path) { EXPECT_EQ(readAll(path), kOldEngine); }},
                      Occupant{"EmptyFile", [](const QString& path) { ASSERT_TRUE(writeAll(path, {})); },
                               [](const QString& path) {
                                 // An empty file still counts as occupied: it stays a zero-byte
                                 // file and is not filled with the image.
                                 EXPECT_TRUE(QFileInfo(path).isFile());
                                 EXPECT_EQ(QFileInfo(path).size(), 0);
                               }},
                      Occupant{"Folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); },
                               [](const QString& path) {
                                 // A folder under the engine's name is neither replaced nor
                                 // written into.
                                 EXPECT_TRUE(QFileInfo(path).isDir());
                                 EXPECT_TRUE(
                                     QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
                               }},
                      Occupant{"DanglingLink",
                               [](const QString& path) { ASSERT_TRUE(QFile::link(path + ".gone", path)); },
                               [](const QString& path) {
                                 // QFileInfo::exists follows links, so the missing target shows
                                 // that nothing was written through the link.
                                 EXPECT_TRUE(QFileInfo(path).isSymLink());
                                 EXPECT_FALSE(QFileInfo::exists(path + ".gone"));
                               }}),
    [](const ::testing::TestParamInfo<Occupant>& info) { return std::string(info.param.what); });

// With the folder set to a subfolder that does not exist, the call returns without creating it and
// without writing into the parent.
TEST(SkinEngineFile, UnwritableFolderIsNotReported) {
  EngineFolder folder;
  const QString missing = folder.path() + "/missing";
  SetSkinEngineFolder(missing.toStdString());
  EnsureSkinEngine();
  EXPECT_FALSE(QFileInfo::exists(missing));
  EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

}  // namespace
}  // namespace zedade
