#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

QString g_code;
bool g_chosen = false;

}  // namespace

QString languageCodeForLcid(qint32 lcid) {
    for (int i = 0; i < kLcidRows && kLcidTable[i].lcid != 0; ++i)
        if (kLcidTable[i].lcid == lcid)
            return QLatin1String(kLcidTable[i].code);
    return QString();
}

qint32 lcidForLocaleName(const QString& name) {
    QString n = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0).toLower();
    if (n.isEmpty() || n == QLatin1String("c") || n == QLatin1String("posix"))
        return 0;
    const QString language = n.section(QLatin1Char('_'), 0, 0);
    for (int i = 0; i < kLcidRows; ++i)
        if (n == QLatin1String(kLcidTable[i].code))
            return kLcidTable[i].lcid;
    for (int i = 0; i < kLcidRows; ++i)
        if (QLatin1String(kLcidTable[i].code).size() >= 2 &&
            QString::fromLatin1(kLcidTable[i].code).section(QLatin1Char('_'), 0, 0) == language)
            return kLcidTable[i].lcid;
    return 0;
}

QString localeNameFromEnvironment() {
    for (const char* var : {"NICPROBE_LANG", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty())
            return v;
    }
    return QString();
}

// "C" and "POSIX" (or no locale at all) are the untranslated locale, whose
// messages are English. A Windows user always has a locale id; here such a
// user reads English (US) rather than the bare message keys.
bool untranslatedLocale(const QString& name) {
    const QString n = name.section(QLatin1Char('.'), 0, 0).toLower();
    return n.isEmpty() || n == QLatin1String("c") || n == QLatin1String("posix");
}

QString translationBaseName(const QString& prefix, const QString& directory) {
    if (!g_chosen) {
        const QString locale = localeNameFromEnvironment();
        constexpr qint32 kEnglishUs = 0x0409;
        const qint32 lcid = untranslatedLocale(locale) ? kEnglishUs : lcidForLocaleName(locale);
        QString code = languageCodeForLcid(lcid);
        // The exact file only: the toolkit's own loader would also try
        // shorter names on its own, which is the next step's choice here.
        if (!QFileInfo::exists(QDir(directory).filePath(prefix + code + QStringLiteral(".qm"))))
            code = code.left(2);
        g_code = code;
        g_chosen = true;
    }
    return prefix + g_code;
}

QString chosenLanguageCode() { return g_code; }

void resetLanguageChoice() {
    g_code.clear();
    g_chosen = false;
}

QString qtCatalogueDirectory() { return QLibraryInfo::location(QLibraryInfo::TranslationsPath); }

namespace {

bool install(QCoreApplication& app, const QString& file) {
    auto* t = new QTranslator(&app);
    if (t->load(file) && app.installTranslator(t)) return true;
    delete t;
    return false;
}

// Qt's own catalogue of the language, as the system's Qt translations
// package installs it: the exact code first, then its language alone.
QString qtCatalogue(const QString& code, const QString& qtDirectory) {
    const QDir dir(qtDirectory);
    for (const QString& c : {code, code.left(2)}) {
        const QString file = dir.filePath(QStringLiteral("qt_") + c + QStringLiteral(".qm"));
        if (!c.isEmpty() && QFileInfo::exists(file)) return file;
    }
    return QString();
}

}  // namespace

QStringList installCatalogues(QCoreApplication& app, const QString& directory, const QString& qtDirectory) {
    QStringList installed;
    // Our catalogue decides the language; Qt's follows it.
    const QString ours = QDir(directory).filePath(translationBaseName(QStringLiteral("diag_"), directory) +
                                                  QStringLiteral(".qm"));
    const QString code = chosenLanguageCode();
    const QString qt = qtCatalogue(code, qtDirectory);
    if (!qt.isEmpty() && install(app, qt))
        installed << qt;
    else if (!code.isEmpty() && !code.startsWith(QLatin1String("en")))
        qWarning("nicprobe: no Qt catalogue for \"%s\" in %s: Qt's own dialogs stay in English",
                 qPrintable(code), qPrintable(qtDirectory));
    if (QFileInfo::exists(ours) && install(app, ours)) installed << ours;
    return installed;
}
