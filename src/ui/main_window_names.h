#pragma once

// The main window's control names: the layout table creates each control under its name, and the
// window's accessors find it by the same constant. Code outside ui/ uses the accessors.
namespace zedade::ui::main_window_names {

inline constexpr char kBackdrop[] = "画板1";  // the black panel most controls sit on
inline constexpr char kDivider[] = "画板2";   // the black strip between browser and list
inline constexpr char kBrowser[] = "超文本浏览框1";
inline constexpr char kNotice[] = "标签1";        // the scrolling notice
inline constexpr char kClock[] = "标签2";         // the date and time
inline constexpr char kBanner[] = "标签3";        // the line of advertising text
inline constexpr char kMarqueeTimer[] = "时钟1";  // scrolls the notice
inline constexpr char kClockTimer[] = "时钟2";    // updates the clock and recolours the labels

inline constexpr char kUniversalPlayButton[] = "按钮1";
inline constexpr char kUniversalAddressBox[] = "编辑框1";
inline constexpr char kBackupPlayButton[] = "按钮4";
inline constexpr char kBackupAddressBox[] = "编辑框3";
inline constexpr char kSparePlayButton[] = "按钮6";
inline constexpr char kSpareAddressBox[] = "编辑框4";
inline constexpr char kFullParseButton[] = "按钮3";  // opens the full parse window
inline constexpr char kContactButton[] = "按钮2";
inline constexpr char kHelpButton[] = "按钮5";
inline constexpr char kUnusedBox[] = "编辑框2";  // hidden and never read

inline constexpr char kSearchBox[] = "编辑框5";
inline constexpr char kSearchButton[] = "按钮7";
inline constexpr char kResultList[] = "超级列表框1";
inline constexpr char kSiteTree[] = "树型框1";

}  // namespace zedade::ui::main_window_names
