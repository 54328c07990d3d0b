// The adapter page against a scripted engine: which rows the list shows and
// how, what each answer of the engine's selection does (with the fall-back
// to the adapter selected before), the start-up selection, and the
// configuration page with its dump.
#include <QtTest>

#include <QScrollBar>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <memory>
#include <vector>

#include "adapterlist.h"
#include "config.h"
#include "enginecalls.h"
#include "mainwindow.h"
#include "pciconfig.h"

namespace {

// ---- the scripted engine

struct Script {
    std::vector<HxDgCardInfo> cards;  // what a listing returns (the end record is added)
    bool listFails = false;
    std::vector<std::pair<uint32_t, int>> selectResults;  // device -> result (0 when absent)
    std::vector<std::pair<uint32_t, int>> portCounts;     // device -> ports filled by selection
    std::vector<std::string> calls;                       // "list", "select 3", "deselect 3"
    int listings = 0;
    std::vector<std::unique_ptr<HxDgCardInfo[]>> arrays;  // every array handed out stays alive
    // 0xFFFF stands for no adapter. The fake listing reads this to mark the selected adapter as in
    // use, and the fake VPD read picks its name by it.
    uint32_t selected = 0xFFFF;
};
// Shared by the fakes, which are plain functions without an object of their own. init() replaces
// it as a whole before each test, which also frees the arrays handed out, so the window that
// points into them must be gone by then.
Script g;

// A device without an entry is accepted with 0, so a test lists just the adapters that are to
// fail.
int resultFor(uint32_t device) {
    for (auto& r : g.selectResults)
        if (r.first == device) return r.second;
    return 0;
}

// The adapter selected at the moment is reported as in use, just like one that is busy elsewhere.
// The window therefore has to recognise its own adapter when it lists again.
HxDgCardInfo* fakeList(const HxDgPciIdPair*) {
    g.calls.push_back("list");
    ++g.listings;
    if (g.listFails) return nullptr;
    // A fresh array each time, as the engine hands out: the selection's own
    // fields are not in it.
    auto a = std::make_unique<HxDgCardInfo[]>(g.cards.size() + 1);
    for (size_t i = 0; i < g.cards.size(); ++i) {
        a[i] = g.cards[i];
        a[i].InUse = g.cards[i].InUse || g.cards[i].Device == g.selected;
    }
    // The zeroed record ends the list. A machine without adapters gives an array holding this
    // record alone, which differs from the null pointer of a failed listing.
    a[g.cards.size()] = HxDgCardInfo{};
    // Moving the owner does not move the array, so pointers handed out earlier stay valid while
    // the vector grows.
    g.arrays.push_back(std::move(a));
    return g.arrays.back().get();
}

int32_t fakeSelect(HxDgCardInfo* card) {
    g.calls.push_back("select " + std::to_string(card->Device));
    const int r = resultFor(card->Device);
    // Answers 36 and 5 leave the adapter selected although the call did not return 0; other
    // failures leave none. For device 4 with answer 12 the value becomes 0xFFFF, with answer 36 it
    // becomes 4.
    g.selected = (r == 0 || r == 36 || r == 5) ? card->Device : 0xFFFF;
    // A refused adapter gets none of the fields below, so its record stays as the listing made it.
    if (r != 0) return r;
    int ports = 1;
    for (auto& p : g.portCounts)
        if (p.first == card->Device) ports = p.second;
    // These fields are written into the record the caller passed in. Later listings do not carry
    // them, which is what selectedRecordSurvivesRelisting() relies on.
    std::snprintf(card->PortCountText, sizeof card->PortCountText, "%d", ports);
    std::snprintf(card->PmdText, sizeof card->PmdText, "%s", "1000Base-T");
    std::snprintf(card->RomBaseText, sizeof card->RomBaseText, "%s", "Inactive");
    card->FlashPresent = 1;
    // Device 7 plays the PCI Express card: a width and clock of 0 are what the configuration page
    // has to turn into its own texts.
    card->BusWidth = card->Device == 7 ? 0 : 64;
    card->BusClock = card->Device == 7 ? 0 : 66;
    return 0;
}

int32_t fakeDeselect(HxDgCardInfo* card) {
    g.calls.push_back("deselect " + std::to_string(card->Device));
    g.selected = 0xFFFF;
    return 0;
}

// Device 4 has a name with the dump's separator and quotes in it, for dumpAppends(). The length is
// read as the size of the buffer and is not updated.
int32_t fakeVpdRead(const char*, char* buffer, int32_t* length) {
    const char* name = g.selected == 4 ? "Name; with \"quotes\"" : "VPD name";
    std::snprintf(buffer, size_t(*length), "%s", name);
    return 0;
}

int32_t fakeOid(HxOidAccessDevice*, uint32_t, void*, uint32_t*) { return 0; }

// The adapters here have no sensors and no network driver to open: the
// selection's sensor and general pages stay empty.
int32_t fakeNoSensors(HxDgSensorInfo** infos, uint8_t* count) {
    // Static, so the pointer stays good after the return even though the count is 0.
    static HxDgSensorInfo none[1] = {};
    *infos = none;
    *count = 0;
    return 0;
}
HxOidAccessDevice* fakeNoDriver() { return nullptr; }

// Builds a record as a listing would give it: the fields that a selection fills stay zero. The
// fixed IDs must agree with the vendor entry and the adapter ID in the files that initTestCase()
// writes, and the pciPage() and dump tests expect the addresses and the interrupt as text.
HxDgCardInfo card(uint32_t device, int32_t slot, uint16_t subsystem, const char* vpdName = "",
                  bool inUse = false, bool valid = true) {
    HxDgCardInfo c{};
    c.Bus = 1;
    c.Device = device;
    c.SlotNumber = slot;
    c.VendorId = 0x1D5A;
    c.DeviceId = 0x4320;
    c.SubVendorId = 0x1D5A;
    c.SubsystemId = subsystem;
    c.IoBase = 0xE000;
    c.MemBase = 0xFE000000;
    c.IrqLine = 11;
    c.CacheLineSize = 16;
    c.LatencyTimer = 64;
    std::snprintf(c.VpdName, sizeof c.VpdName, "%s", vpdName);
    c.InUse = inUse;
    c.Valid = valid;
    return c;
}

constexpr uint16_t kKnown = 0x4321;    // described by the adapter file
constexpr uint16_t kUnknown = 0x9999;  // not described

// The boxes the window would show, recorded; the adapter timer is fired
// from inside each, as a real tick would while the box's loop runs.
struct Boxes : HxDiagMainWindow::Boxes {
    HxDiagMainWindow* window = nullptr;
    QStringList criticals, informations;
    QString saveAs;
    int listingsWhileOpen = 0;
    // Counts listings made while a box is open. The slot runs directly in this call, so the
    // difference of the two counters is exactly what this tick caused. The window pointer must be
    // set before the first box appears.
    void tick() {
        const int before = g.listings;
        QMetaObject::invokeMethod(window, "adapterTimerExpired");
        listingsWhileOpen += g.listings - before;
    }
    void critical(const QString& t) override {
        criticals << t;
        tick();
    }
    void information(const QString& t) override {
        informations << t;
        tick();
    }
    // Answers with the prepared path, so no file dialog opens and the test does not wait for a
    // user.
    QString saveFileName(QWidget*, const QString&, const QString&) override { return saveAs; }
};

// Every pixel black or white (the red test picture is neither).
bool blackAndWhite(const QPixmap& p) {
    // An empty picture has no pixel to object to and counts as black and white, so a caller checks
    // for a null pixmap first.
    const QImage img = p.toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // The mask drops the alpha byte. Red is 0xFF0000 after it, neither 0 nor 0xFFFFFF, and
            // ends the search with false.
            if ((c & 0xFFFFFF) != 0 && (c & 0xFFFFFF) != 0xFFFFFF) return false;
        }
    return true;
}

