#include "platform/minisign.h"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace zedade::minisign {
namespace {

constexpr std::string_view kAlgorithmPrehashed = "ED";
constexpr std::string_view kAlgorithmLegacy = "Ed";
constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Big enough that the system calls cost nothing beside the hashing, small enough to stay in cache.
constexpr size_t kHashBlock = 256 * 1024;

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The four lines of a ".minisig" file: untrusted comment, signature, trusted comment, global
// signature. Line ends may be "\r\n".
struct SignatureLines {
  std::string signature;  // algorithm (2), key id (8), signature (64)
  std::string trustedComment;
  std::string globalSignature;
};

std::optional<SignatureLines> SplitLines(std::string_view text) {
  std::string_view lines[4];
  for (std::string_view& line : lines) {
    if (text.empty()) return std::nullopt;
    const size_t end = text.find('\n');
    line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  if (text.find_first_not_of("\r\n") != std::string_view::npos) return std::nullopt;
  if (!lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) return std::nullopt;
  const auto signature = FromBase64(lines[1]);
  const auto global = FromBase64(lines[3]);
  if (!signature || signature->size() != 2 + kKeyIdBytes + kSignatureBytes) return std::nullopt;
  if (!global || global->size() != kSignatureBytes) return std::nullopt;
  return SignatureLines{*signature, std::string(lines[2].substr(kTrustedPrefix.size())), *global};
}

// libsodium picks its fastest code for this processor once; safe to call from any thread.
bool SodiumReady() { return sodium_init() >= 0; }

bool VerifyEd25519(const PublicKey& key, std::string_view signature, std::string_view message) {
  return signature.size() == crypto_sign_BYTES &&
         crypto_sign_verify_detached(Bytes(signature), Bytes(message), message.size(), key.key.data()) == 0;
}

// BLAKE2b-512 of everything `fd` holds from its first byte, read in blocks; nothing when a read
// fails. (libsodium's BLAKE2b uses the processor's vector units: a fifth faster than OpenSSL's.)
std::optional<std::string> HashOf(int fd) {
  crypto_generichash_state state;
  if (crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX) != 0) return std::nullopt;
  std::vector<unsigned char> block(kHashBlock);
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, block.data(), block.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    crypto_generichash_update(&state, block.data(), static_cast<size_t>(got));
    offset += got;
  }
  std::string digest(crypto_generichash_BYTES_MAX, '\0');
  if (crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(digest.data()), digest.size()) != 0)
    return std::nullopt;
  return digest;
}

// The checks once the signature lines are split. `hashOf` gives the signed bytes' BLAKE2b-512, or
// nothing when they cannot be read; it is called only for a prehashed signature of this key.
template <typename HashOf>
Verified VerifyHashed(const PublicKey& key, const SignatureLines& lines, HashOf hashOf) {
  const std::string_view signature(lines.signature);
  const std::string_view algorithm = signature.substr(0, 2);
  if (algorithm == kAlgorithmLegacy) return {Check::LegacyAlgorithm, {}};
  if (algorithm != kAlgorithmPrehashed) return {Check::Malformed, {}};
  if (!std::equal(key.keyId.begin(), key.keyId.end(), Bytes(signature) + 2)) return {Check::OtherKey, {}};
  const std::string_view bytesSignature = signature.substr(2 + kKeyIdBytes);
  const std::optional<std::string> hash = hashOf();
  if (!hash) return {Check::Unreadable, {}};
  if (!VerifyEd25519(key, bytesSignature, *hash)) return {Check::FileMismatch, {}};
  if (!VerifyEd25519(key, lines.globalSignature, std::string(bytesSignature) + lines.trustedComment))
    return {Check::CommentForged, {}};
  return {Check::Valid, lines.trustedComment};
}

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

std::optional<PublicKey> ParsePublicKey(std::string_view line) {
  const auto bytes = FromBase64(line);
  if (!bytes || bytes->size() != 2 + kKeyIdBytes + kKeyBytes || !bytes->starts_with(kAlgorithmLegacy))
    return std::nullopt;
  PublicKey key;
  std::copy_n(Bytes(*bytes) + 2, kKeyIdBytes, key.keyId.begin());
  std::copy_n(Bytes(*bytes) + 2 + kKeyIdBytes, kKeyBytes, key.key.begin());
  // A point that is no Ed25519 key would fail every verification; it is refused here instead.
  if (!SodiumReady() || crypto_core_ed25519_is_valid_point(key.key.data()) != 1) return std::nullopt;
  return key;
}

std::string Prehash(std::string_view bytes) {
  std::string digest(crypto_generichash_BYTES_MAX, '\0');
  if (!SodiumReady()) return {};
  crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(), Bytes(bytes), bytes.size(),
                     nullptr, 0);
  return digest;
}

Verified VerifyFile(const PublicKey& key, std::string_view minisig, int fd) {
  const std::optional<SignatureLines> lines = SplitLines(minisig);
  if (!lines || !SodiumReady()) return {Check::Malformed, {}};
  return VerifyHashed(key, *lines, [fd] { return HashOf(fd); });
}

Verified VerifyBytes(const PublicKey& key, std::string_view minisig, std::string_view bytes) {
  const std::optional<SignatureLines> lines = SplitLines(minisig);
  if (!lines || !SodiumReady()) return {Check::Malformed, {}};
  return VerifyHashed(key, *lines, [bytes] { return std::optional<std::string>(Prehash(bytes)); });
}

}  // namespace zedade::minisign
