#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/setting_row.h"

namespace zedade {

// Why `value` is not a valid value of its kind, or nothing when it is. Only printable ASCII is
// accepted: the program's addresses are the same bytes in UTF-8 and GBK.
std::optional<std::string> ProblemWithValue(SettingKind kind, std::string_view value);
// The same for the row's own value: its kind, and a number's range when the row has one.
std::optional<std::string> ProblemWithSetting(const SettingRow& row, std::string_view value);

}  // namespace zedade
