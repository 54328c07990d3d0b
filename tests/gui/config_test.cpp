// The data-file readers: each element rule, the messages, broken files, and
// the shipped data files against the default machine and the engine's tests.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "config.h"

namespace {

// Fixture made anew for a test or a data row: a store, the reports it sent, and a temporary
// directory that Qt deletes with its files when the fixture goes out of scope. Sizes checked on
// reports therefore count from an empty list.
struct Loaded {
    CAdapterInfo store;
    QVector<ConfigReport> reports;
    QTemporaryDir dir;
    Loaded() {
        // The lambda holds this object's address, so the fixture must stay where it was built
        // while the store can still report. The QTemporaryDir member, which cannot be copied, also
        // keeps the struct from being copied.
        store.setReporter([this](const ConfigReport& r) { reports.append(r); });
    }
    // Returns the full path, ready for a loader. The local QFile flushes and closes when the
    // function returns, so a loader called with the result sees the whole text. Writing the same
    // name again replaces the old content.
    QString write(const char* name, const QByteArray& text) {
        QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
};

// Puts the body inside an otherwise valid version 1.0 file. The body is pasted in as it stands, so
// a row may close the configuration element and open it again to place something outside it.
QByteArray configFile(const QByteArray& body) {
    return "<?xml version=\"1.0\"?>\n<configfile version=\"1.0\">\n<configuration>\n" + body +
           "\n</configuration>\n</configfile>\n";
}

}  // namespace

// Qt Test runs the private slots. A slot whose name ends in _data fills the table for the slot of
// the same name, which then runs once per row. The class has no fields; the slots build their own
// fixtures, so they do not depend on their order.
class ConfigTest : public QObject {
    Q_OBJECT
private slots:
    void configValues_data();
    void configValues();
    void extensionsStopAtTen();
    void vendorEntries();
    void intervalsHaveAFloor();
    void wrongVersionIsReportedAndStopsTheFile_data();
    void wrongVersionIsReportedAndStopsTheFile();
    void missingFileIsReportedWithTheSystemText();
    void malformedFileIsReportedAndKeepsNothing_data();
    void malformedFileIsReportedAndKeepsNothing();
    void adapterRecordsAndPatterns_data();
    void adapterRecordsAndPatterns();
    void informationItemsOfTheLanguage();
    void testRecordsAndSubTestNumbers();
    void numbersBeyondAnIntAreAnErrorAtTheirLine_data();
    void numbersBeyondAnIntAreAnErrorAtTheirLine();
    void languageFallsBackToEnglish();
    void shippedFilesDescribeTheMachineAndTheEngine();
    void shippedFilesOfferEachBoardOnlyWhatItCanRun();
};

// The field column picks the getter that configValues reads, and expected is that getter's result
// as text, numbers included.
void ConfigTest::configValues_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << QByteArray("<name>Probe</name>") << "name" << "Probe";
    // Two checks in one row: the path after the empty element is still read, and the expected "L"
    // without a trailing "?" shows that the empty extension left logExt() empty.
    QTest::newRow("empty log_ext keeps the rest") << QByteArray("<log_ext></log_ext><logpath>L</logpath>")
                                                  << "logpath" << "L";
    // The file gives kilobytes and the store gives bytes: 1024 * 1024 = 1048576.
    QTest::newRow("flash_size in kilobytes") << QByteArray("<flash_size>1024</flash_size>") << "flash" << "1048576";
    QTest::newRow("unreadable number is 0") << QByteArray("<flash_size>lots</flash_size>") << "flash" << "0";
    // The body closes the configuration element early, so the name stands directly under
    // configfile. Opening the element again keeps the file well-formed, because the wrapper still
    // adds its own closing tag.
    QTest::newRow("outside configuration ignored") << QByteArray("</configuration><name>X</name><configuration>")
                                                   << "name" << "";
    QTest::newRow("names are case-sensitive") << QByteArray("<Name>X</Name>") << "name" << "";
    // An XML reader may hand over such text in pieces around the entity, so a parser that kept
    // just the last piece would lose "A &".
    QTest::newRow("entity split text kept whole") << QByteArray("<name>A &amp; B</name>") << "name" << "A & B";
    // The base path has no trailing slash, so the join has to supply one. "under" is none of the
    // names tested for in configValues and reaches its last branch.
    QTest::newRow("basepath join") << QByteArray("<basepath>/opt/np</basepath>") << "under" << "/opt/np/images/x.png";
}

