#pragma once

class QCoreApplication;

namespace zedade {

// Qt's own texts (the buttons of its dialogs, "Show Details…", the file dialog) in Chinese, as the
// program's windows are: the system's Chinese variant when the locale is Chinese, else Simplified.
// Nothing when Debian's Qt translations are not installed; the texts stay Qt's English then.
// Returns whether a translation was installed.
bool InstallQtTranslations(QCoreApplication& application);

}  // namespace zedade
