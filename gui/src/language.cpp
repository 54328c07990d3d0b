#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

QStringList installCatalogues(QCoreApplication& app, const QString& directory) {
    QStringList installed;
    const QDir dir(directory);
    for (const QString& prefix : {QStringLiteral("qt_"), QStringLiteral("diag_")}) {
        const QString file = dir.filePath(translationBaseName(prefix, directory) + QStringLiteral(".qm"));
        if (!QFileInfo::exists(file))
            continue;
        auto* t = new QTranslator(&app);
        if (t->load(file) && app.installTranslator(t))
            installed << file;
        else
            delete t;
    }
    return installed;
}
