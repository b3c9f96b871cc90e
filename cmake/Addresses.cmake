# The program's settings as one table: every outside address (and any other value fixed when
# building). Each row gives
#   NAME     the cache variable ZEDADE_<NAME>; its lower-case form is the key of the user's
#            configuration file and of `zedade --print-config`
#   KIND     host (host or host:port), url (http:// or https://), number, base64, minisign_key
#            (the base64 line of a minisign ".pub" file: "Ed", 8-byte key id, 32-byte key), line (a
#            parsing line: config/line_address.h), program (a name on PATH or a path), switch (on or
#            off)
#   DEFAULT  the built-in value; a release build sets the cache variable instead
#   FORM     how the program uses the value: "{}" stands for it
#   USE      what the value is for
#   BUILD_ONLY  (optional) fixed when building: the configuration file may not change it
#   OPTIONAL    (optional) may be empty: the row is then not in use
#   REPLACES k  (optional) when the file gives this row, it replaces the row k (a button's whole
#               line replaces its host); giving both is a problem
#   FIELD f     (optional) the member of the program's Addresses that the row's value, put into its
#               form, fills (a row that replaces this one fills it instead when given)
#   STANDIN v   (optional) the row's value when everything is on the stand-in site (tools/standin-site):
#               "{}" stands for the site's host:port
#   MIN n MAX m (optional) a number row's smallest and largest value
#   UNSET text  (optional) what the row means when it is not set: it may be empty, and is by default
# The generated header config/build_config.h carries the rows with their configured values, and
# config/address_fields.h the Addresses members with their rows. The SITE_* rows are the site tree's
# entries, in the tree's order.
#
# ZEDADE_STANDIN_HOST=host:port sets every row with a STANDIN value to that value (the demo preset
# and the benchmarks build so), over any value given for those rows.

set(ZEDADE_STANDIN_HOST "" CACHE STRING "host:port of the stand-in site that every STANDIN row is set to; empty: none")
set(ZEDADE_SETTING_ROWS "")
set(ZEDADE_ADDRESS_FIELDS "")
set(ZEDADE_ADDRESS_FIELD_ROWS "")
set(ZEDADE_STANDIN_ROWS "")
set(ZEDADE_SITE_ROW_COUNT 0)

# Kinds as patterns, so that a bad -D value stops the configuration instead of the program. The
# program checks the configuration file's values more closely (config/setting_check.cpp).
set(_zedade_kind_host "^[A-Za-z0-9.-]+(:[0-9]+)?$|^\\[[0-9A-Fa-f:.]+\\](:[0-9]+)?$")
set(_zedade_kind_url "^[Hh][Tt][Tt][Pp][Ss]?://[A-Za-z0-9.\\[-]")
set(_zedade_kind_number "^[0-9]+$")
set(_zedade_kind_base64 "^[A-Za-z0-9+/]*=*$")
string(REPEAT "[A-Za-z0-9+/]" 54 _zedade_base64_54)  # CMake's patterns have no {n}
set(_zedade_kind_minisign_key "^RW${_zedade_base64_54}$")
set(_zedade_kind_program "^[A-Za-z0-9_./+-]+$")
set(_zedade_kind_line "^[Hh][Tt][Tt][Pp][Ss]?://[A-Za-z0-9.\\[-]")
set(_zedade_kind_switch "^(on|off)$")

