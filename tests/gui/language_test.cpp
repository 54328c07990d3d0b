// Language choice from the locale, and the catalogues: every key the code
// and the test list use has a text in English and German with the same
// %1/%2 arguments.
#include <QtTest>

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTranslator>

#include "language.h"

// The language choice is kept for the whole process and depends on environment variables. Tests
// that change these reset the choice before they use it and again at the end, so that it does not
// leak into the next test.
class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void lcidLookup_data();
    void lcidLookup();
    void localeNames_data();
    void localeNames();
    void codeFollowsTheCatalogueFiles_data();
    void codeFollowsTheCatalogueFiles();
    void installedCatalogues_data();
    void installedCatalogues();
    void everyKeyHasBothTranslations();
};

void LanguageTest::lcidLookup_data() {
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QString>("code");
    // The first and the last row check both ends of the search, and the two sr_sp rows show that
    // different numbers may share one code.
    QTest::newRow("first row") << 0x0436 << "af";
    QTest::newRow("German") << 0x0407 << "de_de";
    QTest::newRow("sr_sp first") << 0x0C1A << "sr_sp";
    QTest::newRow("sr_sp second") << 0x081A << "sr_sp";
    QTest::newRow("last row") << 0x0435 << "zu";
    QTest::newRow("unknown") << 0x1234 << "";
    // 0 is also what lcidForLocaleName gives for an unknown locale, so it must find no code here
    // rather than match the row that ends the table.
    QTest::newRow("end row is not a match") << 0 << "";
}

void LanguageTest::lcidLookup() {
    QFETCH(int, lcid);
    QFETCH(QString, code);
    // Pins the size of the table, so that a row lost or added by accident is noticed; a deliberate
    // change has to be made here too.
    QCOMPARE(kLcidRows, 133);
    QCOMPARE(languageCodeForLcid(lcid), code);
}

void LanguageTest::localeNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lcid");
    // The encoding after the dot and the modifier after the @ are not part of the lookup.
    QTest::newRow("de_DE.UTF-8") << "de_DE.UTF-8" << 0x0407;
    QTest::newRow("fr_CA@euro") << "fr_CA@euro" << 0x0C0C;
    QTest::newRow("language only") << "el" << 0x0408;
    // Without a territory the lookup takes a row of the language, and for "de" that is 0x0C07, not
    // the 0x0407 of de_DE. An unknown territory such as de_XX ends at the same row.
    QTest::newRow("language of a territory row") << "de" << 0x0C07;
    QTest::newRow("unknown territory") << "de_XX" << 0x0C07;
    QTest::newRow("C") << "C" << 0;
    QTest::newRow("POSIX") << "POSIX" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("unknown") << "qq_QQ" << 0;
}

void LanguageTest::localeNames() {
    QFETCH(QString, name);
    QFETCH(int, lcid);
    QCOMPARE(lcidForLocaleName(name), lcid);
}

void LanguageTest::codeFollowsTheCatalogueFiles_data() {
    QTest::addColumn<QByteArray>("override");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("file");  // present in the directory
    QTest::addColumn<QString>("code");
    // The full code is used only when a catalogue of that name is in the directory. The next row
    // has the same locale without the file and is cut to "de".
    QTest::newRow("exact catalogue") << QByteArray() << QByteArray("de_DE.UTF-8") << "qt_de_de.qm" << "de_de";
    QTest::newRow("cut to two letters") << QByteArray() << QByteArray("de_DE.UTF-8") << "" << "de";
    QTest::newRow("override wins") << QByteArray("en_US") << QByteArray("de_DE") << "" << "en";
    QTest::newRow("unknown locale") << QByteArray() << QByteArray("qq_QQ") << "" << "";
    // C and an unknown locale both have the number 0, but only C, or no locale at all, falls back
    // to English; qq_QQ gives an empty code.
    QTest::newRow("C locale reads English") << QByteArray() << QByteArray("C.UTF-8") << "" << "en";
    QTest::newRow("no locale reads English") << QByteArray() << QByteArray() << "" << "en";
}