void ConfigTest::configValues() {
    QFETCH(QByteArray, body);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    Loaded l;
    QVERIFY(l.store.loadConfig(l.write("config.xml", configFile(body))));
    // The "?" is a marker: it is added when logExt() is not empty, so an unwanted extension spoils
    // the comparison of the path.
    QString got = field == "name" ? l.store.name()
                  : field == "logpath" ? l.store.logPath() + (l.store.logExt().isEmpty() ? "" : "?")
                  : field == "flash" ? QString::number(l.store.flashSize())
                                     : l.store.underBasePath("images/x.png");
    QCOMPARE(got, expected);
    // Unknown elements and unreadable numbers are passed over silently; no row here may cause a
    // report.
    QVERIFY(l.reports.isEmpty());
}

void ConfigTest::extensionsStopAtTen() {
    QByteArray body;
    // Eleven extensions, .s0 to .s10, one more than the store keeps. The checks on both ends show
    // that the surplus last one is dropped and the earlier ones are not pushed out.
    for (int i = 0; i < 11; ++i) body += "<script_ext>.s" + QByteArray::number(i) + "</script_ext>";
    Loaded l;
    QVERIFY(l.store.loadConfig(l.write("config.xml", configFile(body))));
    QCOMPARE(l.store.scriptExts().size(), 10);
    QCOMPARE(l.store.scriptExts().first(), QString(".s0"));
    QCOMPARE(l.store.scriptExts().last(), QString(".s9"));
}

void ConfigTest::vendorEntries() {
    Loaded l;
    // The vendor may stand in a vendor or an id attribute, in either case of hex digits. The
    // device list has spaces and an empty part between two commas.
    QVERIFY(l.store.loadConfig(l.write("config.xml", configFile(
        "<vendor_id>FFFF</vendor_id>"
        "<vendor_entry vendor=\"1d5a\">4300, 4320,,4340</vendor_entry>"
        "<vendor_entry id=\"1E2B\"></vendor_entry>"
        "<vendor_entry/>"))));
    // The empty list part gives no pair, but an entry without devices still gives one with device
    // 0, and an entry without attributes gives {0, 0}. The separate vendor_id element adds
    // nothing. The pairs compare in file order.
    const QVector<IdPair> want = {{0x1D5A, 0x4300}, {0x1D5A, 0x4320}, {0x1D5A, 0x4340},
                                  {0x1E2B, 0}, {0, 0}};
    QCOMPARE(l.store.idPairs(), want);
}

void ConfigTest::intervalsHaveAFloor() {
    Loaded l;
    QVERIFY(l.store.loadConfig(l.write("config.xml", configFile("<poll_interval>0</poll_interval>"))));
    // A written 0 is raised to the floor, just as a missing element is.
    QCOMPARE(l.store.pollInterval(), CAdapterInfo::kMinIntervalMs);
    QCOMPARE(l.store.statisticInterval(), CAdapterInfo::kMinIntervalMs);  // missing
    // A second load into the same store replaces the interval, and 1500 is expected back
    // unchanged.
    QVERIFY(l.store.loadConfig(l.write("c2.xml", configFile("<poll_interval>1500</poll_interval>"))));
    QCOMPARE(l.store.pollInterval(), 1500);
}

void ConfigTest::wrongVersionIsReportedAndStopsTheFile_data() {
    // Selects the loader: 0 for the configuration, 1 for the adapter file, 2 for the test file.
    QTest::addColumn<int>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("key");
    QTest::newRow("config 2.0") << 0 << QByteArray("<configfile version=\"2.0\"><configuration><name>X</name></configuration></configfile>")
                                << "ConfigParser" << "CONFIG_WRONG_VERSION";
    // A missing version attribute counts as a wrong one.
    QTest::newRow("config no version") << 0 << QByteArray("<configfile><configuration><name>X</name></configuration></configfile>")
                                       << "ConfigParser" << "CONFIG_WRONG_VERSION";
    QTest::newRow("adapters") << 1 << QByteArray("<adapterinfofile version=\"0.9\"><adapter><id>1:2:3:4</id></adapter></adapterinfofile>")
                              << "AdapterInfoParser" << "AIF_WRONG_VERSION";
    QTest::newRow("tests") << 2 << QByteArray("<testinfo version=\"x\"><testcases lang=\"EN\"><testcase number=\"1\"/></testcases></testinfo>")
                           << "TestInfoParser" << "TIF_WRONG_VERSION";
}