function(zedade_setting name kind default form use)
  cmake_parse_arguments(ARG "BUILD_ONLY;OPTIONAL" "REPLACES;FIELD;STANDIN;MIN;MAX;UNSET" "" ${ARGN})
  if(NOT DEFINED _zedade_kind_${kind})
    message(FATAL_ERROR "ZEDADE_${name}: unknown kind '${kind}'")
  endif()
  set(ZEDADE_${name} "${default}" CACHE STRING "${use}")
  if(ARG_STANDIN AND NOT ZEDADE_STANDIN_HOST STREQUAL "")
    string(REPLACE "{}" "${ZEDADE_STANDIN_HOST}" standin_value "${ARG_STANDIN}")
    set(ZEDADE_${name} "${standin_value}" CACHE STRING "${use}" FORCE)
  endif()
  set(value "${ZEDADE_${name}}")
  set(empty_allowed FALSE)
  if(ARG_BUILD_ONLY OR ARG_OPTIONAL OR DEFINED ARG_UNSET)
    set(empty_allowed TRUE)
  endif()
  if(NOT (value STREQUAL "" AND empty_allowed) AND NOT value MATCHES "${_zedade_kind_${kind}}")
    message(FATAL_ERROR "ZEDADE_${name}='${value}' is not a ${kind}")
  endif()
  set(minimum 0)
  set(maximum 0)
  if(DEFINED ARG_MIN OR DEFINED ARG_MAX)
    if(NOT kind STREQUAL "number" OR NOT ARG_MIN MATCHES "^[0-9]+$" OR NOT ARG_MAX MATCHES "^[0-9]+$" OR ARG_MIN GREATER ARG_MAX)
      message(FATAL_ERROR "ZEDADE_${name}: MIN and MAX go together, on a number row, smallest first")
    endif()
    set(minimum ${ARG_MIN})
    set(maximum ${ARG_MAX})
    if(NOT value STREQUAL "" AND (value LESS minimum OR value GREATER maximum))
      message(FATAL_ERROR "ZEDADE_${name}='${value}' is not between ${minimum} and ${maximum}")
    endif()
  endif()
  if(value MATCHES "[\"\\\\ ]")
    message(FATAL_ERROR "ZEDADE_${name}='${value}' holds a quote, a backslash or a space")
  endif()
  string(TOLOWER "${name}" key)
  string(REPLACE "\"" "\\\"" use "${use}")
  string(REPLACE "\"" "\\\"" form "${form}")
  string(REPLACE "\"" "\\\"" unset "${ARG_UNSET}")
  if(kind STREQUAL "base64" OR kind STREQUAL "minisign_key")
    set(cxx_kind Base64)
  else()
    string(SUBSTRING "${kind}" 0 1 first)
    string(TOUPPER "${first}" first)
    string(SUBSTRING "${kind}" 1 -1 rest)
    set(cxx_kind "${first}${rest}")
  endif()
  if(ARG_BUILD_ONLY)
    set(scope BuildOnly)
  else()
    set(scope UserFile)
  endif()
  set(ZEDADE_SETTING_ROWS
      "${ZEDADE_SETTING_ROWS}    {\"${key}\", SettingKind::${cxx_kind}, \"${value}\", \"${form}\", \"${use}\", SettingScope::${scope}, \"${ARG_REPLACES}\", ${minimum}, ${maximum}, \"${unset}\"},\n"
      PARENT_SCOPE)
  if(ARG_FIELD)
    set(ZEDADE_ADDRESS_FIELDS "${ZEDADE_ADDRESS_FIELDS}  std::string ${ARG_FIELD};  // ${use}\n" PARENT_SCOPE)
    set(ZEDADE_ADDRESS_FIELD_ROWS "${ZEDADE_ADDRESS_FIELD_ROWS}    {\"${key}\", &AddressFields::${ARG_FIELD}},\n" PARENT_SCOPE)
  endif()
  if(ARG_STANDIN)
    set(ZEDADE_STANDIN_ROWS "${ZEDADE_STANDIN_ROWS}    {\"${key}\", \"${ARG_STANDIN}\"},\n" PARENT_SCOPE)
  endif()
  if(key MATCHES "^site_")
    math(EXPR count "${ZEDADE_SITE_ROW_COUNT} + 1")
    set(ZEDADE_SITE_ROW_COUNT ${count} PARENT_SCOPE)
  endif()
endfunction()

# The parsing services: a play address is the service's prefix followed by the copied page address.
zedade_setting(UNIVERSAL_PARSER_HOST host "universal.parser.example.com" "http://{}/?url=" "universal parsing service (万能解析, the start video)" FIELD universalParser STANDIN "{}")
zedade_setting(SPARE_PARSER_HOST host "spare.parser.example.com" "http://{}/qqvip.php/?url=" "spare parsing service" FIELD spareParser STANDIN "{}")
zedade_setting(BACKUP_PARSER_HOST host "backup.parser.example.com" "http://{}/player.php?url=" "backup parsing service" FIELD backupParser STANDIN "{}")
zedade_setting(FULL_PARSER_HOST host "full.parser.example.com" "http://{}/play/play.html?url=" "full parsing service (全网解析 window)" FIELD fullParser STANDIN "{}")
# A button's whole line, for a service with its own path, query key or https: a prefix to which the
# page address is appended, or an address with {url} once. Given, it replaces the button's host row.
zedade_setting(UNIVERSAL_PARSER line "" "{}" "universal parsing service's whole line" OPTIONAL REPLACES universal_parser_host)
zedade_setting(SPARE_PARSER line "" "{}" "spare parsing service's whole line" OPTIONAL REPLACES spare_parser_host)
zedade_setting(BACKUP_PARSER line "" "{}" "backup parsing service's whole line" OPTIONAL REPLACES backup_parser_host)
zedade_setting(FULL_PARSER line "" "{}" "full parsing service's whole line" OPTIONAL REPLACES full_parser_host)
zedade_setting(ANNOUNCEMENT_URL url "http://blog.example.com/zedade/announcement.html" "{}" "announcement page read at every start" FIELD announcementUrl STANDIN "http://{}/announcement.html")
zedade_setting(OFFICIAL_SITE_URL url "http://drive.example.com/s/zedade" "{}" "official download page" FIELD officialSiteUrl STANDIN "http://{}/official/")
zedade_setting(CONTACT_NUMBER number "10000" "{}" "the author's messenger account number" FIELD contactNumber)
zedade_setting(CONTACT_SITE_URL url "http://www.example.com" "{}" "web address carried in the contact link" FIELD contactSiteUrl STANDIN "http://{}/")
zedade_setting(YOUKU_VIDEO_HOST host "v.youku.com" "http://{}/v_show/id_XOTEzNjgxNzA0.html?from=s1.8-1-1.2&spm=0.0.0.0.vpYCYK" "host of the start video page" FIELD startVideoPage STANDIN "{}")

