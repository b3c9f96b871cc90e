#include "update/update_signature.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "run_command.h"
#include "test_update_key.h"
#include "update_signer.h"

namespace zedade::update_signature {
namespace {

namespace fs = std::filesystem;

TEST(UpdateSignatureTest, Base64RoundTripsAndRefusesMalformedText) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"Empty", "", ""},
      {"OneByte", "f", "Zg=="},
      {"TwoBytes", "fo", "Zm8="},
      {"ThreeBytes", "foo", "Zm9v"},
      {"HighBytes", std::string("\xFF\xFE\x00\x01", 4), "//4AAQ=="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64(c.bytes), c.text) << c.name;
    EXPECT_EQ(FromBase64(c.text), c.bytes) << c.name;
  }
  struct Text {
    const char* name;
    const char* text;
    std::optional<std::string> bytes;
  };
  const Text texts[] = {
      {"PaddingOptional", "Zg", "f"},
      {"SurroundingWhiteSpace", " Zm9v\n", "foo"},
      {"InnerSpace", "Zm 9v", std::nullopt},
      {"ForeignCharacter", "Zm9v!", std::nullopt},
      {"UrlAlphabet", "-_-_", std::nullopt},
      {"LoneSextet", "Zm9vZ", std::nullopt},
      {"TooMuchPadding", "Zg===", std::nullopt},
      {"StrayBits", "Zh==", std::nullopt},
  };
  for (const Text& t : texts) EXPECT_EQ(FromBase64(t.text), t.bytes) << t.name;
}

