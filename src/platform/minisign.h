#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Signatures in minisign's format, as `minisign -S` writes them: an untrusted comment, the
// signature ("ED": Ed25519 over the signed bytes' BLAKE2b-512; "Ed": over the bytes themselves),
// a trusted comment, and the global signature over the signature and the trusted comment. What
// the trusted comment must say is the caller's business (the update and the subscribed lines each
// bind it to their own purpose).
namespace zedade::minisign {

std::string Base64(std::string_view bytes);
// Strict base64 (padding optional, surrounding white space ignored); nothing when malformed.
std::optional<std::string> FromBase64(std::string_view text);

inline constexpr size_t kKeyIdBytes = 8;
inline constexpr size_t kKeyBytes = 32;
inline constexpr size_t kSignatureBytes = 64;

struct PublicKey {
  std::array<unsigned char, kKeyIdBytes> keyId{};
  std::array<unsigned char, kKeyBytes> key{};
};

// The base64 line of the ".pub" file that `minisign -G` writes ("Ed", key id, key); nothing when
// it is not one.
std::optional<PublicKey> ParsePublicKey(std::string_view line);

enum class Check {
  Valid,
  Malformed,        // not a ".minisig" file: lines missing, bad base64, wrong lengths
  LegacyAlgorithm,  // "Ed": signed without the prehash (refused: the signed bytes would be held whole)
  OtherKey,         // made by a key with another key id
  FileMismatch,     // not a signature of these bytes by the key
  CommentForged,    // the trusted comment is not the one the key signed
  Unreadable,       // the signed file cannot be read
};

struct Verified {
  Check check = Check::Malformed;
  std::string trustedComment;  // when Valid: the comment the key signed
};

// BLAKE2b-512 of `bytes`: what a prehashed signature signs.
std::string Prehash(std::string_view bytes);

// Checks the ".minisig" text `minisig` for the file open as `fd`, read from its first byte to its
// end in blocks (memory does not grow with the file). Safe to call from any thread.
Verified VerifyFile(const PublicKey& key, std::string_view minisig, int fd);
// The same for bytes held in memory.
Verified VerifyBytes(const PublicKey& key, std::string_view minisig, std::string_view bytes);

}  // namespace zedade::minisign
