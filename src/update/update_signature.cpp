#include "update/update_signature.h"

namespace zedade::update_signature {
namespace {

constexpr std::string_view kCommentPrefix = "zedade-update ";

Check CheckOf(minisign::Check check) {
  switch (check) {
    case minisign::Check::Valid: return Check::Valid;
    case minisign::Check::Malformed: return Check::Malformed;
    case minisign::Check::LegacyAlgorithm: return Check::LegacyAlgorithm;
    case minisign::Check::OtherKey: return Check::OtherKey;
    case minisign::Check::FileMismatch: return Check::FileMismatch;
    case minisign::Check::CommentForged: return Check::CommentForged;
    case minisign::Check::Unreadable: return Check::Unreadable;
  }
  return Check::Malformed;
}

}  // namespace

std::string TrustedCommentFor(std::string_view version) { return std::string(kCommentPrefix) + std::string(version); }

Verdict VerifyFile(const PublicKey& key, std::string_view minisig, int fd, std::string_view version) {
  const minisign::Verified verified = minisign::VerifyFile(key, minisig, fd);
  if (verified.check != minisign::Check::Valid) return {CheckOf(verified.check), {}};
  // The comment is looked at only now that the key's signature over it has verified.
  const std::string_view comment(verified.trustedComment);
  if (!comment.starts_with(kCommentPrefix)) return {Check::NotAnUpdate, {}};
  const std::string_view signedVersion = comment.substr(kCommentPrefix.size());
  if (signedVersion != version) return {Check::OtherVersion, std::string(signedVersion)};
  return {Check::Valid, {}};
}

}  // namespace zedade::update_signature
