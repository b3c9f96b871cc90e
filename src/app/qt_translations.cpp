#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zedade {

bool InstallQtTranslations(QCoreApplication& application) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // Owned by the application: translations are looked up for as long as it lives.
  auto* translator = new QTranslator(&application);
  const QLocale system = QLocale::system();
  const bool loaded = (system.language() == QLocale::Chinese && translator->load(system, QStringLiteral("qt"),
                                                                                 QStringLiteral("_"), folder)) ||
                      translator->load(QStringLiteral("qt_zh_CN"), folder);
  if (!loaded) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace zedade