void LanguageTest::codeFollowsTheCatalogueFiles() {
    QFETCH(QByteArray, override);
    QFETCH(QByteArray, lang);
    QFETCH(QString, file);
    QFETCH(QString, code);
    QTemporaryDir dir;
    if (!file.isEmpty()) {
        QFile f(dir.filePath(file));
        // Opening for writing creates the file. It stays empty, as the name alone decides the
        // code.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Both variables take precedence over LANG, so values from the machine running the test would
    // hide the row's own.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("NICPROBE_LANG", override);
    qputenv("LANG", lang);
    // Without this, the choice made for the previous row would answer for this one.
    resetLanguageChoice();
    QCOMPARE(translationBaseName("qt_", dir.path()), "qt_" + code);
    // The second call uses another prefix and finds a changed LANG, but must give the same code;
    // otherwise two sets of catalogues in one run could differ in language.
    qputenv("LANG", "fr_FR");  // the choice is kept
    QCOMPARE(translationBaseName("diag_", dir.path()), "diag_" + code);
    resetLanguageChoice();
}

// What the program shows for a locale: its catalogue, English for the
// untranslated C locale, and the bare keys for a language it has none for;
// beside it Qt's own catalogue of the language from the system's Qt
// translations, so that Qt's dialogs speak it too. Where that catalogue is
// missing the program still starts in its language and says so.
void LanguageTest::installedCatalogues_data() {
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<bool>("qtCatalogues");  // the system's Qt translations are there
    QTest::addColumn<QStringList>("installed");  // ours, as file names; empty: none
    QTest::addColumn<QString>("qtInstalled");    // Qt's, empty: none
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("qtText");  // Qt's own "Cancel"
    QTest::newRow("German") << QByteArray("de_DE.UTF-8") << true << QStringList{"diag_de.qm"} << "qt_de.qm"
                            << "Kein Adapter ausgewählt" << "Abbrechen";
    QTest::newRow("German without Qt's catalogue") << QByteArray("de_DE.UTF-8") << false << QStringList{"diag_de.qm"}
                                                   << "" << "Kein Adapter ausgewählt" << "Cancel";
    // Debian's English catalogue holds no texts: Qt's own are English.
    QTest::newRow("English") << QByteArray("en_GB") << true << QStringList{"diag_en.qm"} << ""
                             << "No adapter selected" << "Cancel";
    QTest::newRow("C locale") << QByteArray("C.UTF-8") << false << QStringList{"diag_en.qm"} << ""
                              << "No adapter selected" << "Cancel";
    // No catalogue of ours fits French, so the window shows the bare key, while Qt's own catalogue
    // is still installed and turns "Cancel" into "Annuler".
    QTest::newRow("no catalogue of the language") << QByteArray("fr_FR") << true << QStringList{} << "qt_fr.qm"
                                                  << "NO_ADAPTER_SELECTED" << "Annuler";
}

void LanguageTest::installedCatalogues() {
    QFETCH(QByteArray, lang);
    QFETCH(bool, qtCatalogues);
    QFETCH(QStringList, installed);
    QFETCH(QString, qtInstalled);
    QFETCH(QString, text);
    QFETCH(QString, qtText);
    // noQt stays empty and serves as the Qt directory in the rows where Qt's translations are
    // absent.
    QTemporaryDir dir, noQt;
    for (const char* f : {"diag_en.qm", "diag_de.qm"})
        QVERIFY(QFile::copy(QStringLiteral(NP_RUN_DIR "/") + f, dir.filePath(f)));
    const QString qtDir = qtCatalogues ? qtCatalogueDirectory() : noQt.path();
    if (qtCatalogues) QVERIFY2(QFile::exists(qtDir + "/qt_de.qm"), "the Qt translations package is missing");
    for (const char* var : {"NICPROBE_LANG", "LC_ALL", "LC_MESSAGES"}) qunsetenv(var);
    qputenv("LANG", lang);
    resetLanguageChoice();
    // Has to be announced before the call that warns. The test also fails if the warning does not
    // come, so this checks the message as well as silencing it.
    if (!qtCatalogues && lang.startsWith("de"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no Qt catalogue for \"de\" in .*English"));
    QStringList expected;
    // Qt asks the translator installed last first. With Qt's catalogue ahead of ours in this list,
    // our text wins where both have one.
    if (!qtInstalled.isEmpty()) expected << QDir(qtDir).filePath(qtInstalled);
    for (const QString& f : installed) expected << dir.filePath(f);
    QCOMPARE(installCatalogues(*QCoreApplication::instance(), dir.path(), qtDir), expected);
    QCOMPARE(QCoreApplication::translate("HxDiagMainWindow", "NO_ADAPTER_SELECTED"), text);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtText);
    // Translators still installed would go on translating in the next row. The loop runs over a
    // list of its own, so deleting the children does not disturb it.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    resetLanguageChoice();
}

