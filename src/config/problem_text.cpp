#include "config/problem_text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zedade {
namespace {

// English pattern and its Chinese wording. In a pattern, '#' matches a run of text that is copied
// as it is (a number, a file's error) and '@' one that is itself a reason, worded in turn. A '#'
// part ends where the pattern's next literal text first follows, an '@' part where it last does
// (a reason may hold that text itself).
constexpr std::pair<std::string_view, std::string_view> kReasons[] = {
    // Tails and heads around another reason, the more particular first.
    {"@; the line is skipped", "@，这一行跳过"},
    {"@; no personal line is used", "@，不使用其中的个人线路"},
    {"@; no host of it is blocked", "@，其中的主机都不拦截"},
    {"not a valid address: @", "地址无效：@"},
    // Values of the configuration file and of a line's address.
    {"the port is not a number", "端口不是数字"},
    {"the port is not between 1 and 65535", "端口不在 1 到 65535 之间"},
    {"the host name is empty", "主机名为空"},
    {"the host name is longer than 253 characters", "主机名超过 253 个字符"},
    {"the host name has an empty label (two dots, or a dot at an end)", "主机名中有空的一段（两个点相连，或以点开头、结尾）"},
    {"a label of the host name is longer than 63 characters", "主机名中有一段超过 63 个字符"},
    {"the host name may hold letters, digits, hyphens and dots only", "主机名只能包含字母、数字、连字符和点"},
    {"a label of the host name begins or ends with a hyphen", "主机名中有一段以连字符开头或结尾"},
    {"the IPv6 address has no closing ']'", "IPv6 地址缺少结尾的 ]"},
    {"the IPv6 address holds other characters than hex digits, ':' and '.'", "IPv6 地址只能包含十六进制数字、: 和 ."},
    {"not a valid IPv6 address (eight groups of hex digits, '::' once for a run of zero groups)", "不是有效的 IPv6 地址"},
    {"only a port may follow the IPv6 address", "IPv6 地址后面只能跟端口"},
    {"a host (name or name:port) is expected here, not an address with a scheme", "这里要填主机（名称或 名称:端口），不是带协议的地址"},
    {"a host (name or name:port) is expected here: no path, query or user name", "这里要填主机（名称或 名称:端口），不能带路径、查询或用户名"},
    {"the address must begin with http:// or https://", "地址必须以 http:// 或 https:// 开头"},
    {"the address holds a character that must be percent-encoded", "地址中有需要百分号编码的字符"},
    {"the address has no host", "地址中没有主机"},
    {"the address may not carry a user name", "地址中不能带用户名"},
    {"in the address's host: @", "地址的主机：@"},
    {"a program name or path may hold letters, digits, spaces and _ . / + - only", "程序名或路径只能包含字母、数字、空格和 _ . / + -"},
    {"a program name may not begin with '-'", "程序名不能以 - 开头"},
    {"a program name or path may not begin or end with a space", "程序名或路径不能以空格开头或结尾"},
    {"only the digits 0-9 are allowed", "只能填数字 0-9"},
    {"the number has more than 15 digits", "数字超过 15 位"},
    {"not base64 text", "不是 base64 文本"},
    {"the value is empty", "值为空"},
    {"only ASCII characters are allowed (percent-encode others in an address)", "只能用英文字母、数字和符号（地址中的其他字符请用百分号编码）"},
    {"the value holds a control character", "值中有控制字符"},
    {"the value holds a space", "值中有空格"},
    {"on or off is expected here", "这里要填 on 或 off"},
    {"the number is not between # and #", "数字不在 # 到 # 之间"},
    {"not a valid #: @", "值无效：@"},
    // The configuration file's lines.
    {"the value's quote is not closed", "值的引号没有闭合"},
    {"only a comment may follow the value's closing quote", "值的结尾引号后面只能是注释"},
    {"sections are not used; the keys below are read as if it were not there", "不使用分节，下面的键照常读取"},
    {"not a \"key = value\" line", "不是“键 = 值”的格式"},
    {"unknown key", "没有这个键"},
    {"fixed when the program was built; it cannot be set here", "构建程序时已固定，不能在这里设置"},
    {"given again (first on line #); this line is ignored", "重复设置（第一次在第 # 行），这一行不采用"},
    {"# gives this button's whole line (line #); this line is ignored", "# 已给出这个按钮的整条线路（第 # 行），这一行不采用"},
    {"larger than # MiB, ignored", "文件超过 # MiB，不读取"},
    // Reading a file, and the system's reasons seen there.
    {"the file cannot be read (@)", "无法读取文件（@）"},
    {"Permission denied", "没有权限"},
    {"Is a directory", "这是一个文件夹"},
    {"Input/output error", "输入输出错误"},
    {"Too many levels of symbolic links", "符号链接层数太多"},
    {"not a regular file", "不是普通文件"},
    {"the file is larger than # MiB", "文件超过 # MiB"},
    {"read error", "读取出错"},
    // A line's name and address.
    {"the name is given again; this line is skipped", "名称重复，这一行跳过"},
    {"the line is not UTF-8 text; it is skipped", "这一行不是 UTF-8 文本，跳过"},
    {"not a \"name = address\" line; it is skipped", "不是“名称 = 地址”的格式，这一行跳过"},
    {"the name is empty", "名称为空"},
    {"the name may not hold '='", "名称中不能有 ="},
    {"the name may not begin with '#'", "名称不能以 # 开头"},
    {"the name may not hold a line break or tab", "名称中不能有换行或制表符"},
    {"the name is longer than 200 bytes", "名称超过 200 字节"},
    {"the name is not UTF-8 text", "名称不是 UTF-8 文本"},
    {"\"{url}\" may stand only once in a line", "一条线路中只能有一个 {url}"},
    {"\"{url}\" may not stand in the scheme or the host", "{url} 不能出现在协议或主机中"},
    {"the page address would land in the fragment ('#')", "网页地址会落在 # 后面"},
    {"the address has no query to carry the page address (end it with e.g. \"?url=\", or put \"{url}\" where the page "
     "address goes)",
     "地址中没有放网页地址的查询部分（以 ?url= 之类结尾，或在网页地址的位置写 {url}）"},
    // The blocked hosts.
    {"the host is empty", "主机为空"},
    {"a host is expected here, not an address", "这里要填主机，不是地址"},
    {"a host is expected here, without a port", "这里要填主机，不带端口"},
    {"a host may hold letters, digits, '-', '_' and dots only (a name outside ASCII in its xn-- form)",
     "主机只能包含字母、数字、-、_ 和点（中文等名称请写成 xn-- 开头的形式）"},
    {"the host is longer than 253 characters", "主机超过 253 个字符"},
    {"the host has an empty label", "主机中有空的一段"},
    // The subscriptions.
    {"not a minisign public key (the second line of its .pub file)", "不是 minisign 公钥（.pub 文件的第二行）"},
    {"more than # subscriptions", "订阅超过 # 个"},
};

// Matches `text` against `pattern`; on a match, the captured parts in order.
bool matches(std::string_view pattern, std::string_view text, std::vector<std::string>& parts) {
  parts.clear();
  while (!pattern.empty()) {
    const char head = pattern.front();
    if (head != '#' && head != '@') {
      const size_t literal = std::min(pattern.find_first_of("#@"), pattern.size());
      if (text.substr(0, literal) != pattern.substr(0, literal)) return false;
      pattern.remove_prefix(literal);
      text.remove_prefix(literal);
      continue;
    }
    pattern.remove_prefix(1);
    const size_t literal = std::min(pattern.find_first_of("#@"), pattern.size());
    const std::string_view next = pattern.substr(0, literal);
    const size_t end = next.empty() ? text.size() : head == '#' ? text.find(next) : text.rfind(next);
    if (end == std::string_view::npos || end == 0) return false;
    parts.emplace_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return text.empty();
}

// The wording with its parts: each '#' of it takes the next '#' part of the pattern, each '@' the
// next '@' part, worded in turn.
std::string filled(std::string_view wording, std::string_view pattern, const std::vector<std::string>& parts) {
  std::vector<std::string> kept;
  std::vector<std::string> reasons;
  size_t part = 0;
  for (const char c : pattern) {
    if (c == '#') kept.push_back(parts[part++]);
    if (c == '@') reasons.push_back(parts[part++]);
  }
  std::string out;
  size_t nextKept = 0;
  size_t nextReason = 0;
  for (const char c : wording) {
    if (c == '#' && nextKept < kept.size()) {
      out += kept[nextKept++];
    } else if (c == '@' && nextReason < reasons.size()) {
      out += ShownReason(reasons[nextReason++]);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string ShownReason(std::string_view reason) {
  std::vector<std::string> parts;
  for (const auto& [pattern, wording] : kReasons) {
    if (matches(pattern, reason, parts)) return filled(wording, pattern, parts);
  }
  return "这一项的格式不对";
}

std::string ShownProblem(const ConfigProblem& problem) {
  std::string out = problem.file;
  if (problem.line > 0) out += " 第 " + std::to_string(problem.line) + " 行";
  if (!problem.key.empty()) {
    // A key is whatever stood before '=' on a bad line: a long one is cut.
    out += " " + (problem.key.size() > kMaxShownKeyBytes ? problem.key.substr(0, kMaxShownKeyBytes) + "…" : problem.key);
  }
  return out + "：" + ShownReason(problem.reason);
}

std::vector<std::string> ShownProblems(const std::string& file, const std::vector<ConfigProblem>& problems,
                                       size_t unlisted) {
  std::vector<std::string> lines;
  for (const ConfigProblem& problem : problems) lines.push_back(ShownProblem(problem));
  if (unlisted > 0) lines.push_back(file + "：还有 " + std::to_string(unlisted) + " 个问题");
  return lines;
}

}  // namespace zedade