void ConfigTest::wrongVersionIsReportedAndStopsTheFile() {
    QFETCH(int, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, context);
    QFETCH(QString, key);
    Loaded l;
    QString path = l.write("f.xml", text);
    bool ok = file == 0 ? l.store.loadConfig(path)
              : file == 1 ? l.store.loadAdapterInfo(path, "de") : l.store.loadTestInfo(path, "de");
    QVERIFY(ok);  // a wrong version still counts as read
    QCOMPARE(l.reports.size(), 1);  // once, even though "de" is missing
    QCOMPARE(QString(l.reports[0].context), context);
    QCOMPARE(l.reports[0].key, key);
    // The rows carry a name, an adapter or a test that a right version would have let in. The test
    // row's EN block would have served "de" through the fallback, so an empty store shows that
    // reading stopped at the version.
    QVERIFY(l.store.name().isEmpty());
    QVERIFY(l.store.adapters().isEmpty());
    QVERIFY(l.store.tests().isEmpty());
}

void ConfigTest::missingFileIsReportedWithTheSystemText() {
    // The placeholders belong to the key itself: %1 takes the path and %2 the system's error text,
    // which are args 0 and 1 below.
    const struct { int file; const char* key; } rows[] = {
        {0, "CONFIG_OPEN_FAILED %1 %2"}, {1, "AIF_OPEN_FAILED %1 %2"}, {2, "TIF_OPEN_FAILED %1 %2"}};
    for (const auto& r : rows) {
        // A new fixture per pass, so the count of one report belongs to this loader alone.
        Loaded l;
        QString path = l.dir.filePath("absent.xml");
        bool ok = r.file == 0 ? l.store.loadConfig(path)
                  : r.file == 1 ? l.store.loadAdapterInfo(path, "en") : l.store.loadTestInfo(path, "en");
        // Unlike a wrong version, a file that cannot be opened makes the loader return false. The
        // report's context also differs: it names the store, not one of the parsers.
        QVERIFY(!ok);
        QCOMPARE(l.reports.size(), 1);
        QCOMPARE(QString(l.reports[0].context), QString("CAdapterInfo"));
        QCOMPARE(l.reports[0].key, QString(r.key));
        QCOMPARE(l.reports[0].args.value(0), path);
        QVERIFY(!l.reports[0].args.value(1).isEmpty());
    }
}

void ConfigTest::malformedFileIsReportedAndKeepsNothing_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::newRow("unclosed element") << QByteArray("<configfile version=\"1.0\">\n<configuration>\n<name>X</name>\n<logpath>L\n</configuration></configfile>") << 5;
    QTest::newRow("truncated") << QByteArray("<configfile version=\"1.0\">\n<configuration>\n<name>X</name>\n") << 4;
    QTest::newRow("empty file") << QByteArray("") << 0;
    QTest::newRow("not xml") << QByteArray("name=X\n") << 1;
}

void ConfigTest::malformedFileIsReportedAndKeepsNothing() {
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    Loaded l;
    // A good file goes in first, so that the last check can tell "left untouched" from "emptied by
    // the failed load".
    QVERIFY(l.store.loadConfig(l.write("good.xml", configFile("<name>Good</name>"))));
    QString path = l.write("bad.xml", text);
    QVERIFY(!l.store.loadConfig(path));
    QCOMPARE(l.reports.size(), 1);
    QCOMPARE(l.reports[0].key, QString("XML_FILE_MALFORMED %1 %2 %3"));
    QCOMPARE(l.reports[0].args.value(0), path);
    if (line > 0) QCOMPARE(l.reports[0].args.value(1).toInt(), line);
    QVERIFY(!l.reports[0].args.value(2).isEmpty());
    QCOMPARE(l.store.name(), QString("Good"));  // nothing of the broken file
}

