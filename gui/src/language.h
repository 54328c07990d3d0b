// The program's language: chosen once at start from the user's locale and
// kept until shutdown. It names the two translation catalogues ("diag_" +
// code + ".qm" beside the program for the message keys, "qt_" + code + ".qm"
// of the system's Qt translations for the toolkit's own texts) and selects
// the language sections of the data files.
//
// On Linux the locale is the first set of NICPROBE_LANG (the override),
// LC_ALL, LC_MESSAGES and LANG, a name such as "de_DE.UTF-8"; it is mapped to
// the Windows locale id of the table below, and the code is then chosen from
// that id as on the original system.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

struct LcidRow {
    char name[256];  // English name of the language
    char code[12];   // lower case: "de" or "de_de"
    qint32 lcid;
};

// 133 rows and an all-zero end row.
extern const LcidRow kLcidTable[];
extern const int kLcidRows;

// The code of the first row with that locale id; empty when none.
QString languageCodeForLcid(qint32 lcid);

// A POSIX locale name ("de_DE.UTF-8", "fr_CA@euro", "el") as a locale id:
// the row whose code is the name's language and territory; failing that the
// first row of the language. 0 for "C", "POSIX", empty or unknown names.
qint32 lcidForLocaleName(const QString& name);

// The locale name the environment gives (see above); empty when none is set.
QString localeNameFromEnvironment();

// prefix + the chosen code. The first call chooses the code: the locale id's
// (English (US) for "C", "POSIX" or no locale, whose messages are English)
// code when the catalogue prefix + code + ".qm" exists in `directory`,
// otherwise its first two characters. Later calls reuse the choice.
QString translationBaseName(const QString& prefix, const QString& directory = QStringLiteral("."));
QString chosenLanguageCode();
// Forgets the choice (tests and a fresh start only).
void resetLanguageChoice();

// Where the system keeps Qt's own catalogues (Debian: qttranslations5-l10n).
QString qtCatalogueDirectory();

// Loads "diag_" + code from `directory` and Qt's own catalogue of the same
// language ("qt_" + code, or of the language alone) from `qtDirectory`, and
// installs them into the application, the toolkit catalogue first. Returns
// the catalogue files that were installed: a missing one of ours leaves
// its texts as keys; without Qt's, its own dialogs stay English, which a
// warning line says.
QStringList installCatalogues(QCoreApplication& app, const QString& directory = QStringLiteral("."),
                              const QString& qtDirectory = qtCatalogueDirectory());
