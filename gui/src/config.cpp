// The configuration store: loading the three data files and the lookups the
// window makes.
#include "config.h"

#include <QDir>

#include <QFile>
#include <QMessageBox>

#include "xmlparsers.h"

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace {

// ConfigReport stores the context as a bare char pointer, so a context must be a string that
// outlives the report, as a literal does.
const char* const kStoreContext = "CAdapterInfo";

void showCritical(const QString& caption, const ConfigReport& r) {
    // translate() hands back the key itself when no translation is installed, and since the key
    // carries its own %1 and %2, the file name and error text still show. Each arg() fills the
    // lowest marker left, so the order of r.args decides which value lands where.
    QString text = QCoreApplication::translate(r.context, r.key.toUtf8().constData());
    for (const QString& a : r.args)
        text = text.arg(a);
    QMessageBox::critical(nullptr, caption, text, QMessageBox::Ok);
}

// Opens one data file; on failure reports `openKey` with the file name and
// the system's text for the error.
bool openDataFile(QFile& file, const char* openKey, const CAdapterInfo::Reporter& report) {
    if (file.open(QIODevice::ReadOnly))
        return true;
    report({kStoreContext, QLatin1String(openKey), {file.fileName(), file.errorString()}});
    return false;
}

// Parses one open file. A wrong version is reported under the reader's own
// context and counts as read; a file that is not well-formed is reported with
// its line and the reader's complaint and counts as not read.
bool parseDataFile(QFile& file, XmlFileHandler& handler, const char* readerContext,
                   const char* versionKey, const CAdapterInfo::Reporter& report) {
    if (!parseXmlFile(file, handler)) {
        report({kStoreContext, QStringLiteral("XML_FILE_MALFORMED %1 %2 %3"),
                {file.fileName(), QString::number(handler.errorLine()), handler.errorText()}});
        return false;
    }
    if (handler.wrongVersion())
        report({readerContext, QLatin1String(versionKey), {}});
    return true;
}

// Reads a per-language file for `language`, and once more for "en" when the
// file has no section of that language. A parse that a wrong version stopped
// is not repeated: the rest of that file is not read.
template <class Parser, class Data>
bool readForLanguage(const QString& fileName, const QString& language, const char* openKey,
                     const char* readerContext, const char* versionKey,
                     const CAdapterInfo::Reporter& report, Data& out) {
    // Asking for "de" reads the file with "de" and, if that section is missing, opens and parses
    // it afresh with "en". Asking for "en" or "EN" ends after one pass. If even "en" is not found
    // the function still returns true, with whatever the last pass collected.
    for (const QString& lang : {language, QStringLiteral("en")}) {
        QFile file(fileName);
        if (!openDataFile(file, openKey, report))
            return false;
        Parser parser(lang);
        if (!parseDataFile(file, parser, readerContext, versionKey, report))
            return false;
        // Copied ahead of the test, so a pass ended by a wrong version also delivers its data; a
        // later pass overwrites an earlier one.
        out = parser.result;
        if (parser.result.languageFound || parser.wrongVersion() || lang.toUpper() == QLatin1String("EN"))
            break;
    }
    return true;
}

}  // namespace

CAdapterInfo& CAdapterInfo::instance() {
    static CAdapterInfo store;
    return store;
}

CAdapterInfo::CAdapterInfo() {
    // The caption is picked when a message is shown, so a name loaded from config.xml after
    // construction is used; if the first config.xml fails to load, only setCaption() can supply
    // one.
    report_ = [this](const ConfigReport& r) {
        showCritical(caption_.isEmpty() ? c_.name : caption_, r);
    };
}

void CAdapterInfo::setReporter(Reporter r) { report_ = std::move(r); }

void CAdapterInfo::setCaption(const QString& caption) { caption_ = caption; }

bool CAdapterInfo::loadConfig(const QString& fileName) {
    QFile file(fileName);
    if (!openDataFile(file, "CONFIG_OPEN_FAILED %1 %2", report_))
        return false;
    ConfigParser parser;
    if (!parseDataFile(file, parser, "ConfigParser", "CONFIG_WRONG_VERSION", report_))
        return false;
    c_ = parser.result;
    return true;
}

