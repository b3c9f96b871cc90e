#include "update_signer.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/minisign.h"

namespace standin {
namespace {

using zedade::minisign::Base64;
using zedade::minisign::FromBase64;

// A key file holds "Ed", the key derivation's algorithm ("\0\0": none), "B2", its salt (32), its
// limits (8 + 8), then the key id (8), the secret key (seed 32, public key 32) and a checksum (32).
constexpr size_t kKeyNumberAt = 2 + 2 + 2 + 32 + 8 + 8;

std::string Sign(const SecretKey& key, std::string_view message) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.seed.data()),
                                   key.seed.size()),
      EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::string signature(64, '\0');
  size_t length = signature.size();
  if (!pkey || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
    return {};
  return signature;
}

std::string Blake2b512(std::string_view bytes) {
  std::string digest(64, '\0');
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_blake2b512(),
             nullptr);
  return digest;
}

}  // namespace

std::optional<SecretKey> ParseSecretKey(std::string_view keyFile) {
  const size_t lineEnd = keyFile.find('\n');
  if (lineEnd == std::string_view::npos) return std::nullopt;
  const auto bytes = FromBase64(keyFile.substr(lineEnd + 1));
  if (!bytes || bytes->size() != kKeyNumberAt + 8 + 64 + 32) return std::nullopt;
  if (bytes->compare(0, 6, std::string("Ed\0\0B2", 6)) != 0) return std::nullopt;  // unencrypted only
  return SecretKey{bytes->substr(kKeyNumberAt, 8), bytes->substr(kKeyNumberAt + 8, 32)};
}

std::string SignMinisig(const SecretKey& key, std::string_view bytes, std::string_view trustedComment,
                        SignatureAlgorithm algorithm) {
  const bool prehashed = algorithm == SignatureAlgorithm::Prehashed;
  const std::string signature = Sign(key, prehashed ? Blake2b512(bytes) : std::string(bytes));
  const std::string global = Sign(key, signature + std::string(trustedComment));
  return "untrusted comment: signature from the stand-in site\n" +
         Base64((prehashed ? "ED" : "Ed") + key.keyId + signature) +
         "\ntrusted comment: " + std::string(trustedComment) + "\n" + Base64(global) + "\n";
}

}  // namespace standin
