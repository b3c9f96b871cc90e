#pragma once

#include <string_view>

namespace zedade {

// What a setting's value must look like.
enum class SettingKind {
  Host,     // host or host:port (a name, an IPv4 address or a bracketed IPv6 address)
  Url,      // an http:// or https:// address
  Number,   // decimal digits
  Base64,   // a key in base64; may be empty when the build sets none
  Program,  // a program: a name looked up on PATH, or a path
  Line,     // a parsing service's whole line: a prefix or a template with {url} (config/line_address.h)
  Switch,   // on or off
};

// Who may set it: the build alone, or also the user's configuration file.
enum class SettingScope { UserFile, BuildOnly };

// One row of the settings table (cmake/Addresses.cmake).
struct SettingRow {
  std::string_view key;  // the configuration key, e.g. "universal_parser_host"
  SettingKind kind;
  std::string_view builtIn;  // the value this build was configured with
  std::string_view form;     // how the program uses the value: "{}" stands for it
  std::string_view use;      // what the value is for (UTF-8)
  SettingScope scope;
  // The key of another row that this one replaces when the file gives both (a button's whole line
  // and its host); empty for most rows.
  std::string_view replacesKey = {};
  // A Number row's smallest and largest value; both 0 for any.
  long long minimum = 0;
  long long maximum = 0;
  // What the row means when it is not set; a row with this may be left empty (and is by default).
  std::string_view unsetMeaning = {};
};

std::string_view KindName(SettingKind kind);

}  // namespace zedade
