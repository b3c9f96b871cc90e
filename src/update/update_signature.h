#pragma once

#include <optional>
#include <string>
#include <string_view>

// Ed25519 signatures of update files: the program verifies the downloaded file with the public key
// it was built with; the key tool and the stand-in site make keys and signatures. Keys and
// signatures travel as base64 of their raw bytes (32-byte keys, 64-byte signatures).
namespace zedade::update_signature {

std::string Base64(std::string_view bytes);
// Strict base64 (padding optional, surrounding white space ignored); nothing when malformed.
std::optional<std::string> FromBase64(std::string_view text);

enum class Check {
  Valid,
  NoKey,               // the build names no key
  BadKey,              // the built-in key is not a base64 Ed25519 public key
  MalformedSignature,  // not base64 of 64 bytes
  Unreadable,          // the file cannot be read
  Mismatch,            // the signature is not of this file by this key
};

// Verifies `signatureBase64` over the whole file at `path` with `publicKeyBase64`.
Check VerifyFile(std::string_view publicKeyBase64, std::string_view signatureBase64, const std::string& path);

struct KeyPair {
  std::string privateKeyBase64;  // the 32-byte seed
  std::string publicKeyBase64;
};
std::optional<KeyPair> GenerateKeyPair();
// The public half of a private key; nothing when it is not one.
std::optional<std::string> PublicKeyOf(std::string_view privateKeyBase64);
// Base64 of the signature of `bytes`; nothing when the key is not a private key.
std::optional<std::string> Sign(std::string_view privateKeyBase64, std::string_view bytes);
// The same over the whole file at `path`; nothing also when the file cannot be read.
std::optional<std::string> SignFile(std::string_view privateKeyBase64, const std::string& path);

}  // namespace zedade::update_signature
