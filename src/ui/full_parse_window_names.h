#pragma once

// The full parse window's control names: the layout table creates each control under its name, and
// the window's accessors find it by the same constant. Code outside ui/ uses the accessors.
namespace zedade::ui::full_parse_window_names {

inline constexpr char kBrowser[] = "超文本浏览框1";
inline constexpr char kPlayButton[] = "按钮1";
inline constexpr char kAddressBox[] = "编辑框1";  // just outside the window: never seen
inline constexpr char kHint[] = "标签1";          // the line above the play button
inline constexpr char kEdge[] = "标签2";          // the black strip at the right edge
inline constexpr char kUnusedBox[] = "编辑框2";   // hidden and never read

}  // namespace zedade::ui::full_parse_window_names
