#include "update/update_signature.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "test_update_key.h"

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

TEST(UpdateSignatureTest, TheTestKeysHalvesBelongTogether) {
  EXPECT_EQ(PublicKeyOf(standin::kTestUpdatePrivateKey), std::string(standin::kTestUpdatePublicKey));
  const auto pair = GenerateKeyPair();
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(PublicKeyOf(pair->privateKeyBase64), pair->publicKeyBase64);
  EXPECT_NE(pair->publicKeyBase64, standin::kTestUpdatePublicKey);
  EXPECT_FALSE(PublicKeyOf("bm90IGEga2V5").has_value());
}

class VerifyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zedade-signature-XXXXXX").string();
    m_dir = ::mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string file(const std::string& name, const std::string& bytes) const {
    const fs::path path = m_dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  fs::path m_dir;
};

TEST_F(VerifyFileTest, AcceptsOnlyTheWholeFileSignedByTheKey) {
  const std::string bytes(100000, 'u');
  const std::string whole = file("whole.exe", bytes);
  const std::string truncated = file("truncated.exe", bytes.substr(0, 40000));
  const std::string changed = file("changed.exe", bytes.substr(0, 99999) + "v");
  const std::string empty = file("empty.exe", "");
  fs::create_symlink(whole, m_dir / "link.exe");
  const std::string signature = *Sign(standin::kTestUpdatePrivateKey, bytes);
  const std::string emptySignature = *Sign(standin::kTestUpdatePrivateKey, "");
  const std::string other = *Sign(GenerateKeyPair()->privateKeyBase64, bytes);
  const std::string key = standin::kTestUpdatePublicKey;
  struct Case {
    const char* name;
    std::string key;
    std::string signature;
    std::string path;
    Check expected;
  };
  const Case cases[] = {
      {"Valid", key, signature, whole, Check::Valid},
      {"ValidWithNewline", key, signature + "\n", whole, Check::Valid},
      {"EmptyFile", key, emptySignature, empty, Check::Valid},
      {"Truncated", key, signature, truncated, Check::Mismatch},
      {"LastByteChanged", key, signature, changed, Check::Mismatch},
      {"OtherKeysSignature", key, other, whole, Check::Mismatch},
      {"SignatureOfAnotherFile", key, emptySignature, whole, Check::Mismatch},
      {"ShortSignature", key, Base64(std::string(63, 'x')), whole, Check::MalformedSignature},
      {"NotBase64", key, "not a signature", whole, Check::MalformedSignature},
      {"NoKey", "", signature, whole, Check::NoKey},
      {"KeyOfWrongLength", Base64(std::string(31, 'k')), signature, whole, Check::BadKey},
      {"Missing", key, signature, (m_dir / "missing.exe").string(), Check::Unreadable},
      {"LinkNotFollowed", key, signature, (m_dir / "link.exe").string(), Check::Unreadable},
  };
  for (const Case& c : cases) EXPECT_EQ(VerifyFile(c.key, c.signature, c.path), c.expected) << c.name;
}

}  // namespace
}  // namespace zedade::update_signature
