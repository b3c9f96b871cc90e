#pragma once

#include <string>
#include <string_view>

#include "platform/minisign.h"

// Signatures of update files in minisign's format, made with `minisign -S -t "zedade-update
// <version>"`. The program accepts a file only when its prehashed signature ("ED": Ed25519 over
// the file's BLAKE2b-512) verifies with the built-in key AND the signed trusted comment names the
// announced version, so a release signed for one version cannot be served as another.
namespace zedade::update_signature {

using minisign::Base64;
using minisign::FromBase64;
using minisign::ParsePublicKey;
using minisign::PublicKey;

// The trusted comment that a release of `version` is signed with.
std::string TrustedCommentFor(std::string_view version);

enum class Check {
  Valid,
  Malformed,        // not a ".minisig" file: lines missing, bad base64, wrong lengths
  LegacyAlgorithm,  // "Ed": signed without the prehash (refused: the file would be held whole)
  OtherKey,         // made by a key with another key id
  FileMismatch,     // not a signature of these bytes by the built-in key
  CommentForged,    // the trusted comment is not the one the key signed
  NotAnUpdate,      // the trusted comment does not name an update version at all
  OtherVersion,     // signed for another version than the announced one (Verdict::signedVersion)
  Unreadable,       // the file cannot be read
};

struct Verdict {
  Check check = Check::Malformed;
  std::string signedVersion;  // for OtherVersion: the version the signature names
};

// Checks the ".minisig" text `minisig` for the file open as `fd`, read from its first byte to its
// end in blocks (memory does not grow with the file), against `key` and the announced `version`.
// The trusted comment is looked at only once the key's signature over it has verified.
Verdict VerifyFile(const PublicKey& key, std::string_view minisig, int fd, std::string_view version);

}  // namespace zedade::update_signature
