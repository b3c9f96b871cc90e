#include "update/update_signature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace zedade::update_signature {
namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

Pkey PrivateKey(std::string_view privateKeyBase64) {
  const auto seed = FromBase64(privateKeyBase64);
  if (!seed || seed->size() != kKeyBytes) return nullptr;
  return Pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Bytes(*seed), seed->size()));
}

// The file's bytes, mapped: Ed25519 signs the whole message in one pass, not a stream.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      m_size = static_cast<size_t>(info.st_size);
      if (m_size == 0) {
        m_ok = true;
      } else {
        // Populated at once: a page fault per 4 KiB would cost a third of the hashing's time.
        void* data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (data != MAP_FAILED) {
          m_data = data;
          m_ok = true;
          ::madvise(data, m_size, MADV_SEQUENTIAL);
        }
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (m_data) ::munmap(m_data, m_size);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  bool ok() const { return m_ok; }
  std::string_view bytes() const {
    return m_data ? std::string_view(static_cast<const char*>(m_data), m_size) : std::string_view();
  }

 private:
  void* m_data = nullptr;
  size_t m_size = 0;
  bool m_ok = false;
};

}  // namespace

std::string Base64(std::string_view bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  size_t padding = 0;
  while (!text.empty() && text.back() == '=' && padding < 2) {
    text.remove_suffix(1);
    ++padding;
  }
  if (text.size() % 4 == 1 || (padding > 0 && (text.size() + padding) % 4 != 0)) return std::nullopt;
  std::string out;
  uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    const int value = Sextet(c);
    if (value < 0) return std::nullopt;
    group = (group << 6) | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  if ((group & ((1u << bits) - 1)) != 0) return std::nullopt;  // stray bits: not canonical
  return out;
}

Check VerifyFile(std::string_view publicKeyBase64, std::string_view signatureBase64, const std::string& path) {
  if (publicKeyBase64.find_first_not_of(" \t\r\n") == std::string_view::npos) return Check::NoKey;
  const auto key = FromBase64(publicKeyBase64);
  if (!key || key->size() != kKeyBytes) return Check::BadKey;
  const Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(*key), key->size()));
  if (!pkey) return Check::BadKey;
  const auto signature = FromBase64(signatureBase64);
  if (!signature || signature->size() != kSignatureBytes) return Check::MalformedSignature;
  const MappedFile file(path);
  if (!file.ok()) return Check::Unreadable;
  const Context context(EVP_MD_CTX_new());
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return Check::BadKey;
  const std::string_view bytes = file.bytes();
  const int verdict = EVP_DigestVerify(context.get(), Bytes(*signature), signature->size(), Bytes(bytes), bytes.size());
  return verdict == 1 ? Check::Valid : Check::Mismatch;
}

std::optional<KeyPair> GenerateKeyPair() {
  EVP_PKEY* raw = nullptr;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                      EVP_PKEY_CTX_free);
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &raw) != 1) return {};
  const Pkey key(raw);
  std::string seed(kKeyBytes, '\0');
  size_t length = seed.size();
  if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(seed.data()), &length) != 1) return {};
  KeyPair pair{Base64(seed), {}};
  const auto publicKey = PublicKeyOf(pair.privateKeyBase64);
  if (!publicKey) return {};
  pair.publicKeyBase64 = *publicKey;
  return pair;
}

std::optional<std::string> PublicKeyOf(std::string_view privateKeyBase64) {
  const Pkey key = PrivateKey(privateKeyBase64);
  if (!key) return {};
  std::string bytes(kKeyBytes, '\0');
  size_t length = bytes.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(bytes.data()), &length) != 1) return {};
  return Base64(bytes);
}

std::optional<std::string> Sign(std::string_view privateKeyBase64, std::string_view bytes) {
  const Pkey key = PrivateKey(privateKeyBase64);
  if (!key) return {};
  const Context context(EVP_MD_CTX_new());
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return {};
  std::string signature(kSignatureBytes, '\0');
  size_t length = signature.size();
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, Bytes(bytes),
                     bytes.size()) != 1)
    return {};
  signature.resize(length);
  return Base64(signature);
}

std::optional<std::string> SignFile(std::string_view privateKeyBase64, const std::string& path) {
  const MappedFile file(path);
  if (!file.ok()) return {};
  return Sign(privateKeyBase64, file.bytes());
}

}  // namespace zedade::update_signature