TEST(UpdateSignatureTest, TakesOnlyAMinisignPublicKeyLine) {
  const std::string key = standin::kTestUpdatePublicKey;
  const std::string bytes = *FromBase64(key);
  struct Case {
    const char* name;
    std::string line;
    bool taken;
  };
  const Case cases[] = {
      {"TheTestKey", key, true},
      {"WithLineEnd", key + "\n", true},
      {"Empty", "", false},
      {"Truncated", key.substr(0, key.size() - 4), false},
      {"AnotherAlgorithm", Base64("ED" + bytes.substr(2)), false},
      {"RawKeyOnly", Base64(bytes.substr(10)), false},
      {"WholePubFile", "untrusted comment: minisign public key\n" + key, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePublicKey(c.line).has_value(), c.taken) << c.name;
  const auto parsed = ParsePublicKey(key);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(std::string(parsed->keyId.begin(), parsed->keyId.end()), bytes.substr(2, 8));
}

class VerifyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zedade-signature-XXXXXX").string();
    m_dir = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    for (int fd : m_fds) ::close(fd);
    fs::remove_all(m_dir);
  }
  // A file holding `bytes`, open for reading and writing as the downloader holds it, its offset
  // at its end.
  int file(const std::string& name, const std::string& bytes) {
    const int fd = ::open((m_dir / name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    m_fds.push_back(fd);
    return fd;
  }
  fs::path m_dir;
  std::vector<int> m_fds;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST_F(VerifyFileTest, AcceptsOnlyTheFileSignedByTheKeyForTheAnnouncedVersion) {
  const std::string bytes(300000, 'u');
  const int whole = file("whole.exe", bytes);
  const int truncated = file("truncated.exe", bytes.substr(0, 40000));
  const int changed = file("changed.exe", bytes.substr(0, 299999) + "v");
  const int empty = file("empty.exe", "");
  const int writeOnly = ::open((m_dir / "whole.exe").c_str(), O_WRONLY | O_CLOEXEC);
  m_fds.push_back(writeOnly);
  const standin::SecretKey key = *standin::ParseSecretKey(standin::kTestUpdateSecretKey);
  const standin::SecretKey other = *standin::ParseSecretKey(standin::kOtherSecretKey);
  const standin::SecretKey otherWithOurId{key.keyId, other.seed};
  const std::string good = standin::SignMinisig(key, bytes, "zedade-update 1.3");
  const PublicKey publicKey = *ParsePublicKey(standin::kTestUpdatePublicKey);
  using standin::SignMinisig;
  struct Case {
    const char* name;
    std::string minisig;
    int fd;
    Check expected;
    std::string signedVersion = {};
  };
  const Case cases[] = {
      {"Valid", good, whole, Check::Valid},
      {"CrLfLineEnds",
       Replaced(Replaced(Replaced(Replaced(good, "\n", "\r\n"), "\n", "\r\n"), "\n", "\r\n"), "\n", "\r\n"), whole,
       Check::Valid},
      {"EmptyFile", SignMinisig(key, "", "zedade-update 1.3"), empty, Check::Valid},
      {"OlderVersionReplayed", SignMinisig(key, bytes, "zedade-update 1.0"), whole, Check::OtherVersion, "1.0"},
      {"NewerVersion", SignMinisig(key, bytes, "zedade-update 1.4"), whole, Check::OtherVersion, "1.4"},
      {"VersionWithSuffix", SignMinisig(key, bytes, "zedade-update 1.3 "), whole, Check::OtherVersion, "1.3 "},
      {"NotAnUpdateComment", SignMinisig(key, bytes, "timestamp:1700000000\tfile:whole.exe"), whole,
       Check::NotAnUpdate},
      {"CommentChanged", Replaced(SignMinisig(key, bytes, "zedade-update 1.0"), "1.0", "1.3"), whole,
       Check::CommentForged},
      {"Legacy", SignMinisig(key, bytes, "zedade-update 1.3", standin::SignatureAlgorithm::Legacy), whole,
       Check::LegacyAlgorithm},
      {"OtherKey", SignMinisig(other, bytes, "zedade-update 1.3"), whole, Check::OtherKey},
      {"OtherKeyUnderOurId", SignMinisig(otherWithOurId, bytes, "zedade-update 1.3"), whole, Check::FileMismatch},
      {"Truncated", good, truncated, Check::FileMismatch},
      {"LastByteChanged", good, changed, Check::FileMismatch},
      {"SignatureOfAnotherFile", SignMinisig(key, "", "zedade-update 1.3"), whole, Check::FileMismatch},
      {"TextCutShort", good.substr(0, good.size() / 2), whole, Check::Malformed},
      {"NoGlobalSignature", good.substr(0, good.rfind('\n', good.size() - 2) + 1), whole, Check::Malformed},
      {"LinesAfterTheEnd", good + "more\n", whole, Check::Malformed},
      {"NotASignature", std::string(4096, 'A'), whole, Check::Malformed},
      {"UnreadableDescriptor", good, writeOnly, Check::Unreadable},
  };
  for (const Case& c : cases) {
    const Verdict verdict = VerifyFile(publicKey, c.minisig, c.fd, "1.3");
    EXPECT_EQ(verdict.check, c.expected) << c.name;
    EXPECT_EQ(verdict.signedVersion, c.signedVersion) << c.name;
  }
}

using testing::RunCommand;

// The release steps use Debian's `minisign` (scripts/install-deps.sh installs it): what it signs the
// program accepts, and what the stand-in site signs it accepts.
TEST_F(VerifyFileTest, AgreesWithTheMinisignCommandBothWays) {
  ASSERT_EQ(RunCommand("command -v minisign").first, 0) << "minisign is missing: run scripts/install-deps.sh";
  const std::string bytes = std::string(1 << 20, 'z') + "end";
  const int fd = file("update.exe", bytes);
  const fs::path keys = standin::kTestKeyFolder;
  const std::string update = (m_dir / "update.exe").string();
  const auto [signedStatus, signOutput] = RunCommand("minisign -S -s '" + (keys / "update-test.key").string() +
                                                     "' -m '" + update + "' -t 'zedade-update 1.3' </dev/null");
  ASSERT_EQ(signedStatus, 0) << signOutput;
  std::ifstream in(update + ".minisig", std::ios::binary);
  const std::string byMinisign{std::istreambuf_iterator<char>(in), {}};
  const PublicKey key = *ParsePublicKey(standin::kTestUpdatePublicKey);
  EXPECT_EQ(VerifyFile(key, byMinisign, fd, "1.3").check, Check::Valid);
  EXPECT_EQ(VerifyFile(key, byMinisign, fd, "1.2").check, Check::OtherVersion);

  const std::string ours =
      standin::SignMinisig(*standin::ParseSecretKey(standin::kTestUpdateSecretKey), bytes, "zedade-update 1.3");
  std::ofstream(update + ".minisig", std::ios::binary | std::ios::trunc) << ours;
  const std::string verify = "minisign -V -p '" + (keys / "update-test.pub").string() + "' -m '" + update + "'";
  const auto [verifiedStatus, verifyOutput] = RunCommand(verify);
  EXPECT_EQ(verifiedStatus, 0) << verifyOutput;
  EXPECT_NE(verifyOutput.find("Trusted comment: zedade-update 1.3"), std::string::npos) << verifyOutput;
  std::ofstream(update, std::ios::binary | std::ios::app) << "x";
  EXPECT_NE(RunCommand(verify).first, 0) << "minisign refuses a changed file too";
}

}  // namespace
}  // namespace zedade::update_signature