// The file is closed when the function returns, so its content is on disk before a loader opens
// it. A failed open leaves this helper only.
void writeFile(const QString& path, const char* text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

}  // namespace

// Qt Test calls initTestCase() once, then init(), the test and cleanup() for each test function
// and each of its data rows. A slot whose name ends in _data supplies the rows for the slot
// without that ending. The files and engine fakes are set up once, while the script and the window
// are new every time.
class AdapterListTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The window keeps a pointer to the boxes member. cleanup() destroys the window after each
    // test, while the boxes are still there.
    std::unique_ptr<HxDiagMainWindow> window;
    Boxes boxes;

    // Call it after the script is filled in. The new Boxes object drops the texts recorded
    // earlier, and its window pointer is set before the window can use it.
    void makeWindow() {
        window = std::make_unique<HxDiagMainWindow>();
        boxes = Boxes{};
        boxes.window = window.get();
        window->setBoxes(&boxes);
    }
    QListWidget* list() { return window->form().AdapterListBox; }
    // The cast is unchecked and relies on the window filling the list with items of this class. A
    // row out of range gives null.
    AdapterListItem* row(int r) { return static_cast<AdapterListItem*>(list()->item(r)); }
    // A widget that is not a page of the tab control gives index -1 and counts as disabled.
    bool pageEnabled(QWidget* page) {
        auto* tabs = window->form().HxDiagDataTab;
        return tabs->isTabEnabled(tabs->indexOf(page));
    }
    // Two known adapters (devices 3 and 4): the first is selected at start.
    void twoKnown() {
        g.cards = {card(3, 1, kKnown), card(4, 2, kKnown)};
        makeWindow();
        QVERIFY(window->selectFirstAdapter());
        QCOMPARE(window->selectedCardIndex(), 0);
        // Drops the calls of the start-up, so a test sees those of its own click from index 0 on.
        g.calls.clear();
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir(dir.path()).mkpath("images");
        // The picture is red, so that a row drawn in black and white can be told from one drawn in
        // colour. Its height of 12 is used again in rows().
        QImage img(16, 12, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(dir.filePath("images/known.png")));
        QVERIFY(img.save(dir.filePath("images/generic.bmp"), "BMP"));
        // The base path is the temporary directory, which lets the relative picture names in the
        // adapter file be found. The two extensions are in order: the first one is added to a dump
        // name that has none.
        const QByteArray config = "<configfile version=\"1.0\"><configuration><basepath>" + dir.path().toUtf8() +
                                  "</basepath><name>Probe</name><pci_conf_path>pci</pci_conf_path>"
                                  "<pci_conf_ext>.pci</pci_conf_ext><pci_conf_ext>.txt</pci_conf_ext>"
                                  "<poll_interval>1000</poll_interval><statistic_interval>1000</statistic_interval>"
                                  "<vendor_entry vendor=\"1D5A\">4320</vendor_entry></configuration></configfile>";
        writeFile(dir.filePath("config.xml"), config.constData());
        // The ID joins vendor, device, subvendor and subsystem, so 1D5A:4320:1D5A:4321 describes
        // the cards built with kKnown and none built with kUnknown. The numbers in miscconfig pick
        // the labels further down, so entry 3 is the port count.
        writeFile(dir.filePath("adapterinfofile.xml"),
                  "<adapterinfofile version=\"1.0\"><adapter><id>1D5A:4320:1D5A:4321</id><name>Known Adapter</name>"
                  "<pixmap>images/known.png</pixmap><miscconfig>1,2,3,4,5,6,7</miscconfig><testcases>1901</testcases>"
                  "</adapter><miscconfiginfo lang=\"EN\">"
                  "<misc_conf n=\"1\"><type>0</type><unit></unit><label>PMD</label></misc_conf>"
                  "<misc_conf n=\"2\"><type>0</type><unit></unit><label>CONNECTOR</label></misc_conf>"
                  "<misc_conf n=\"3\"><type>0</type><unit></unit><label>PORTS</label></misc_conf>"
                  "<misc_conf n=\"4\"><type>0</type><unit></unit><label>MAC</label></misc_conf>"
                  "<misc_conf n=\"5\"><type>0</type><unit>KB</unit><label>RAM</label></misc_conf>"
                  "<misc_conf n=\"6\"><type>0</type><unit></unit><label>REV</label></misc_conf>"
                  "<misc_conf n=\"7\"><type>0</type><unit></unit><label>ROM</label></misc_conf>"
                  "</miscconfiginfo></adapterinfofile>");
        writeFile(dir.filePath("testinfofile.xml"),
                  "<testinfo version=\"1.0\"><testcases lang=\"EN\"><testcase n=\"9999\"><testname>ALL</testname>"
                  "<all_tests>0</all_tests></testcase><testcase number=\"1901\"><test_base>1900</test_base>"
                  "<testname>SWEEP</testname><advanced>0</advanced><all_tests>1</all_tests><allow_loop>1</allow_loop>"
                  "<subtestcase index=\"1\"><label>SUB_SWEEP</label></subtestcase></testcase>"
                  "</testcases></testinfo>");
        // A single shared instance: what is loaded here serves every window of the run, so it has
        // to happen before the first makeWindow().
        CAdapterInfo& c = CAdapterInfo::instance();
        QVERIFY(c.loadConfig(dir.filePath("config.xml")));
        QVERIFY(c.loadAdapterInfo(dir.filePath("adapterinfofile.xml"), "en"));
        QVERIFY(c.loadTestInfo(dir.filePath("testinfofile.xml"), "en"));
        // The fakes replace entries in the shared table of engine calls. They stay in place for
        // all tests, and what they answer is decided by the script.
        HxEngineCalls& e = engine();
        e.ListCards = fakeList;
        e.SelectCard = fakeSelect;
        e.DeselectCard = fakeDeselect;
        e.VpdRead = fakeVpdRead;
        e.GetInfoByOid = fakeOid;
        e.SetupSensors = fakeNoSensors;
        e.OpenAdapter = fakeNoDriver;
    }

    void init() {
        g = Script{};
    }
    // The window goes first, before init() of the next test frees the arrays its rows were built
    // from.
    void cleanup() { window.reset(); }

    // One row per listed adapter, drawn as its kind of adapter is.
    void rows_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("subsystem");
        QTest::addColumn<QString>("vpdName");
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<bool>("mono");
        // The expected lines hold message keys such as IN_SLOT, since the test loads no
        // translation.
        QTest::newRow("known") << 3 << int(kKnown) << "VPD Adapter" << false << "IN_SLOT VPD Adapter 3" << true << false;
        QTest::newRow("known without VPD name") << 3 << int(kKnown) << "" << false << "IN_SLOT Known Adapter 3" << true
                                                << false;
        // An adapter without a description and one in use elsewhere look alike: both are drawn in
        // black and white and cannot be selected. They differ in the key that opens the line.
        QTest::newRow("unknown") << 3 << int(kUnknown) << "Other" << false << "ADAPTER_UNKNOWN IN_SLOT Other 3"
                                 << false << true;
        QTest::newRow("in use elsewhere") << 3 << int(kKnown) << "Busy" << true
                                          << "ALREADY_DIAGNOSED IN_SLOT Busy 3" << false << true;
        // A slot of -1 means that no slot is known. The line then gives device and bus, here 9 and
        // 1, in place of the slot number.
        QTest::newRow("no slot") << -1 << int(kKnown) << "Onboard" << false << "DEVICE_ON_BUS Onboard 9 1" << true
                                 << false;
    }
    void rows() {
        QFETCH(int, slot);
        QFETCH(int, subsystem);
        QFETCH(QString, vpdName);
        QFETCH(bool, inUse);
        QFETCH(QString, line1);
        QFETCH(bool, selectable);
        QFETCH(bool, mono);
        // A function the device installer does not know is not listed at all.
        g.cards = {card(9, slot, uint16_t(subsystem), vpdName.toLatin1().constData(), inUse),
                   card(10, 5, kKnown, "hidden", true, false)};
        makeWindow();
        window->listAdapters();
        QCOMPARE(list()->count(), 1);
        QCOMPARE(row(0)->lines().value(0), line1);
        QCOMPARE(row(0)->lines().value(1),
                 QString::asprintf("Vendor-ID:1D5A Device-ID:4320 Subvendor-ID:1D5A Subsystem-ID:%4.4X", subsystem));
        QCOMPARE(row(0)->selectable(), selectable);
        // Has to come before the colour check, which an empty picture would pass.
        QVERIFY(!row(0)->pixmap().isNull());
        QCOMPARE(blackAndWhite(row(0)->pixmap()), mono);
        // The size is asked of the delegate with the list's own font, because the text widths
        // compared below are measured with that font.
        QStyleOptionViewItem option;
        option.font = list()->font();
        const QSize size = list()->itemDelegate()->sizeHint(option, list()->model()->index(0, 0));
        // At least 500 wide, and wide enough for its longest line after the
        // picture: the list scrolls sideways rather than cutting a line.
        const QFontMetrics fm(option.font);
        int widest = 0;
        for (const QString& l : row(0)->lines()) widest = qMax(widest, fm.horizontalAdvance(l));
        QVERIFY(size.width() >= 500);
        // The 5 is the gap between the picture and the text.
        QVERIFY2(size.width() >= row(0)->pixmap().width() + 5 + widest, qPrintable(QString::number(size.width())));
        QCOMPARE(row(0)->toolTip(), row(0)->lines().join('\n'));
        // The row must hold both the picture, 12 high plus 5, and two lines of text, so the larger
        // of the two decides.
        QVERIFY(size.height() >= 12 + 5);
        QVERIFY(size.height() >= 2 * QFontMetrics(option.font).height());
    }

    void listingResults_data() {
        // Position decides the device number, from 3 upwards. The row {kUnknown, 0} therefore
        // means device 3 without a description and device 4 described but busy, so nothing is
        // usable and the result is 3.
        QTest::addColumn<QVector<int>>("subsystems");  // 0: in use elsewhere
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("result");
        QTest::newRow("usable") << QVector<int>{kUnknown, kKnown} << false << 0;
        QTest::newRow("no list") << QVector<int>{kKnown} << true << 1;
        QTest::newRow("nothing") << QVector<int>{} << false << 2;
        QTest::newRow("only unusable") << QVector<int>{kUnknown, 0} << false << 3;
    }
    void listingResults() {
        QFETCH(QVector<int>, subsystems);
        QFETCH(bool, fails);
        QFETCH(int, result);
        uint32_t device = 3;
        // A zero becomes a described adapter that is in use, so being busy is the one reason it
        // cannot be used.
        for (int s : subsystems) g.cards.push_back(card(device++, 1, s ? uint16_t(s) : kKnown, "", s == 0));
        g.listFails = fails;
        makeWindow();
        QCOMPARE(window->listAdapters(), result);
        if (fails) QVERIFY(window->cards() == nullptr);
    }

    // What clicking the second adapter does for each answer of the engine.
    void selectionOutcomes_data() {
        // The selected column is a row of the list: 1 is the adapter clicked, 0 the one selected
        // before. Every answer but 0 goes back to row 0, unless the fall-back fails too; then the
        // message appears twice, joined by a bar.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("fallback");  // answer when the first one is selected again
        QTest::addColumn<QString>("critical");
        QTest::addColumn<QString>("information");
        QTest::addColumn<int>("selected");  // -1 none
        QTest::newRow("0 accepted") << 0 << 0 << "" << "" << 1;
        QTest::newRow("36 ASF firmware") << 36 << 0 << "" << "SELECT_ADAPTER_FAILED_ASF_FW_RUNNING" << 0;
        QTest::newRow("5 no window") << 5 << 0 << "MMAP_FAILED" << "" << 0;
        QTest::newRow("12 init failed") << 12 << 0 << "ADAPTER_INIT_FAILED" << "" << 0;
        QTest::newRow("12 and the fall-back fails") << 12 << 12 << "ADAPTER_INIT_FAILED|ADAPTER_INIT_FAILED" << ""
                                                    << -1;
    }
    void selectionOutcomes() {
        QFETCH(int, answer);
        QFETCH(int, fallback);
        QFETCH(QString, critical);
        QFETCH(QString, information);
        QFETCH(int, selected);
        twoKnown();
        // Set after twoKnown(), because device 3 has to be accepted at start-up and may fail only
        // when it is selected again.
        g.selectResults = {{4, answer}, {3, fallback}};
        window->AdapterClickedSlot(list()->item(1));
        QCOMPARE(boxes.criticals.join('|'), critical);
        QCOMPARE(boxes.informations.join('|'), information);
        QCOMPARE(window->selectedCardIndex(), selected);
        QCOMPARE(boxes.listingsWhileOpen, 0);  // no relisting under an open box
        // The call at index 1 follows directly on the attempt for the clicked adapter, so going
        // back happens without a deselect in between. If the call is missing, at() throws instead
        // of reading past the end.
        if (answer != 0) QCOMPARE(QString::fromStdString(g.calls.at(1)), QString("select 3"));
        if (selected < 0) {
            QCOMPARE(window->cardLabelText(), QString("NO_ADAPTER_SELECTED"));
            QVERIFY(!pageEnabled(window->form().TestTab));
            QVERIFY(list()->isEnabled());
        } else {
            // Rows 0 and 1 hold devices 3 and 4, so the device is 3 plus the row.
            QCOMPARE(window->selectedCard()->Device, uint32_t(3 + selected));
            QVERIFY(pageEnabled(window->form().TestTab));
            QCOMPARE(list()->selectedItems().value(0), list()->item(selected));
        }
    }

    // A failed selection with no adapter before: the clicked one is let go,
    // only the adapter list stays usable.
    void failedSelectionWithoutPrevious() {
        g.cards = {card(3, 1, kKnown), card(4, 2, kKnown)};
        // Both adapters refuse at start-up, which is how the test reaches a window with nothing
        // selected before.
        g.selectResults = {{3, 12}, {4, 12}};
        makeWindow();
        QVERIFY(!window->selectFirstAdapter());
        g.calls.clear();
        g.selectResults = {{3, 12}};
        window->AdapterClickedSlot(list()->item(0));
        // Compares the whole list: with nothing to go back to there is no second select, and no
        // new listing either.
        QCOMPARE(g.calls, (std::vector<std::string>{"select 3", "deselect 3"}));
        QVERIFY(list()->isEnabled());
        QVERIFY(!pageEnabled(window->form().ConfigTab));
        QVERIFY(!window->form().StartTestButton->isEnabled());
        // A later successful selection makes every page usable again.
        g.selectResults = {};
        window->AdapterClickedSlot(list()->item(1));
        QCOMPARE(window->selectedCardIndex(), 1);
        // The pages were switched off by the failure above, so this shows that a success undoes
        // it.
        for (QWidget* p : {window->form().TestTab, window->form().ConfigTab, window->form().LogfileTab})
            QVERIFY(pageEnabled(p));
    }

    // Start-up: the first described adapter the engine accepts.
    void startupSelection_data() {
        QTest::addColumn<QVector<int>>("subsystems");
        QTest::addColumn<QVector<int>>("answers");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("shown");
        // The calls column fixes the order: list, try the adapters one by one, and list again once
        // one was accepted.
        QTest::newRow("first accepts") << QVector<int>{kKnown, kKnown} << QVector<int>{0, 0} << 0 << "list select 3 list" << "";
        // Device 3 has no description and is not even tried. Device 4 answers 36, and at start-up
        // that shows no box; the search just moves on to device 5 in row 2.
        QTest::newRow("unknown skipped, ASF refused")
            << QVector<int>{kUnknown, kKnown, kKnown} << QVector<int>{0, 36, 0} << 2
            << "list select 4 select 5 list" << "";
        // After a complete failure the adapter tried last is deselected, and there is no second
        // listing.
        QTest::newRow("none accepts") << QVector<int>{kKnown, kKnown} << QVector<int>{12, 12} << -1
                                      << "list select 3 select 4 deselect 4" << "";
        QTest::newRow("empty list") << QVector<int>{} << QVector<int>{} << -1 << "list" << "ADAPTER_NOT_FOUND";
    }
    void startupSelection() {
        QFETCH(QVector<int>, subsystems);
        QFETCH(QVector<int>, answers);
        QFETCH(int, selected);
        QFETCH(QString, calls);
        QFETCH(QString, shown);
        for (int i = 0; i < subsystems.size(); ++i) {
            g.cards.push_back(card(uint32_t(3 + i), 1 + i, uint16_t(subsystems[i])));
            g.selectResults.push_back({uint32_t(3 + i), answers[i]});
        }
        makeWindow();
        bool splashGone = false;
        // The hook must have run by the time the selection returns, in the rows with an empty list
        // or no accepted adapter as well.
        window->setAfterListing([&] { splashGone = true; });
        QCOMPARE(window->selectFirstAdapter(), selected >= 0);
        QVERIFY(splashGone);
        QStringList made;
        for (auto& c : g.calls) made << QString::fromStdString(c);
        QCOMPARE(made.join(' '), calls);
        QCOMPARE(boxes.criticals.join('|'), shown);
        QCOMPARE(window->selectedCardIndex(), selected);
        auto& f = window->form();
        if (selected < 0) {
            QCOMPARE(window->cardLabelText(), QString("NO_ADAPTER_SELECTED"));
            for (QWidget* p : {f.TestTab, f.ConfigTab, f.SensorTab, f.LogfileTab, f.GeneralTab, f.MibTab})
                QVERIFY(!pageEnabled(p));
            // The adapter page stays usable, so the user can still pick an adapter by hand.
            QVERIFY(pageEnabled(f.AdapterTab));
        } else {
            // This name comes from the VPD read after the selection; the name in the listed record
            // is empty here.
            QCOMPARE(window->cardLabelText(), QString("VPD name"));
            QVERIFY(pageEnabled(f.ConfigTab));
        }
    }

    // The selection's own fields (ports, flash) come from the selected
    // record, not from the relisted array, which lacks them.
    void selectedRecordSurvivesRelisting_data() {
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("portB");
        QTest::newRow("one port") << 1 << false;
        QTest::newRow("two ports") << 2 << true;
    }
    void selectedRecordSurvivesRelisting() {
        QFETCH(int, ports);
        QFETCH(bool, portB);
        g.cards = {card(3, 1, kKnown)};
        g.portCounts = {{3, ports}};
        makeWindow();
        window->show();
        QVERIFY(window->selectFirstAdapter());
        // Shows that the current array really lacks the port count, so the values checked below
        // cannot have come from it.
        QVERIFY(window->cards()[0].PortCountText[0] == 0);  // the relisted record
        QCOMPARE(window->portCount(), ports);
        auto& f = window->form();
        QCOMPARE(f.PortButtonGroup->isEnabled(), portB);
        QCOMPARE(!f.PortBLabel->isHidden(), portB);
        // One column more than there are ports: two for one port, three for two.
        QCOMPARE(f.MibTable->columnCount(), portB ? 3 : 2);
        QVERIFY(f.flashMenu->menuAction()->isVisible());
        QVERIFY(f.flashSaveAction->isEnabled());
        // Entry 3 of the adapter file has an empty unit, and the expected text ends in a blank:
        // one port gives "1 ".
        QCOMPARE(f.Misc3Text->text(), QString("%1 ").arg(ports));
        QCOMPARE(f.Misc1Label->text(), QString("PMD"));
    }

    // Configuration page of a PCI and a PCI Express card.
    void pciPage_data() {
        QTest::addColumn<uint32_t>("device");
        QTest::addColumn<QString>("slotSizeLabel");
        QTest::addColumn<QString>("slotSize");
        QTest::addColumn<QString>("busClock");
        // The suffix matters: the value's type must match the unsigned column declared above.
        QTest::newRow("PCI") << 3u << "SLOTSIZE" << "64" << "66";
        // Device 7 reports width 0 and clock 0, which must appear as a bus name and dashes and not
        // as zeros.
        QTest::newRow("PCI Express") << 7u << "Bus :" << "PCI-Express" << "---";
    }
    void pciPage() {
        QFETCH(uint32_t, device);
        QFETCH(QString, slotSizeLabel);
        QFETCH(QString, slotSize);
        QFETCH(QString, busClock);
        g.cards = {card(device, 1, kKnown)};
        makeWindow();
        QVERIFY(window->selectFirstAdapter());
        auto& f = window->form();
        QCOMPARE(f.SlotSizeLabel->text(), slotSizeLabel);
        QCOMPARE(f.SlotSizeText->text(), slotSize);
        QCOMPARE(f.BusClockText->text(), busClock);
        // For PCI Express the label of the clock is replaced by the dashes too, not just its
        // value.
        QCOMPARE(f.BusClockLabel->text(), busClock == "---" ? busClock : QString("BUS_CLOCK"));
        QCOMPARE(f.VendorIDText->text(), QString("1D5A"));
        QCOMPARE(f.MemBaseText->text(), QString("FE000000"));
        QCOMPARE(f.IOBaseText->text(), QString("E000"));
        QCOMPARE(f.IrqText->text(), QString("11"));
    }

    void dumpFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "1D5A" << "1D5A";
        // A field is put in quotes when it holds the separator or a quote, and quotes inside are
        // doubled; a plain field stays bare.
        QTest::newRow("separator") << "a;b" << "\"a;b\"";
        QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        // A carriage return with a line feed counts as one line end and gives one blank, so a
        // record stays on one line of the dump.
        QTest::newRow("line ends") << "a\r\nb\nc" << "a b c";
    }
    void dumpFields() {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(pciDumpField(text), field);
    }

    void dumpFilterAndName() {
        QCOMPARE(pciDumpFilter("FILES", {".pci", ".txt"}), QString("FILES (*.pci *.txt)"));
        // A name without a listed extension gets the first one of the list. One that already ends
        // in any of them, such as .txt, is kept.
        QCOMPARE(pciDumpFileName("/x/dump", {".pci", ".txt"}), QString("/x/dump.pci"));
        QCOMPARE(pciDumpFileName("/x/dump.txt", {".pci", ".txt"}), QString("/x/dump.txt"));
    }

    // Saving twice appends two lines of 20 fields; a card label holding the
    // separator stays one field.
    void dumpAppends() {
        // Device 4 is chosen for its VPD name, which holds a separator and quotes.
        g.cards = {card(4, 2, kKnown)};
        makeWindow();
        QVERIFY(window->selectFirstAdapter());
        // Given without an extension, so the file to read back is dump.pci.
        boxes.saveAs = dir.filePath("dump");
        window->SaveConfigSlot();
        window->SaveConfigSlot();
        QFile f(dir.filePath("dump.pci"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], lines[1]);
        QVERIFY(lines[0].startsWith("\"Name; with \"\"quotes\"\"\";1D5A;4320;1D5A;4321;E000;FE000000;11;66;2;64;16;64;"));
        // Each of the 20 fields is followed by a separator, the last one too. That makes 20, and
        // the one inside the quoted label makes 21 in the line.
        QCOMPARE(lines[0].count(';') - 1, 20);  // one separator inside the quoted label
    }

    // The relisting every 5 s keeps the list where the user scrolled it and
    // the selected adapter selected, also far down a long list.
    void relistingKeepsScrollPositionAndSelection() {
        g.cards.clear();
        // Device d sits in row d - 1, and 24 rows are meant to be more than the list can show at
        // once.
        for (uint32_t d = 1; d <= 24; ++d) g.cards.push_back(card(d, int32_t(d), kKnown));
        makeWindow();
        window->show();
        QVERIFY(window->selectFirstAdapter());
        window->AdapterClickedSlot(list()->item(20));
        QCOMPARE(window->selectedCardIndex(), 20);
        list()->scrollToBottom();
        // Lets the pending layout and scroll events run, so that the position read next is the
        // final one.
        QCoreApplication::processEvents();
        const int scrolled = list()->verticalScrollBar()->value();
        // Without a real scroll distance the comparison below would be 0 against 0 and prove
        // nothing.
        QVERIFY(scrolled > 0);
        // The second round starts from the rows that the first relisting built, so a position or
        // selection lost in rebuilding would show.
        for (int tick = 0; tick < 2; ++tick) {
            QMetaObject::invokeMethod(window.get(), "adapterTimerExpired");
            QCoreApplication::processEvents();
            QCOMPARE(list()->verticalScrollBar()->value(), scrolled);
            QCOMPARE(list()->selectedItems().size(), 1);
            QCOMPARE(list()->row(list()->selectedItems().first()), 20);
        }
    }

    // A listing that fails has already let go of the array the rows were
    // built from (the engine frees it before it scans again): the rows stay
    // on show, but a click must not reach the old records.
    void failedRelistingDropsTheOldArray() {
        twoKnown();
        // The newest array, the one the rows on show were built from.
        HxDgCardInfo* old = g.arrays.back().get();
        g.listFails = true;
        QMetaObject::invokeMethod(window.get(), "adapterTimerExpired");
        QCOMPARE(list()->count(), 2);
        // Three records are the two cards and the end record. The script still owns the array, so
        // overwriting it is legal, and a click that reads it would meet nonsense values.
        std::memset(static_cast<void*>(old), 0xA5, sizeof(HxDgCardInfo) * 3);  // what freed memory may hold
        g.calls.clear();
        window->AdapterClickedSlot(list()->item(1));
        // An empty list of calls means the click did not reach the engine at all, and the earlier
        // selection stays as it was.
        QCOMPARE(g.calls, std::vector<std::string>{});
        QVERIFY(boxes.criticals.isEmpty());
        QCOMPARE(window->selectedCardIndex(), 0);
        // The next good listing makes the rows usable again.
        g.listFails = false;
        QMetaObject::invokeMethod(window.get(), "adapterTimerExpired");
        window->AdapterClickedSlot(list()->item(1));
        QCOMPARE(window->selectedCardIndex(), 1);
        QCOMPARE(window->selectedCard()->Device, uint32_t(4));
    }

    // The adapter timer relists only while nothing runs: not while the
    // worker is inside the engine, and not while a run waits for its next
    // sub-test (the worker is idle then, but the run owns the adapter).
    void adapterTimerSkipsWhileBusy_data() {
        QTest::addColumn<bool>("inEngine");
        QTest::newRow("worker in the engine") << true;
        QTest::newRow("run between sub-tests") << false;
    }
    void adapterTimerSkipsWhileBusy() {
        QFETCH(bool, inEngine);
        // Starting a test takes the adapter lock, so both calls are faked as successful. init()
        // does not reset the engine table, so they stay in place for later tests.
        engine().LockAdapter = [] { return int32_t(0); };
        engine().UnlockAdapter = [] { return int32_t(0); };
        twoKnown();
        const int before = g.listings;
        int refreshes = 0;
        // Counts statistics refreshes, so that the second timer can be checked without looking at
        // the page.
        window->pageRefresh().statistics = [&] { ++refreshes; };
        auto* tests = window->form().TestCasesListView;
        if (inEngine) {
            // The flag alone stands for a busy worker; no thread is started.
            window->runState().engineBusy = true;
        } else {
            // No worker is attached: the queued sub-test stays pending.
            tests->setCurrentItem(tests->topLevelItem(1));  // 1901, after the all-tests entry

            // Starts what is the current item of the test list, so the item has to be set first.
            window->StartTestSlot();
            QVERIFY(window->testRun().testRunning());
        }
        // Both timers are fired while the window is busy, and neither may reach the engine or
        // refresh the page.
        QMetaObject::invokeMethod(window.get(), "adapterTimerExpired");
        QMetaObject::invokeMethod(window.get(), "mibTimerExpired");
        QCOMPARE(g.listings, before);
        QCOMPARE(refreshes, 0);
        if (inEngine)
            window->runState().engineBusy = false;
        else
            window->testRun().testDone(0);  // the sub-test passed: the run ends
        // Both ways of being busy must have ended before the timers are tried again; otherwise the
        // counts below would stay unchanged.
        QVERIFY(!window->jobRunning());
        QMetaObject::invokeMethod(window.get(), "adapterTimerExpired");
        QMetaObject::invokeMethod(window.get(), "mibTimerExpired");
        // Exactly one more than before: the ticks skipped while busy are not made up for later.
        QCOMPARE(g.listings, before + 1);
        QCOMPARE(refreshes, 1);
        QCOMPARE(window->selectedCardIndex(), 0);  // found again by bus and device
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(AdapterListTest)
#include "adapterlist_test.moc"
