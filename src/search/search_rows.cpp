#include "search/search_rows.h"

#include <utility>

#include "search/lazy_chain.h"
#include "search/search_entry_pattern.h"

namespace zedade {

namespace {

constexpr int kAddressGroup = 2;
constexpr int kTitleGroup = 4;

const detail::LazyChain& EntryChain() {
  static const detail::LazyChain chain(SearchEntryPattern);
  return chain;
}

}  // namespace

std::vector<SearchRow> ExtractSearchRows(std::string_view pageText) {
  return detail::RowsByChain(pageText, EntryChain(), kAddressGroup, kTitleGroup);
}

std::vector<SearchRow> ExtractSearchRowsPlainBoost(std::string_view pageText) {
  return detail::RowsByPlainBoost(pageText, EntryChain().regex(), kAddressGroup, kTitleGroup);
}

std::vector<SearchRow> SearchRowsFromBody(ByteBlock utf8Body) {
  ByteBlock converted = ConvertEncoding(utf8Body, "UTF-8", "GB18030");
  ByteBlock().swap(utf8Body);
  return ExtractSearchRows(TakeTextOfBlock(std::move(converted)));
}

std::vector<SearchRow> SearchRowsFromCutBody(ByteBlock utf8Body) {
  utf8Body.resize(LengthWithoutBrokenUtf8End(utf8Body));
  return SearchRowsFromBody(std::move(utf8Body));
}

std::size_t LengthWithoutBrokenUtf8End(std::string_view text) {
  // Back over at most three continuation bytes to the lead byte of the last sequence.
  std::size_t back = 0;
  while (back < 3 && back < text.size() && (static_cast<unsigned char>(text[text.size() - 1 - back]) & 0xC0) == 0x80) {
    ++back;
  }
  if (back == text.size()) return text.size();
  const auto lead = static_cast<unsigned char>(text[text.size() - 1 - back]);
  const std::size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  const std::size_t present = back + 1;
  // Anything else (a complete end, or bytes that are no UTF-8) is left for the conversion to judge.
  if (lead > 0xF4 || needed == 0 || present >= needed) return text.size();
  return text.size() - present;
}

}  // namespace zedade