namespace {

struct UsedKey {
    QString context, key;
};

// Collects the keys by searching the source text, so a key built at run time or passed through a
// helper the patterns do not know is not found. Repeated keys stay in the list and are checked
// again.
QVector<UsedKey> keysUsed() {
    QVector<UsedKey> used;
    // Groups 1 and 2 are a context and its key. Group 3 is a key passed to windowText or
    // setKeyText, and group 4 one passed to noGuiText; these two name no context in the source.
    QRegularExpression call(
        "(?:translate|QT_TRANSLATE_NOOP)\\(\\s*\"([A-Za-z]+)\",\\s*\"([^\"]+)\"|(?:windowText\\(|setKeyText\\(\\w+(?:\\.\\w+)?, )\"([^\"]+)\""
        "|noGuiText\\(\"([^\"]+)\"");
    const QRegularExpression tableRow("\\{(?:ui\\.\\w+|advancedTab_),\\s*((?:(?:\"[A-Z][A-Z0-9_]*\"|nullptr),?\\s*)+)\\}");
    const QRegularExpression quoted("\"([A-Z][A-Z0-9_]*)\"");
    // Without a subdirectory flag, the iterator visits only the files directly in this directory.
    QDirIterator it(QStringLiteral(NP_SOURCE_DIR "/gui/src"), {"*.cpp", "*.h"});
    while (it.hasNext()) {
        QFile f(it.next());
        f.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = call.globalMatch(text); m.hasNext();) {
            auto x = m.next();
            // Groups that took no part in a match have length 0, so the filled one tells which
            // call was found and thus which context to add.
            if (x.capturedLength(4)) used.append({"NoGUIText", x.captured(4)});  // the start-up texts
            else if (x.capturedLength(3)) used.append({"HxDiagMainWindow", x.captured(3)});
            else used.append({x.captured(1), x.captured(2)});
        }
        // The window's text tables: {ui.widget, "KEY", ...} rows.
        for (auto m = tableRow.globalMatch(text); m.hasNext();)
            for (auto k = quoted.globalMatch(m.next().captured(1)); k.hasNext();)
                used.append({"HxDiagMainWindow", k.next().captured(1)});
    }
    // The test list's names, menu entries, accelerators and labels.
    QFile t(QStringLiteral(NP_SOURCE_DIR "/data/testinfofile.xml"));
    t.open(QIODevice::ReadOnly);
    QRegularExpression key("<(testname|menuentry|accel|label)>([^<]+)</");
    for (auto m = key.globalMatch(QString::fromUtf8(t.readAll())); m.hasNext();)
        used.append({"HxDiagMainWindow", m.next().captured(2)});
    // The store's messages.
    for (const char* k : {"CONFIG_OPEN_FAILED %1 %2", "AIF_OPEN_FAILED %1 %2", "TIF_OPEN_FAILED %1 %2",
                          "XML_FILE_MALFORMED %1 %2 %3"})
        used.append(UsedKey{"CAdapterInfo", k});
    // Entries written by hand do not follow the sources: if one of these messages is renamed or
    // gets another argument, it has to be changed here too.
    used.append(UsedKey{"ConfigParser", "CONFIG_WRONG_VERSION"});
    used.append(UsedKey{"AdapterInfoParser", "AIF_WRONG_VERSION"});
    used.append(UsedKey{"TestInfoParser", "TIF_WRONG_VERSION"});
    return used;
}

// Sorting allows a translation to reorder its arguments: "%2 in %1" equals "%1 %2". Repeats count,
// so "%1 %1" does not equal "%1".
QStringList arguments(const QString& s) {
    QStringList a;
    for (auto m = QRegularExpression("%\\d").globalMatch(s); m.hasNext();) a << m.next().captured(0);
    a.sort();
    return a;
}

}  // namespace

void LanguageTest::everyKeyHasBothTranslations() {
    const QVector<UsedKey> used = keysUsed();
    // Guards against passing without checking anything: if a path or a pattern no longer fits, few
    // keys are found and the loop below would have nothing to complain about.
    QVERIFY(used.size() > 100);
    QStringList missing;
    for (const char* lang : {"en", "de"}) {
        QTranslator t;
        QVERIFY(t.load(QStringLiteral(NP_RUN_DIR "/diag_") + lang + ".qm"));
        for (const UsedKey& u : used) {
            // Asking the translator directly gives an empty text for an unknown key, where
            // QCoreApplication::translate would return the key itself and hide the gap.
            const QString text = t.translate(u.context.toUtf8().constData(), u.key.toUtf8().constData());
            if (text.isEmpty())
                missing << QString("%1: %2 / %3").arg(lang, u.context, u.key);
            else if (arguments(text) != arguments(u.key))
                missing << QString("%1: %2 / %3: arguments differ in \"%4\"").arg(lang, u.context, u.key, text);
        }
    }
    // The gaps of both languages are gathered first, so that one run names them all.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
}

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