bool CAdapterInfo::loadAdapterInfo(const QString& fileName, const QString& language) {
    // Both maps come from one local result and are replaced only on success, so adapters and items
    // stay from the same pass, and a failed reload leaves the previous ones.
    AdapterInfoData result;
    if (!readForLanguage<AdapterInfoParser>(fileName, language, "AIF_OPEN_FAILED %1 %2", "AdapterInfoParser",
                         "AIF_WRONG_VERSION", report_, result))
        return false;
    adapters_ = result.adapters;
    items_ = result.items;
    return true;
}

bool CAdapterInfo::loadTestInfo(const QString& fileName, const QString& language) {
    TestInfoData result;
    if (!readForLanguage<TestInfoParser>(fileName, language, "TIF_OPEN_FAILED %1 %2", "TestInfoParser",
                         "TIF_WRONG_VERSION", report_, result))
        return false;
    tests_ = result.tests;
    return true;
}

QString CAdapterInfo::adapterKey(quint16 vendor, quint16 device, quint16 subVendor,
                                 quint16 subDevice) {
    // The precision pads with zeros: 0x5 becomes "0005". The letters are upper case and the
    // matching is case-sensitive, so patterns need upper case too.
    return QString::asprintf("%4.4X:%4.4X:%4.4X:%4.4X", vendor, device, subVendor, subDevice);
}

bool adapterPatternMatches(const QString& pattern, const QString& key) {
    const QStringList p = pattern.split(QLatin1Char(':'));
    const QStringList k = key.split(QLatin1Char(':'));
    if (p.size() != 4 || k.size() != 4)
        return false;
    for (int f = 0; f < 4; ++f) {
        if (p[f] == QLatin1String("*"))
            continue;
        if (p[f].size() != k[f].size())
            return false;
        for (int i = 0; i < p[f].size(); ++i)
            if (p[f][i] != QLatin1Char('?') && p[f][i] != k[f][i])
                return false;
    }
    return true;
}

const AdapterRecord* CAdapterInfo::findAdapter(const QString& key) const {
    // QMap walks its keys in sorted order and the first match wins, not the most specific: "*"
    // sorts before digits and letters, so "AAAA:*:*:*" is found ahead of "AAAA:4362:*:*". The
    // returned pointer is good until loadAdapterInfo() replaces the map.
    for (auto it = adapters_.cbegin(); it != adapters_.cend(); ++it)
        if (adapterPatternMatches(it.key(), key))
            return &it.value();
    return nullptr;
}

QString CAdapterInfo::adapterName(const QString& key) const {
    const AdapterRecord* a = findAdapter(key);
    return a ? a->name : QString();
}

QString CAdapterInfo::adapterPixmap(const QString& key) const {
    const AdapterRecord* a = findAdapter(key);
    return a ? a->pixmap : QString();
}

QVector<int> CAdapterInfo::adapterItems(const QString& key) const {
    const AdapterRecord* a = findAdapter(key);
    return a ? a->items : QVector<int>();
}

QVector<int> CAdapterInfo::adapterTests(const QString& key) const {
    const AdapterRecord* a = findAdapter(key);
    return a ? a->tests : QVector<int>();
}

const InfoItem* CAdapterInfo::informationItem(int number) const {
    auto it = items_.constFind(number);
    return it == items_.cend() ? nullptr : &it.value();
}

const TestRecord* CAdapterInfo::testInfo(int number) const {
    auto it = tests_.constFind(number);
    return it == tests_.cend() ? nullptr : &it.value();
}

int CAdapterInfo::pollInterval() const { return qMax(c_.pollInterval, kMinIntervalMs); }

int CAdapterInfo::statisticInterval() const { return qMax(c_.statisticInterval, kMinIntervalMs); }

QString CAdapterInfo::underBasePath(const QString& fileName) const {
    return c_.basePath.isEmpty() ? fileName : c_.basePath + QLatin1Char('/') + fileName;
}

QT_WARNING_POP

QStringList CAdapterInfo::createFolders() const {
    QStringList failed;
    for (const QString* folder : {&c_.logPath, &c_.pciConfPath, &c_.flashPath, &c_.scriptPath}) {
        // Without this skip an unset folder would turn into the base path with a slash, and
        // mkpath() would create the base folder itself. mkpath() also makes missing parents and
        // succeeds on a folder that exists.
        if (folder->isEmpty()) continue;
        const QString path = underBasePath(*folder);
        if (!QDir().mkpath(path)) failed << path;
    }
    return failed;
}
