// Makes the update signing key pair and signs update files with it.
//
//   zedade-update-key generate PRIVATE-KEY-FILE   writes a new private key (mode 0600, never over
//                                                 an existing file) and prints the public key for
//                                                 -DZEDADE_UPDATE_PUBLIC_KEY=...
//   zedade-update-key public PRIVATE-KEY-FILE     prints the public key of a private key
//   zedade-update-key sign PRIVATE-KEY-FILE FILE  writes FILE.sig, to be served beside FILE
//   zedade-update-key verify PUBLIC-KEY FILE [SIGNATURE-FILE]
//                                                 checks FILE against FILE.sig (or the one given)
//                                                 and prints how long the check took
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "update/update_signature.h"

namespace {

namespace sig = zedade::update_signature;

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteNew(const std::string& path, const std::string& text, mode_t mode, bool exclusive) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, mode);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && written;
}

int Usage() {
  std::fprintf(stderr,
               "usage: zedade-update-key generate PRIVATE-KEY-FILE\n"
               "       zedade-update-key public PRIVATE-KEY-FILE\n"
               "       zedade-update-key sign PRIVATE-KEY-FILE FILE\n"
               "       zedade-update-key verify PUBLIC-KEY FILE [SIGNATURE-FILE]\n");
  return 2;
}

std::optional<std::string> PrivateKeyFrom(const std::string& path) {
  const auto text = ReadText(path);
  if (!text || !sig::PublicKeyOf(*text)) {
    std::fprintf(stderr, "zedade-update-key: %s holds no private key\n", path.c_str());
    return std::nullopt;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if (command == "generate" && argc == 3) {
    const auto pair = sig::GenerateKeyPair();
    if (!pair || !WriteNew(argv[2], pair->privateKeyBase64 + "\n", 0600, true)) {
      std::fprintf(stderr, "zedade-update-key: cannot write a new key to %s (does it exist?)\n", argv[2]);
      return 1;
    }
    std::printf("%s\n", pair->publicKeyBase64.c_str());
    return 0;
  }
  if (command == "public" && argc == 3) {
    const auto key = PrivateKeyFrom(argv[2]);
    if (!key) return 1;
    std::printf("%s\n", sig::PublicKeyOf(*key)->c_str());
    return 0;
  }
  if (command == "sign" && argc == 4) {
    const auto key = PrivateKeyFrom(argv[2]);
    if (!key) return 1;
    const auto signature = sig::SignFile(*key, argv[3]);
    const std::string out = std::string(argv[3]) + ".sig";
    if (!signature || !WriteNew(out, *signature + "\n", 0644, false)) {
      std::fprintf(stderr, "zedade-update-key: cannot sign %s into %s\n", argv[3], out.c_str());
      return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
  }
  if (command == "verify" && (argc == 4 || argc == 5)) {
    const std::string file = argv[3];
    const auto signature = ReadText(argc == 5 ? argv[4] : file + ".sig");
    if (!signature) {
      std::fprintf(stderr, "zedade-update-key: no signature for %s\n", file.c_str());
      return 1;
    }
    const auto begin = std::chrono::steady_clock::now();
    const sig::Check check = sig::VerifyFile(argv[2], *signature, file);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%s seconds=%.6f\n", check == sig::Check::Valid ? "valid" : "NOT VALID", seconds);
    return check == sig::Check::Valid ? 0 : 1;
  }
  return Usage();
}