// Patterns and keys have four fields parted by colons; the pattern goes into the file and the key
// is looked up afterwards.
void ConfigTest::adapterRecordsAndPatterns_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("match");
    QTest::newRow("exact") << "1D5A:4320:1D5A:4321" << "1D5A:4320:1D5A:4321" << true;
    QTest::newRow("other subsystem") << "1D5A:4320:1D5A:4321" << "1D5A:4320:1D5A:4322" << false;
    QTest::newRow("vendor with stars") << "1D5A:*:*:*" << "1D5A:4360:1D5A:4362" << true;
    QTest::newRow("star vendor other") << "1D5A:*:*:*" << "1E2B:0A10:1E2B:0001" << false;
    // The pattern is written in lower case and the key in upper case, yet they must match.
    QTest::newRow("lower case stored upper") << "1d5a:43a0:1d5a:*" << "1D5A:43A0:1D5A:0001" << true;
    QTest::newRow("?? matches the low byte") << "1D5A:43??:*:*" << "1D5A:43FF:0000:0000" << true;
    QTest::newRow("?? needs the high byte") << "1D5A:43??:*:*" << "1D5A:4400:0000:0000" << false;
    // 432 has three characters and 4320 has four; a pattern field must cover the whole key field,
    // not just its beginning.
    QTest::newRow("field length counts") << "1D5A:432:*:*" << "1D5A:4320:0000:0000" << false;
}

void ConfigTest::adapterRecordsAndPatterns() {
    QFETCH(QString, pattern);
    QFETCH(QString, key);
    QFETCH(bool, match);
    Loaded l;
    // The number lists hold stray spaces and a trailing comma on purpose. They must read as 3, 1,
    // 2 and 101, 1, in the order written and without an extra 0 for the empty end.
    QByteArray text = "<adapterinfofile version=\"1.0\"><adapter><id>" + pattern.toUtf8() +
                      "</id><name>N</name><pixmap>p.png</pixmap><miscconfig> 3, 1 ,2 </miscconfig>"
                      "<testcases>101, 1,</testcases></adapter></adapterinfofile>";
    QVERIFY(l.store.loadAdapterInfo(l.write("a.xml", text), "en"));
    QCOMPARE(l.store.isKnownAdapter(key), match);
    // A key that no pattern matches gives empty results from the getters, not an error.
    QCOMPARE(l.store.adapterName(key), match ? QString("N") : QString());
    QCOMPARE(l.store.adapterPixmap(key), match ? QString("p.png") : QString());
    QCOMPARE(l.store.adapterItems(key), match ? QVector<int>({3, 1, 2}) : QVector<int>());
    QCOMPARE(l.store.adapterTests(key), match ? QVector<int>({101, 1}) : QVector<int>());
}

void ConfigTest::informationItemsOfTheLanguage() {
    Loaded l;
    // Item 1 stands in both language blocks and twice in the DE block, so the checks show which
    // block was taken and which of two equal numbers stays.
    QByteArray text = "<adapterinfofile version=\"1.0\">"
        "<miscconfiginfo lang=\"EN\"><misc_conf n=\"1\"><type>2</type><unit>  KB </unit><label>RAM</label></misc_conf></miscconfiginfo>"
        "<miscconfiginfo lang=\"DE\"><misc_conf n=\"1\"><type>3</type><unit>KB</unit><label>Speicher</label></misc_conf>"
        "<misc_conf><label>no number</label></misc_conf>"
        "<misc_conf n=\"1\"><label>later wins</label></misc_conf></miscconfiginfo>"
        "</adapterinfofile>";
    QString path = l.write("a.xml", text);
    // "en" finds the block marked "EN", so the case of the language code does not matter.
    QVERIFY(l.store.loadAdapterInfo(path, "en"));
    QVERIFY(l.store.informationItem(1));
    QCOMPARE(l.store.informationItem(1)->type, 2);
    QCOMPARE(l.store.informationItem(1)->unit, QString("KB"));
    QCOMPARE(l.store.informationItem(1)->label, QString("RAM"));
    // The EN block has no item 0, and the lookup answers with a null pointer; callers must test it
    // before use.
    QVERIFY(!l.store.informationItem(0));
    // Loading again in another language replaces the items. The DE entry without an n attribute
    // becomes item 0, and the second item 1 takes the place of "Speicher".
    QVERIFY(l.store.loadAdapterInfo(path, "de"));
    QCOMPARE(l.store.informationItem(1)->label, QString("later wins"));
    QCOMPARE(l.store.informationItem(0)->label, QString("no number"));
}

