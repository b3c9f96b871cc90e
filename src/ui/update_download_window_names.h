#pragma once

// The update progress window's control names: the layout table creates each control under its
// name, and the window's accessors find it by the same constant. Code outside ui/ uses the accessors.
namespace zedade::ui::update_download_window_names {

inline constexpr char kTotalLabel[] = "透明标签3";  // the file's size
inline constexpr char kDoneLabel[] = "透明标签2";   // the bytes received so far
inline constexpr char kPercentLabel[] = "透明标签1";
inline constexpr char kProgressTimer[] = "时钟";  // refreshes the labels and the bar
inline constexpr char kProgressBar[] = "进度条";

}  // namespace zedade::ui::update_download_window_names