# The site tree, opened in the default browser (Youku and Tudou are handed over without a scheme).
zedade_setting(SITE_YOUKU_HOST host "www.youku.com" "{}" "site tree: 优酷视频")
zedade_setting(SITE_TUDOU_HOST host "www.tudou.com" "{}" "site tree: 土豆视频")
zedade_setting(SITE_LETV_HOST host "www.le.com" "http://{}" "site tree: 乐视视频")
zedade_setting(SITE_TENCENT_HOST host "v.qq.com" "http://{}" "site tree: 腾讯视频")
zedade_setting(SITE_IQIYI_HOST host "www.iqiyi.com" "http://{}" "site tree: 爱奇艺")
zedade_setting(SITE_KANKAN_HOST host "www.kankan.com" "http://{}" "site tree: 迅雷看看")
zedade_setting(SITE_PPTV_HOST host "www.pptv.com" "http://{}" "site tree: PPTV聚力")
zedade_setting(SITE_MANGO_HOST host "www.mgtv.com" "http://{}/?f=bdpz" "site tree: 芒果TV")
zedade_setting(SITE_FUNSHION_HOST host "www.fun.tv" "http://{}/tv/" "site tree: 风行网")
zedade_setting(SITE_BAOFENG_HOST host "www.baofeng.com" "http://{}" "site tree: 暴风影音")
zedade_setting(SITE_CIETV_HOST host "www.cietv.com" "http://{}/" "site tree: 电视直播导航")
zedade_setting(SITE_DOUYU_HOST host "www.douyu.com" "http://{}/" "site tree: LOL斗鱼直播")
zedade_setting(SITE_HUYA_HOST host "www.huya.com" "http://{}/" "site tree: LOL雅虎直播")
zedade_setting(SITE_ZHANQI_HOST host "www.zhanqi.tv" "http://{}/" "site tree: LOL战旗直播")
zedade_setting(SITE_FENGYUN_HOST host "www.fengyunzhibo.com" "http://{}/" "site tree: 风云直播")
zedade_setting(SITE_SOHU_HOST host "tv.sohu.com" "http://{}" "site tree: 搜狐视频")

# The program that "用外部播放器播放" starts: a name looked up on PATH, or a path.
zedade_setting(EXTERNAL_PLAYER program "mpv" "{}" "external player for a page's stream" FIELD externalPlayer)

# Playing: a line whose page loaded and asked for no video within switch_after seconds has failed;
# auto_switch moves a play on to the next line by itself; history keeps the last plays.
zedade_setting(SWITCH_AFTER number "8" "{}" "seconds a loaded page may take to ask for its video" MIN 3 MAX 60)
zedade_setting(AUTO_SWITCH switch "" "{}" "a play whose line fails moves on to the next line by itself" UNSET "on when the personal line list has a line")
zedade_setting(HISTORY switch "on" "{}" "the last plays are remembered")

# Not an address, but fixed the same way: the key that update files must be signed with, as the
# second line of the ".pub" file that `minisign -G` writes. Empty: the build downloads and starts no
# update, and says so.
zedade_setting(UPDATE_PUBLIC_KEY minisign_key "" "{}" "minisign public key that signs update files" BUILD_ONLY FIELD updatePublicKey)

# A subscribed line list a release builds in ("公共线路"): the list's address (its signature is
# "<address>.minisig") and the minisign public key line it must be signed with. Either empty: none.
zedade_setting(LINES_URL url "" "{}" "address of the signed line list built in (公共线路)" BUILD_ONLY FIELD linesUrl)
zedade_setting(LINES_PUBLIC_KEY minisign_key "" "{}" "minisign public key that signs the built-in line list" BUILD_ONLY FIELD linesPublicKey)