void ConfigTest::testRecordsAndSubTestNumbers() {
    Loaded l;
    // Two entries that try the order of elements: a label before the first sub-test, a label after
    // the last one, and in the second entry a base that follows its sub-test.
    QByteArray text = "<testinfo version=\"1.0\"><testcases lang=\"EN\">"
        "<testcase number=\"701\"><test_base>700</test_base><testname>TEST_PCI</testname>"
        "<pixmap>t.png</pixmap><accel>ACCEL_PCI</accel><menuentry>MENU_PCI</menuentry>"
        "<advanced>1</advanced><all_tests>1</all_tests><allow_loop>0</allow_loop>"
        "<label>FIRST_LABEL</label>"
        "<subtestcase index=\"1\"><hint>h1</hint></subtestcase>"
        "<subtestcase index=\"4\"><label>L4</label><hint>h4</hint></subtestcase>"
        "<subtestcase><label>L0</label></subtestcase>"
        "<label>STRAY</label></testcase>"
        "<testcase number=\"2\"><subtestcase index=\"9\"/><test_base>1900</test_base></testcase>"
        "</testcases></testinfo>";
    QVERIFY(l.store.loadTestInfo(l.write("t.xml", text), "en"));
    const TestRecord* t = l.store.testInfo(701);
    QVERIFY(t);
    QCOMPARE(t->testName, QString("TEST_PCI"));
    QCOMPARE(t->pixmap, QString("t.png"));
    QCOMPARE(t->accel, QString("ACCEL_PCI"));
    QCOMPARE(t->menuEntry, QString("MENU_PCI"));
    QCOMPARE(t->testBase, 700);
    QCOMPARE(t->advanced, 1);
    QCOMPARE(t->allTests, 1);
    QCOMPARE(t->allowLoop, 0);
    QCOMPARE(t->subTests.size(), 3);
    QCOMPARE(t->subTests[0].label, QString("FIRST_LABEL"));  // written before the first sub-test
    QCOMPARE(t->subTests[0].hint, QString("h1"));
    QCOMPARE(t->subTests[0].number, 701);
    QCOMPARE(t->subTests[1].label, QString("L4"));
    // A sub-test's number is the base plus its index: 700 + 4 = 704. The next one has no index,
    // counts as 0 and gets 700.
    QCOMPARE(t->subTests[1].number, 704);
    QCOMPARE(t->subTests[2].number, 700);
    // The stray label of 701 does not reach the next entry; a base written
    // after the sub-tests still numbers them.
    const TestRecord* u = l.store.testInfo(2);
    QVERIFY(u);
    QCOMPARE(u->subTests.size(), 1);
    QVERIFY(u->subTests[0].label.isEmpty());
    // 1900 + 9. The base was unknown when the sub-test was read, so the sum cannot be fixed before
    // the rest of the entry has been seen.
    QCOMPARE(u->subTests[0].number, 1909);
    // 700 is a base and a sub-test number, but records are looked up by the testcase number.
    QVERIFY(!l.store.testInfo(700));
}

