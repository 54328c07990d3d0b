// The configuration store: everything that varies between products, read
// once at start from the three XML data files (config.xml,
// adapterinfofile.xml, testinfofile.xml) and looked up by the window.
//
// One instance lives for the whole process (CAdapterInfo::instance()); tests
// make their own. Numbers a file does not give are 0, texts it does not give
// are empty. A file that cannot be opened or is not well-formed XML is
// reported through the store's reporter (file, and for a malformed file the
// line and what was wrong: "XML_FILE_MALFORMED %1 %2 %3") and leaves the
// store as it was: nothing of a broken file is kept.
#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A {vendor, device} pair of config.xml; device 0 stands for every device of
// the vendor.
struct IdPair {
    quint32 vendor = 0;
    quint32 device = 0;
    bool operator==(const IdPair& o) const { return vendor == o.vendor && device == o.device; }
};

// One adapter model of adapterinfofile.xml, keyed by its id pattern.
struct AdapterRecord {
    QString idPattern;  // "VVVV:DDDD:SSSS:UUUU", upper case, fields may hold "*" or "?"
    QString name;
    QString info;
    QString connector;
    QString medium;
    QString pixmap;     // file name under the base path
    QVector<int> items; // information item numbers
    QVector<int> tests; // test-list entry numbers in test-page order
};

// An adapter-specific information item ("misc_conf") in the chosen language.
struct InfoItem {
    int type = 0;
    QString unit;
    QString label;
};

struct SubTestRecord {
    QString label;  // message key
    QString hint;
    int number = 0; // the test number dispatched: test base + sub-test index
};

// One test-list entry of testinfofile.xml. The entry number (the map key) is
// only the list's own numbering; what the engine runs are the sub-test
// numbers, so the two are separate number spaces.
struct TestRecord {
    QString testName;   // message key
    QString pixmap;
    QString accel;      // message key
    QString menuEntry;  // message key
    int testBase = 0;
    int advanced = 0;   // non-zero: shown in advanced mode only
    int allTests = 0;   // 1: part of an all-tests run
    int allowLoop = 0;  // 1: may be looped
    QVector<SubTestRecord> subTests;
};

// What the store reports to the user: a message key of a translation
// context with the arguments for %1, %2, ...
struct ConfigReport {
    const char* context;
    QString key;
    QStringList args;
};

class CAdapterInfo {
    Q_DECLARE_TR_FUNCTIONS(CAdapterInfo)

public:
    // Receives every message the readers raise. The default shows a critical
    // message box captioned with the program title (name()).
    using Reporter = std::function<void(const ConfigReport&)>;

    static CAdapterInfo& instance();

    CAdapterInfo();
    void setReporter(Reporter r);
    // Caption of the default reporter's message boxes (the program title);
    // until set, the configured program name.
    void setCaption(const QString& caption);

    // Each returns false when the file could not be opened or is malformed
    // (after its message); a wrong version is reported and still counts as
    // read. The language code is compared in upper case, "en" is the
    // fallback.
    bool loadConfig(const QString& fileName);
    bool loadAdapterInfo(const QString& fileName, const QString& language);
    bool loadTestInfo(const QString& fileName, const QString& language);

    // A key is "%4.4X:%4.4X:%4.4X:%4.4X" of vendor, device, subsystem vendor
    // and subsystem id.
    static QString adapterKey(quint16 vendor, quint16 device, quint16 subVendor, quint16 subDevice);
    const AdapterRecord* findAdapter(const QString& key) const;
    bool isKnownAdapter(const QString& key) const { return findAdapter(key) != nullptr; }
    QString adapterName(const QString& key) const;
    QString adapterPixmap(const QString& key) const;
    QVector<int> adapterItems(const QString& key) const;
    QVector<int> adapterTests(const QString& key) const;
    const InfoItem* informationItem(int number) const;
    const TestRecord* testInfo(int number) const;

    // config.xml
    const QString& name() const { return c_.name; }
    const QString& exeName() const { return c_.exeName; }
    const QString& basePath() const { return c_.basePath; }
    const QString& logPath() const { return c_.logPath; }
    const QString& logExt() const { return c_.logExt; }
    const QString& scriptPath() const { return c_.scriptPath; }
    const QStringList& scriptExts() const { return c_.scriptExts; }
    const QString& flashPath() const { return c_.flashPath; }
    const QStringList& flashExts() const { return c_.flashExts; }
    int flashSize() const { return c_.flashSize; }  // bytes
    const QString& helpPath() const { return c_.helpPath; }
    const QString& helpFile() const { return c_.helpFile; }
    const QString& pciConfPath() const { return c_.pciConfPath; }
    const QStringList& pciConfExts() const { return c_.pciConfExts; }
    const QString& splashScreen() const { return c_.splashScreen; }
    // Timer intervals in milliseconds; a missing, zero or tiny value would
    // make a timer spin on the window thread, so both read at least
    // kMinIntervalMs.
    int pollInterval() const;
    int statisticInterval() const;
    const QVector<IdPair>& idPairs() const { return c_.idPairs; }
    // name joined under the base path with "/"
    QString underBasePath(const QString& fileName) const;
    // Creates the configured folders under the base path (log, PCI dump,
    // flash images, scripts) that do not exist yet; the ones that could not
    // be made. A file dialog started in a missing folder would offer the
    // folder's name as the file name.
    QStringList createFolders() const;

    const QMap<QString, AdapterRecord>& adapters() const { return adapters_; }
    const QMap<int, InfoItem>& informationItems() const { return items_; }
    const QMap<int, TestRecord>& tests() const { return tests_; }

    static constexpr int kMaxExtensions = 10;
    static constexpr int kMinIntervalMs = 100;

    // What config.xml gives, as one record (the parser fills a copy and the
    // store takes it only when the whole file was read).
    struct Config {
        QString name, exeName, basePath, logPath, logExt, scriptPath, flashPath;
        QString helpPath, helpFile, pciConfPath, splashScreen;
        QStringList scriptExts, flashExts, pciConfExts;
        int flashSize = 0;
        int pollInterval = 0;
        int statisticInterval = 0;
        QVector<IdPair> idPairs;
    };
    const Config& config() const { return c_; }

private:
    Config c_;
    QMap<QString, AdapterRecord> adapters_;
    QMap<int, InfoItem> items_;
    QMap<int, TestRecord> tests_;
    Reporter report_;
    QString caption_;
};

// True when the key's four fields match the pattern's: a pattern field "*"
// matches anything, otherwise equal length and each character equal or "?".
bool adapterPatternMatches(const QString& pattern, const QString& key);
