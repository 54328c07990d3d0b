#include "startuplanguage.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTranslator>

namespace startup {

// The user's locale as a lower-case code ("de_de"); when the toolkit's
// catalogue for it is missing, only the language part ("de").
static QString chooseLanguage() {
    QString code = QLocale::system().name().toLower();
    if (code == QLatin1String("c")) code.clear();
    if (!QFile::exists(QStringLiteral("./qt_") + code + QStringLiteral(".qm"))) code = code.left(2);
    return code;
}

QString installCatalogues(QApplication& app) {
    const QString code = chooseLanguage();
    for (const char* prefix : {"qt_", "diag_"}) {
        auto* t = new QTranslator(&app);
        if (t->load(QLatin1String(prefix) + code, QStringLiteral(".")))
            QApplication::installTranslator(t);
        else
            delete t;
    }
    return code.isEmpty() ? QStringLiteral("en") : code;
}

}  // namespace startup