// A test number the engine would get must fit an int: the base and an index
// that do, but whose sum does not (it used to wrap), and a number too large
// on its own (it used to read as 0) stop the file as an error at their line.
void ConfigTest::numbersBeyondAnIntAreAnErrorAtTheirLine_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("line");
    // 2147483000 + 1000 = 2147484000, above the int limit of 2147483647. The line is the
    // sub-test's, the third of the entry.
    QTest::newRow("base plus index") << QByteArray("<testcase number=\"5\">\n<test_base>2147483000</test_base>\n"
                                                   "<subtestcase index=\"1000\"/>\n</testcase>") << 5;
    QTest::newRow("negative sum") << QByteArray("<testcase number=\"5\">\n<subtestcase index=\"-2147483648\"/>\n"
                                                "<test_base>-1</test_base>\n</testcase>") << 4;
    // 4294967296 is 2 to the power 32, which would become 0 if cut down to 32 bits.
    QTest::newRow("base alone") << QByteArray("<testcase number=\"5\">\n<test_base>4294967296</test_base>\n"
                                              "</testcase>") << 4;
    // Too large even for 64 bits, so reading into a wider integer and comparing afterwards would
    // not be enough.
    QTest::newRow("index alone") << QByteArray("<testcase number=\"5\">\n<subtestcase index=\"99999999999999999999\"/>"
                                               "\n</testcase>") << 4;
    QTest::newRow("test number") << QByteArray("\n<testcase number=\"-2147483649\">\n</testcase>") << 4;
}

void ConfigTest::numbersBeyondAnIntAreAnErrorAtTheirLine() {
    QFETCH(QByteArray, entry);
    QFETCH(int, line);
    Loaded l;
    const QByteArray head = "<testinfo version=\"1.0\">\n<testcases lang=\"EN\">\n";
    // 2147483000 + 647 is exactly 2147483647, the upper edge that must still be accepted.
    const QByteArray good = "<testcase number=\"7\"><test_base>2147483000</test_base>"
                            "<subtestcase index=\"647\"/></testcase>";
    QVERIFY(l.store.loadTestInfo(l.write("good.xml", head + good + "</testcases></testinfo>"), "en"));
    QCOMPARE(l.store.testInfo(7)->subTests[0].number, 2147483647);  // the largest still fits
    const QString path = l.write("t.xml", head + entry + "\n</testcases></testinfo>\n");
    QVERIFY(!l.store.loadTestInfo(path, "en"));
    // One report in all, so the good file loaded before was silent.
    QCOMPARE(l.reports.size(), 1);
    QCOMPARE(l.reports[0].key, QString("XML_FILE_MALFORMED %1 %2 %3"));
    QCOMPARE(l.reports[0].args.value(0), path);
    QCOMPARE(l.reports[0].args.value(1).toInt(), line);
    QCOMPARE(l.reports[0].args.value(2), QString("number out of range"));
    QVERIFY(l.store.testInfo(7));  // the good file's records stay
    QVERIFY(!l.store.testInfo(5));
}

// A language that is present is taken; otherwise the EN block serves, even though the FR block
// comes first in the file. Falling back is not reported.
void ConfigTest::languageFallsBackToEnglish() {
    Loaded l;
    QByteArray text = "<testinfo version=\"1.0\">"
        "<testcases lang=\"FR\"><testcase number=\"1\"><testname>FR</testname></testcase></testcases>"
        "<testcases lang=\"EN\"><testcase number=\"1\"><testname>EN</testname></testcase></testcases>"
        "</testinfo>";
    QString path = l.write("t.xml", text);
    QVERIFY(l.store.loadTestInfo(path, "de"));
    QCOMPARE(l.store.testInfo(1)->testName, QString("EN"));
    QVERIFY(l.store.loadTestInfo(path, "fr"));
    QCOMPARE(l.store.testInfo(1)->testName, QString("FR"));
    QVERIFY(l.reports.isEmpty());
}

