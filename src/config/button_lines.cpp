#include "config/button_lines.h"

#include "config/addresses.h"

namespace zedade {

ButtonLines ButtonLinesOf(const Addresses& addresses) {
  return {{"万能解析", addresses.universalParser, std::nullopt},
          {"备用解析", addresses.backupParser, std::nullopt},
          {"暂时停用", addresses.spareParser, std::nullopt},
          {"全网解析", addresses.fullParser, std::nullopt}};
}

}  // namespace zedade
