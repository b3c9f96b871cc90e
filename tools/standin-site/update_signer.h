#pragma once

#include <optional>
#include <string>
#include <string_view>

// Signs update files as `minisign -S` does, for the stand-in site and the tests, from a secret key
// file that `minisign -G -W` wrote (without a password).
namespace standin {

struct SecretKey {
  std::string keyId;  // 8 bytes
  std::string seed;   // 32 bytes
};

// The key of a secret key file's text; nothing when it is not an unencrypted minisign key.
std::optional<SecretKey> ParseSecretKey(std::string_view keyFile);

enum class SignatureAlgorithm { Prehashed, Legacy };

// The text of a ".minisig" file for `bytes`, carrying `trustedComment`.
std::string SignMinisig(const SecretKey& key, std::string_view bytes, std::string_view trustedComment,
                        SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed);

}  // namespace standin