void ConfigTest::shippedFilesDescribeTheMachineAndTheEngine() {
    Loaded l;
    // NP_SOURCE_DIR must be a string literal from the build, since it is joined to the text after
    // it at compile time.
    const QString data = QStringLiteral(NP_SOURCE_DIR "/data/");
    QVERIFY(l.store.loadConfig(data + "config.xml"));
    QVERIFY(l.store.loadAdapterInfo(data + "adapterinfofile.xml", "de"));
    QVERIFY(l.store.loadTestInfo(data + "testinfofile.xml", "de"));
    QVERIFY(l.reports.isEmpty());
    QVERIFY(l.store.pollInterval() > 0);

    // Every adapter of the default machine is known, and its device id is
    // among the configured pairs.
    QFile m(data + "machine.json");
    QVERIFY(m.open(QIODevice::ReadOnly));
    const QByteArray machine = m.readAll();
    // Takes the chip and the subsystem from the text of one JSON object: [^}] keeps a match from
    // running past a closing brace into the next adapter. The hex digits must be upper case.
    QRegularExpression sub("\"chip\": *\"0x([0-9A-F]{2})\"[^}]*?\"subsystem\": *\"0x([0-9A-F]{4})\"");
    // Chip to PCI device id. A chip not listed here gives an empty device id in the key, so a new
    // chip needs an entry here and in the map of the next test.
    const QMap<QString, QString> deviceOfChip = {{"0A", "4300"}, {"B0", "4320"}, {"B1", "4320"},
                                                 {"B2", "4320"}, {"B3", "4340"}, {"B6", "4360"},
                                                 {"B7", "4360"}};
    int adapters = 0;
    for (auto it = sub.globalMatch(QString::fromUtf8(machine)); it.hasNext(); ++adapters) {
        auto mt = it.next();
        const QString device = deviceOfChip.value(mt.captured(1));
        const QString key = "1D5A:" + device + ":1D5A:" + mt.captured(2);
        QVERIFY2(l.store.isKnownAdapter(key), qPrintable(key));
        QVERIFY(l.store.idPairs().contains(IdPair{0x1D5A, device.toUInt(nullptr, 16)}));
        // A test number listed for an adapter must have a record in the test file, as an item
        // number must have one in the adapter file's language block.
        for (int entry : l.store.adapterTests(key))
            QVERIFY2(l.store.testInfo(entry), qPrintable(key + " entry " + QString::number(entry)));
        QCOMPARE(l.store.adapterItems(key).size(), 7);
        for (int item : l.store.adapterItems(key)) QVERIFY(l.store.informationItem(item));
    }
    // If the expression matched nothing, the loop would pass without checking anything; the
    // minimum count rules that out.
    QVERIFY(adapters >= 9);

    // Every number of the engine's test table is run by exactly one sub-test.
    QFile table(QStringLiteral(NP_SOURCE_DIR "/engine/frame/lib_sys_testtable.cpp"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    // From sub-test number to the entry that runs it, so count(n) tells how many sub-tests run n.
    // The entries 9998 and 9999 are left out and do not count as further runs.
    QMultiMap<int, int> runBy;
    for (const auto& [entry, rec] : l.store.tests().toStdMap())
        for (const SubTestRecord& s : rec.subTests)
            if (entry != 9998 && entry != 9999) runBy.insert(s.number, entry);
    // MultilineOption lets ^ match at the start of any line, so that the rows of the source text
    // are found one by one.
    QRegularExpression row("^\\s*\\{(\\d+), HXDG_BODY", QRegularExpression::MultilineOption);
    int rows = 0;
    for (auto it = row.globalMatch(QString::fromUtf8(table.readAll())); it.hasNext(); ++rows) {
        int n = it.next().captured(1).toInt();
        QVERIFY2(runBy.count(n) == 1, qPrintable(QString::number(n)));
    }
    // The loop showed that the table's numbers are run once; equal totals add the other direction,
    // that no sub-test runs a number the table lacks.
    QCOMPARE(rows, runBy.size());
    QVERIFY(l.store.testInfo(9999) && l.store.testInfo(9998));
    for (const TestRecord& t : l.store.tests()) QVERIFY(t.subTests.size() <= 7);
}

// What a board of the default machine can run, from its description: a
// copper PHY links to itself through a wrap plug only with the PHY settings
// of chip 0xB1 and the second generation (elsewhere the wrap-plug loop
// answers 955); the LED variants 1205 and 1206 exist on the GMAC families
// only; the loop cable, port B and port to port need two ports. And every
// number of the engine's test table is offered by some board of the machine.
void ConfigTest::shippedFilesOfferEachBoardOnlyWhatItCanRun() {
    Loaded l;
    const QString data = QStringLiteral(NP_SOURCE_DIR "/data/");
    QVERIFY(l.store.loadAdapterInfo(data + "adapterinfofile.xml", "en"));
    QVERIFY(l.store.loadTestInfo(data + "testinfofile.xml", "en"));
    QFile m(data + "machine.json");
    QVERIFY(m.open(QIODevice::ReadOnly));
    const QJsonArray adapters = QJsonDocument::fromJson(m.readAll()).object().value("adapters").toArray();
    // Broken JSON or a missing "adapters" value ends up as an empty array here, which would
    // otherwise skip all the checks below.
    QVERIFY(!adapters.isEmpty());
    const QMap<int, QString> deviceOfChip = {{0x0A, "4300"}, {0xB0, "4320"}, {0xB1, "4320"}, {0xB2, "4320"},
                                             {0xB3, "4340"}, {0xB6, "4360"}, {0xB7, "4360"}};
    QSet<int> offeredSomewhere;
    for (const QJsonValue& v : adapters) {
        const QJsonObject a = v.toObject();
        // An adapter without a "listed" value counts as listed; one set to false is skipped and
        // offers nothing to the final check.
        if (!a.value("listed").toBool(true)) continue;
        const int chip = a.value("chip").toString().toInt(nullptr, 16);
        const QJsonArray ports = a.value("ports").toArray();
        // One copper port is enough to make the whole board copper.
        bool copper = false;
        for (const QJsonValue& p : ports) {
            const QString phy = p.toObject().value("phy").toString();
            copper = copper || phy == "xmac-external" || phy == "gm-copper";
        }
        // False just for copper boards whose chip is below 0xB3 and not 0xB1. Copper on 0xB0 gives
        // false, copper on 0xB6 gives true, and a board without copper gives true on any chip.
        const bool wrapLoops = !copper || chip == 0xB1 || chip >= 0xB3;
        const bool twoPorts = ports.size() == 2;
        // mid(2) cuts the "0x" off the subsystem, as the key holds bare hex digits.
        const QString key = "1D5A:" + deviceOfChip.value(chip) + ":1D5A:" + a.value("subsystem").toString().mid(2);
        const QString name = a.value("name").toString();
        QVERIFY2(l.store.isKnownAdapter(key), qPrintable(name));
        for (int entry : l.store.adapterTests(key)) {
            const TestRecord* t = l.store.testInfo(entry);
            QVERIFY(t);
            for (const SubTestRecord& s : t->subTests) {
                // Integer division leaves the hundreds: 1205 / 100 = 12. The groups below are
                // these values.
                const int group = s.number / 100;
                const QString what = name + " test " + QString::number(s.number);
                QVERIFY2(wrapLoops || (group != 16 && group != 17), qPrintable(what + ": no wrap-plug loop"));
                QVERIFY2(chip != 0x0A || (s.number != 1205 && s.number != 1206), qPrintable(what + ": no such LED"));
                // Group 17 is in this list and in the wrap-plug one, so it needs both conditions.
                QVERIFY2(twoPorts || (group != 11 && group != 17 && group != 18 && group != 22),
                         qPrintable(what + ": needs two ports"));
                // A failed check above leaves the test function at once, so a number gets here
                // after passing the three rules for this board.
                offeredSomewhere.insert(s.number);
            }
        }
    }
    QFile table(QStringLiteral(NP_SOURCE_DIR "/engine/frame/lib_sys_testtable.cpp"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    QRegularExpression row("^\\s*\\{(\\d+), HXDG_BODY", QRegularExpression::MultilineOption);
    int rows = 0;
    for (auto it = row.globalMatch(QString::fromUtf8(table.readAll())); it.hasNext(); ++rows) {
        const int n = it.next().captured(1).toInt();
        // The opposite direction to the rules above: removing a test from too many boards fails
        // here.
        QVERIFY2(offeredSomewhere.contains(n), qPrintable(QString::number(n) + " is offered by no board"));
    }
    // The exact number of table rows. It has to change together with the engine's table, and it
    // also catches an expression that no longer matches the rows.
    QCOMPARE(rows, 108);
}

// Supplies main(), which runs the slots. The moc output is included after it because the Q_OBJECT
// class is defined in this source and not in a header.
QTEST_MAIN(ConfigTest)
#include "config_test.moc"
