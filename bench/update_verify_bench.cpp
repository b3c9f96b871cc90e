// Verifies one update file as the program does (update_signature::VerifyFile through an open
// descriptor), for bench/update_verify_bench.sh, which times it beside `minisign -V` and b2sum.
//
//   zedade_update_verify_bench PUBLIC-KEY-LINE FILE MINISIG VERSION
//
// Prints "valid" and exits 0 when the file is accepted; otherwise prints the check's number and
// exits 1.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "update/update_signature.h"

int main(int argc, char** argv) {
  namespace sig = zedade::update_signature;
  if (argc != 5) {
    std::fprintf(stderr, "usage: zedade_update_verify_bench PUBLIC-KEY-LINE FILE MINISIG VERSION\n");
    return 2;
  }
  const auto key = sig::ParsePublicKey(argv[1]);
  if (!key) {
    std::fprintf(stderr, "not a minisign public key line\n");
    return 2;
  }
  std::ifstream in(argv[3], std::ios::binary);
  const std::string minisig{std::istreambuf_iterator<char>(in), {}};
  const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[2]);
    return 2;
  }
  const sig::Verdict verdict = sig::VerifyFile(*key, minisig, fd, argv[4]);
  ::close(fd);
  if (verdict.check != sig::Check::Valid) {
    std::printf("refused %d\n", static_cast<int>(verdict.check));
    return 1;
  }
  std::printf("valid\n");
  return 0;
}
