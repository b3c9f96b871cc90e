/*
 * Reads the program's text out of zero-ended blocks and converts it between UTF-8 and GB18030 with
 * iconv. ConvertEncoding does the work for Gbk and Utf8 and gives an empty result on any failure.
 */
#include "platform/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace zedade {

// When there is no zero byte, find gives npos and substr keeps the whole block.
Text TextOfBlock(std::string_view block) { return Text(block.substr(0, block.find('\0'))); }

Text TakeTextOfBlock(ByteBlock block) {
  // min keeps npos from meaning "grow": a block without a zero byte keeps its size.
  block.resize(std::min(block.find('\0'), block.size()));
  return block;
}

ByteBlock ConvertEncoding(std::string_view input, const char* from, const char* to) {
  if (input.empty()) return {};
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};

  ByteBlock out;
  // The 16 spare bytes give a short input room for a shift sequence or a longer character. For
  // example, 10 input bytes start with 26 bytes of room.
  out.resize(input.size() + 16);
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  size_t written = 0;
  bool ok = true;
  while (inLeft > 0) {
    char* dst = out.data() + written;
    size_t outLeft = out.size() - written;
    size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    written = out.size() - outLeft;
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) {  // room for twice the rest, enough for the pairs the program converts
      // Suppose 4 bytes are written and 6 input bytes are left; the buffer then grows to 4 + 12 +
      // 16 = 32 bytes.
      out.resize(written + inLeft * 2 + 16);
      continue;
    }
    ok = false;  // EILSEQ or EINVAL: invalid or incomplete input
    break;
  }
  if (ok) {  // flush any shift state
    char* dst = out.data() + written;
    size_t outLeft = out.size() - written;
    // Null input asks iconv for the bytes that end the shift state; failing here also gives an
    // empty result.
    if (iconv(cd, nullptr, nullptr, &dst, &outLeft) == static_cast<size_t>(-1)) ok = false;
    written = out.size() - outLeft;
  }
  iconv_close(cd);
  if (!ok) return {};
  out.resize(written);
  return out;
}

Text Gbk(std::string_view utf8) { return ConvertEncoding(utf8, "UTF-8", "GB18030"); }

std::string Utf8(std::string_view gbk) { return ConvertEncoding(gbk, "GB18030", "UTF-8"); }

}  // namespace zedade
