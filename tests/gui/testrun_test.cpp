// The test page's runs against a scripted worker and engine: the jobs a run
// queues, what each result does next, and that every way a run ends gives
// back its lock level, its controls and the normal pointer.
#include <QtTest>

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <array>
#include <deque>
#include <map>
#include <memory>

#include "config.h"
#include "enginecalls.h"
#include "log.h"
#include "logoutput.h"
#include "testrun.h"
#include "testrunfakes.h"

using namespace hx;
using fakes::NoDialogs;
using fakes::SubTestView;

namespace {

// The engine's lock and cancel, counted.
struct FakeEngine {
    // Static because the engine table takes plain function pointers. The counts therefore outlive
    // a test, and init() sets them back to zero.
    static int locks, unlocks, cancels;
    // The comma operator counts first and then returns 0, the engine's success.
    static int32_t lock() { return ++locks, 0; }
    static int32_t unlock() { return ++unlocks, 0; }
    static int32_t cancel() { return ++cancels, 0; }
};
int FakeEngine::locks = 0;
int FakeEngine::unlocks = 0;
int FakeEngine::cancels = 0;

// What the run handed over for one sub-test: the engine's test number and the view that shows it.
struct Job {
    int number;
    HxSubTestView* widget;
};

// Plays the main window for the run. Nothing is executed here: queued jobs pile up in a deque
// until finishJob() feeds a result back, so a test decides when and how each sub-test ends. The
// other calls are recorded in public fields, and the answers the run asks for come from fields a
// test sets beforehand.
class FakeHost : public HxTestRunHost {
public:
    const TestRecord* testInfo(int number) const override {
        // The pointer leads into the map. Nodes of a std::map stay in place when other entries are
        // added, so it stays good until its own entry is removed or the map is replaced.
        auto it = tests.find(number);
        return it == tests.end() ? nullptr : &it->second;
    }
    // An unknown adapter gives nullopt, which is different from a known adapter with an empty test
    // list.
    std::optional<QVector<int>> adapterTests(const QString& key) const override {
        auto it = adapters.find(key);
        if (it == adapters.end()) return std::nullopt;
        return it->second;
    }
    QString underBasePath(const QString& f) const override { return QStringLiteral("/base/") + f; }
    bool advancedMode() const override { return advanced; }
    bool selectedCardAsfCapable() const override { return asf; }
    QString programTitle() const override { return QStringLiteral("title"); }
    void enableControls(bool on) override {
        controlsEnabled = on;
        ++enableCalls;
    }
    void showTestPage() override { ++testPageShown; }
    void queueTestJob(int number, HxSubTestView* widget) override { jobs.push_back({number, widget}); }
    void setCancelFlag(bool on) override { cancel = on; }
    bool engineBusy() const override { return busy; }
    bool startConnectivityTest(HxSubTestView* widget) override {
        connectivityWidget = widget;
        return connectivityStarts;
    }
    void critical(const QString& text) override { criticals << text; }
    // Answers at once with 1 instead of opening a dialog, so a run that asks at its end does not
    // block the test.
    int ask(const HxDiagQuestionData& q) override {
        asked << q.text;
        return 1;
    }

    std::map<int, TestRecord> tests;
    std::map<QString, QVector<int>> adapters;
    bool advanced = false, asf = false, busy = false, cancel = false;
    bool controlsEnabled = true;
    bool connectivityStarts = false;
    HxSubTestView* connectivityWidget = nullptr;
    int enableCalls = 0, testPageShown = 0;
    std::deque<Job> jobs;
    QStringList criticals, asked;
};

// Each sub-test number also makes its name: 1901 becomes SUB_1901, which is the text the log
// checks look for. A non-zero allTests lets the entry take part in an all-tests run, and a
// non-zero advanced hides it outside advanced mode.
TestRecord test(const char* name, int allTests, int loop, QVector<int> subNumbers, int advanced = 0) {
    TestRecord t;
    t.testName = QString::fromLatin1(name);
    t.menuEntry = QString::fromLatin1(name);
    t.accel = QStringLiteral("Ctrl+T");
    t.pixmap = QStringLiteral("images/t.png");
    t.allTests = allTests;
    t.allowLoop = loop;
    t.advanced = advanced;
    for (int n : subNumbers) t.subTests.append({QStringLiteral("SUB_%1").arg(n), QString(), n});
    return t;
}

}  // namespace

class TestRunTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listShowsTheAdaptersTests_data();
    void listShowsTheAdaptersTests();
    void listProblemsAreReported_data();
    void listProblemsAreReported();
    void onlySevenSubTestsAreShown();

    void singleTestRunsEveryCheckedSubTest_data();
    void singleTestRunsEveryCheckedSubTest();
    void failedSubTestEndsTheSlot();
    void nothingCheckedQueuesNothingAndReturnsTheLock();
    void testsOwnResultTextStays();

    void loopStartsAgainAfterThePause();
    void loopTimerStartsTheNextPass();
    void failureInALoopEndsIt();

    void allTestsRunsTheSuitableEntries_data();
    void allTestsRunsTheSuitableEntries();
    void allTestsStopsAtAFailure();
    void loopedAllTestsStartsOverWithoutAnotherLock();
    void unknownTestEndsALoopedRunAndTheNextRunLocksAgain();

    void cancelWhileTheEngineRuns();
    void cancelWhileTheEngineBeginsIsNotLost();
    void cancelBetweenLoopPassesIsNotLost();
    void cancelWhileTheResultIsOnItsWay();
    void droppedJobOutsideARunTakesNoLevelBack();
    void connectivityEntryTakesNoLock_data();
    void connectivityEntryTakesNoLock();
    void pointerIsNormalOverTheCancelButton();

private:
    void build(int advanced = 0, bool asf = false);
    void select(int number);
    int entryOf(int number) const;
    // Feeds the next queued job's result back; false when none is queued.
    bool finishJob(int result);
    QVector<int> runAll(int failAt = -1);
    bool logged(const QString& line) const;
    void expectIdle();

    // The members are declared in the order they are built. The run comes last because it refers
    // to the widgets, host, log and output above it.
    std::unique_ptr<QWidget> page;
    QTreeWidget* list = nullptr;
    QCheckBox* loop = nullptr;
    QLabel* loopValue = nullptr;
    QPushButton* start = nullptr;
    QPushButton* cancel = nullptr;
    QLabel* card = nullptr;
    QMenu* menu = nullptr;
    QActionGroup* group = nullptr;
    QListWidget* logList = nullptr;
    std::array<SubTestView, kSubTestWidgets> subs;
    FakeHost host;
    NoDialogs dialogs;
    std::unique_ptr<HxLog> log;
    QMutex outputMutex;
    std::unique_ptr<HxOutputView> output;
    std::unique_ptr<HxTestRun> run;
};

void TestRunTest::init() {
    FakeEngine::locks = FakeEngine::unlocks = FakeEngine::cancels = 0;
    engine().LockAdapter = FakeEngine::lock;
    engine().UnlockAdapter = FakeEngine::unlock;
    engine().TestCancel = FakeEngine::cancel;

    // A fresh host drops the jobs, messages and switches of the test before. The object keeps its
    // address, and the old run that referred to it is already gone through cleanup().
    host = FakeHost();
    // The two special entries. They are in no adapter's list, yet appear at the top of the test
    // list whenever the adapter is known.
    host.tests[9999] = test("ALL", 0, 1, {});
    host.tests[9998] = test("CONNECTIVITY", 0, 0, {1});
    host.tests[10] = test("REGISTERS", 1, 1, {1, 2});
    host.tests[20] = test("LOOPBACK", 1, 1, {101, 103});
    // The next three are entries an all-tests run may skip: 30 outside advanced mode, 40 always
    // because its allTests is 0, and 102 when the card is not ASF capable.
    host.tests[30] = test("EXPERT", 1, 0, {3}, 1);
    host.tests[40] = test("NOT_IN_ALL", 0, 0, {4});
    host.tests[102] = test("ASF", 1, 0, {107});
    host.tests[50] = test("SEVEN", 1, 1, {1901, 1902, 1903, 1904, 1905, 1906, 1907});
    // Deliberately not in ascending order, so the tests can tell that the list and the all-tests
    // run follow this order and not the test numbers.
    host.adapters[QStringLiteral("A")] = {40, 30, 10, 102, 20, 50};

    page = std::make_unique<QWidget>();
    list = new QTreeWidget(page.get());
    list->setColumnCount(1);
    loop = new QCheckBox(page.get());
    loopValue = new QLabel(page.get());
    start = new QPushButton(page.get());
    cancel = new QPushButton(page.get());
    card = new QLabel(QStringLiteral("Card"), page.get());
    menu = new QMenu(page.get());
    group = new QActionGroup(page.get());
    logList = new QListWidget(page.get());
    // Sets the views back to their defaults, as they are members and not rebuilt like the page's
    // widgets.
    subs = {};

    HxTestPageWidgets w;
    w.list = list;
    w.baseBox = new QGroupBox(page.get());
    w.loopInfinite = loop;
    w.loopCountLabel = new QLabel(page.get());
    w.loopCountValue = loopValue;
    w.startButton = start;
    w.cancelButton = cancel;
    w.testMenu = menu;
    w.testActions = group;
    w.cardLabel = card;
    for (int k = 0; k < kSubTestWidgets; ++k) w.subTests[k] = &subs[k];

    log = std::make_unique<HxLog>(logList, dialogs);
    output = std::make_unique<HxOutputView>(nullptr, outputMutex);
    run = std::make_unique<HxTestRun>(w, host, *log, *output);
}

void TestRunTest::cleanup() {
    // Users go before what they use: the run refers to the output, the log and the widgets, and
    // the log writes to a list that the page owns.
    run.reset();
    output.reset();
    log.reset();
    page.reset();
    engine() = realEngine();
    // The override pointer belongs to the whole application, so one left behind would carry over
    // into the next test.
    QVERIFY(!QApplication::overrideCursor());
}

// Both switches are set before the list is built, since they decide which of the adapter's tests
// get an item.
void TestRunTest::build(int advanced, bool asf) {
    host.advanced = advanced;
    host.asf = asf;
    run->setupTestList(QStringLiteral("A"));
}

int TestRunTest::entryOf(int number) const {
    for (int k = 0; k < kTestEntries; ++k)
        if (run->entryNumber(k) == number) return k;
    return -1;
}

// Finds the item by the test number kept in its user data. Making it current is also what fills
// the sub-test views with that entry, checked and with their marks empty, so changes to the views
// must come after this call.
void TestRunTest::select(int number) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == number) {
            list->setCurrentItem(list->topLevelItem(i));
            return;
        }
    QFAIL("no such list item");
}

bool TestRunTest::finishJob(int result) {
    if (host.jobs.empty()) return false;
    // Taken off first, because the run may queue the next job from inside testDone(); afterwards
    // the deque holds just what is still to do.
    host.jobs.pop_front();
    // The sign picks the path. Zero and positive results are verdicts of a test that ran, so a 7
    // is a failure but still goes to testDone(). Negative ones mean it did not run to its end: -1
    // after a cancel, -3 for a number the engine does not know.
    if (result >= 0)
        run->testDone(result);
    else
        run->testFailed(result);
    return true;
}

// Passes every queued job in turn (failing the one at index failAt) and
// returns the test numbers in the order they were queued.
QVector<int> TestRunTest::runAll(int failAt) {
    QVector<int> numbers;
    // The cap ends the loop for a looped all-tests run, which queues a new job after every result.
    while (!host.jobs.empty() && numbers.size() < 100) {
        numbers << host.jobs.front().number;
        // numbers.size() - 1 is the index of the job just noted. With failAt 2 the third job gets
        // 7 and the others 0; the default -1 matches no index, so everything passes.
        finishJob(numbers.size() - 1 == failAt ? 7 : 0);
    }
    return numbers;
}

// A log line has more text in front of the message, so only its end is compared. The leading space
// makes the match start at a word: "LOOP_COUNT 4" is not found in a line ending in "LOOP_COUNT
// 14".
bool TestRunTest::logged(const QString& line) const {
    for (int i = 0; i < logList->count(); ++i)
        if (logList->item(i)->text().endsWith(QLatin1Char(' ') + line)) return true;
    return false;
}

// What every end of a run leaves behind.
void TestRunTest::expectIdle() {
    QVERIFY(!run->testRunning());
    QVERIFY(!run->lockHeld());
    // Compared with the lock count and not with 1, so the check also fits an entry that takes no
    // lock at all, where both are 0.
    QCOMPARE(FakeEngine::unlocks, FakeEngine::locks);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(host.controlsEnabled);
    QVERIFY(host.jobs.empty());
    for (const SubTestView& s : subs) QVERIFY(s.checkEnabled);
}

// ---- the list

void TestRunTest::listShowsTheAdaptersTests_data() {
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<bool>("asf");
    QTest::addColumn<QVector<int>>("items");    // list order
    QTest::addColumn<QVector<int>>("entries");  // the 32 entries' first six
    // A test that is left out keeps its place among the entries as -1 while the list closes the
    // gap. Here 30 (advanced) at index 1 and 102 (ASF) at index 3 are missing, so 20 stays at
    // index 4 although it is fifth in the list.
    QTest::newRow("customer, no ASF") << false << false << QVector<int>{9999, 9998, 40, 10, 20, 50}
                                      << QVector<int>{40, -1, 10, -1, 20, 50};
    QTest::newRow("advanced, ASF") << true << true << QVector<int>{9999, 9998, 40, 30, 10, 102, 20, 50}
                                   << QVector<int>{40, 30, 10, 102, 20, 50};
}

void TestRunTest::listShowsTheAdaptersTests() {
    QFETCH(bool, advanced);
    QFETCH(bool, asf);
    QFETCH(QVector<int>, items);
    QFETCH(QVector<int>, entries);
    build(advanced, asf);
    QVector<int> shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i) shown << list->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    QCOMPARE(shown, items);
    for (int k = 0; k < entries.size(); ++k) {
        QCOMPARE(run->entryNumber(k), entries[k]);
        // A list item and a menu action exist exactly where the entry has a number.
        QCOMPARE(run->entryItem(k) != nullptr, entries[k] >= 0);
        QCOMPARE(run->entryAction(k) != nullptr, entries[k] >= 0);
    }
    // Entries behind the adapter's last test are empty too.
    QCOMPARE(run->entryNumber(entries.size()), -1);
    // The two special entries have a list item but no menu action: six items give four actions,
    // eight give six.
    QCOMPARE(menu->actions().size(), items.size() - 2);
    // The all-tests entry is selected and its (empty) sub-test list shown.
    QCOMPARE(list->currentItem()->data(0, Qt::UserRole).toInt(), 9999);
    QVERIFY(host.criticals.isEmpty());

    // Rebuilding replaces everything: no menu action is left over.
    build(advanced, asf);
    QCOMPARE(menu->actions().size(), items.size() - 2);
    QCOMPARE(list->topLevelItemCount(), items.size());
}

void TestRunTest::listProblemsAreReported_data() {
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QVector<int>>("tests");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("testItems");  // items after the two special ones
    // With -2 the list must be completely empty: for an unknown adapter not even the two special
    // entries are added.
    QTest::newRow("unknown adapter") << QStringLiteral("B") << QVector<int>{} << QStringLiteral("TESTCASE_LIST_FAILED") << -2;
    // 77 has no record. The entry before it stays, and 20 behind it is not reached, which leaves
    // one test item plus the two special ones, three in all.
    QTest::newRow("undescribed test stops the list")
        << QStringLiteral("A") << QVector<int>{10, 77, 20} << QStringLiteral("TESTITEM_NOT_FOUND") << 1;
}

void TestRunTest::listProblemsAreReported() {
    QFETCH(QString, adapter);
    QFETCH(QVector<int>, tests);
    QFETCH(QString, message);
    QFETCH(int, testItems);
    host.adapters[QStringLiteral("A")] = tests;
    run->setupTestList(adapter);
    QCOMPARE(host.criticals, QStringList{message});
    QCOMPARE(list->topLevelItemCount(), testItems < 0 ? 0 : testItems + 2);
}

void TestRunTest::onlySevenSubTestsAreShown() {
    // One sub-test more than there are views. The eighth is reported and left out, while the first
    // seven are set up as usual. The record is replaced before build(), so the list is made from
    // it.
    host.tests[10] = test("EIGHT", 1, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    subs[3].fitted = 6;  // the smallest fitted size goes to all shown names
    build();
    select(10);
    QCOMPARE(host.criticals, QStringList{QStringLiteral("TOO_MANY_SUBTEST_CASES")});
    for (int k = 0; k < kSubTestWidgets; ++k) {
        QVERIFY(subs[k].shown);
        QVERIFY(subs[k].checked);
        QCOMPARE(subs[k].number, k + 1);
        QCOMPARE(subs[k].steps, 100);
        QCOMPARE(subs[k].fontSize, 6);
        QCOMPARE(subs[k].image, QStringLiteral("/base/images/empty.png"));
    }
}

// ---- one test entry

void TestRunTest::singleTestRunsEveryCheckedSubTest_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QVector<int>>("unchecked");  // widget indices
    QTest::addColumn<QVector<int>>("jobs");
    QTest::newRow("both") << 10 << QVector<int>{} << QVector<int>{1, 2};
    QTest::newRow("second only") << 10 << QVector<int>{0} << QVector<int>{2};
    QTest::newRow("seven") << 50 << QVector<int>{} << QVector<int>{1901, 1902, 1903, 1904, 1905, 1906, 1907};
    // Views 0, 2, 3 and 6 are off, which leaves 1, 4 and 5 and so the jobs 1902, 1905 and 1906.
    // This checks gaps at the start, in the middle and at the end.
    QTest::newRow("gaps") << 50 << QVector<int>{0, 2, 3, 6} << QVector<int>{1902, 1905, 1906};
}

void TestRunTest::singleTestRunsEveryCheckedSubTest() {
    QFETCH(int, entry);
    QFETCH(QVector<int>, unchecked);
    QFETCH(QVector<int>, jobs);
    build();
    select(entry);
    // Only after select(), which checks every shown view again.
    for (int k : unchecked) subs[k].checked = false;
    run->StartTestSlot();
    // Everything up to the first queued job happens inside StartTestSlot(), so lock, controls and
    // pointer can be checked without running the event loop.
    QCOMPARE(FakeEngine::locks, 1);
    QVERIFY(run->testRunning());
    QVERIFY(!host.controlsEnabled);
    QVERIFY(QApplication::overrideCursor());
    // The first view still checked is the one the first job must carry; for the unchecked set {0,
    // 2, 3, 6} that is index 1.
    int first = 0;
    while (unchecked.contains(first)) ++first;
    QCOMPARE(host.jobs.front().widget, static_cast<HxSubTestView*>(&subs[first]));
    QCOMPARE(runAll(), jobs);
    expectIdle();
    for (int k = 0; k < kSubTestWidgets; ++k) {
        // Views beyond the entry's sub-tests count as not run: for entry 10 the views 2 to 6 must
        // keep the empty mark and have no result text.
        const bool ran = subs[k].shown && !unchecked.contains(k);
        QCOMPARE(subs[k].image, QStringLiteral("/base/images/%1.png").arg(ran ? "passed" : "empty"));
        QCOMPARE(subs[k].result, ran ? QStringLiteral("TEST_CASE_PASSED") : QString());
    }
    QVERIFY(logged(QStringLiteral("TEST_SLOT_STARTED %1").arg(list->currentItem()->text(0))));
    QVERIFY(logged(QStringLiteral("TEST_CASE SUB_%1 TEST_CASE_PASSED").arg(jobs.last())));
    QVERIFY(logged(QStringLiteral("TEST_SLOT_FINISHED %1").arg(list->currentItem()->text(0))));
}

void TestRunTest::failedSubTestEndsTheSlot() {
    build();
    select(50);
    run->StartTestSlot();
    // Index 2 is 1903. Its failure keeps 1904 and the rest from being queued, so the list of jobs
    // ends there.
    QCOMPARE(runAll(2), (QVector<int>{1901, 1902, 1903}));
    expectIdle();
    QCOMPARE(subs[2].image, QStringLiteral("/base/images/failed.png"));
    QCOMPARE(subs[2].result, QStringLiteral("TEST_CASE_FAILED"));
    QCOMPARE(subs[3].image, QStringLiteral("/base/images/empty.png"));
    QVERIFY(logged(QStringLiteral("TEST_CASE SUB_1903 TEST_CASE_FAILED")));
}

void TestRunTest::nothingCheckedQueuesNothingAndReturnsTheLock() {
    build();
    select(10);
    subs[0].checked = subs[1].checked = false;
    run->StartTestSlot();
    QVERIFY(logged(QStringLiteral("FINISHED_NOT_TESTCASE_SELECTED REGISTERS")));
    // The lock is taken before the run finds that there is nothing to do, so this way out has to
    // give it back as well, which expectIdle() checks.
    QCOMPARE(FakeEngine::locks, 1);
    expectIdle();
}

void TestRunTest::testsOwnResultTextStays() {
    build();
    select(10);
    run->StartTestSlot();
    // Text that arrives while a sub-test runs is its own result. The pass then changes the mark
    // but does not write the standard text over it. The second sub-test sends none and gets the
    // standard text, so the first one's text must not carry over.
    run->showResultText("1234 frames");
    run->showProgress(40);
    QCOMPARE(subs[0].progress, 40);
    finishJob(0);
    QCOMPARE(subs[0].result, QStringLiteral("1234 frames"));
    QCOMPARE(subs[0].image, QStringLiteral("/base/images/passed.png"));
    finishJob(0);
    QCOMPARE(subs[1].result, QStringLiteral("TEST_CASE_PASSED"));
    expectIdle();
}

// ---- loops

void TestRunTest::loopStartsAgainAfterThePause() {
    build();
    select(50);
    loop->setChecked(true);
    run->StartTestSlot();
    for (int pass = 1; pass <= 3; ++pass) {
        // runAll() handles no events, so the pause's timer cannot fire in it. The queue runs empty
        // after each pass, and the run waits with its lock still held.
        QCOMPARE(runAll(), (QVector<int>{1901, 1902, 1903, 1904, 1905, 1906, 1907}));
        QVERIFY(run->loopPausePending());
        QVERIFY(run->testRunning());
        QVERIFY(run->lockHeld());
        // At the pause the label shows the passes finished so far.
        QCOMPARE(loopValue->text(), QString::number(pass));
        run->restartTestCase();  // what the pause's timer does
        // The first sub-test again, its mark reset.
        QCOMPARE(host.jobs.front().number, 1901);
        QCOMPARE(subs[0].image, QStringLiteral("/base/images/empty.png"));
    }
    // One lock level covers all the passes; it is not given back during the pauses.
    QCOMPARE(FakeEngine::locks, 1);
    QCOMPARE(FakeEngine::unlocks, 0);
    run->CancelTestSlot();
    finishJob(-1);
    // Three passes were finished and the fourth had begun when the cancel came, and the log counts
    // the begun one too.
    QVERIFY(logged(QStringLiteral("LOOP_COUNT 4")));
    expectIdle();
}

void TestRunTest::loopTimerStartsTheNextPass() {
    build();
    select(10);
    loop->setChecked(true);
    run->StartTestSlot();
    runAll();
    QVERIFY(host.jobs.empty());
    // Here the real timer must do it: the wait runs the event loop until the pause is over and the
    // first sub-test is queued again.
    QTRY_VERIFY_WITH_TIMEOUT(!host.jobs.empty(), 10000);
    QCOMPARE(host.jobs.front().number, 1);
    run->CancelTestSlot();
    finishJob(-1);
    expectIdle();
}

void TestRunTest::failureInALoopEndsIt() {
    build();
    select(10);
    loop->setChecked(true);
    run->StartTestSlot();
    runAll();
    run->restartTestCase();
    // Fails the second sub-test of the second pass. The loop box is still checked, but a failure
    // must neither start a pause nor keep the lock.
    QCOMPARE(runAll(1), (QVector<int>{1, 2}));
    QVERIFY(!run->loopPausePending());
    expectIdle();
}

// ---- all tests

void TestRunTest::allTestsRunsTheSuitableEntries_data() {
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<bool>("asf");
    QTest::addColumn<QVector<int>>("jobs");
    const QVector<int> seven{1901, 1902, 1903, 1904, 1905, 1906, 1907};
    // Entry 40 is not meant for all-tests runs, 30 needs advanced mode and 102 an ASF capable
    // card. That leaves 10 with 1 and 2, 20 with 101 and 103, and then the seven of entry 50.
    QTest::newRow("customer") << false << false << (QVector<int>{1, 2, 101, 103} + seven);
    // In the adapter's order 30 comes first, hence 3 before 1, and the 107 of entry 102 falls
    // between entries 10 and 20.
    QTest::newRow("advanced with ASF") << true << true << (QVector<int>{3, 1, 2, 107, 101, 103} + seven);
}

void TestRunTest::allTestsRunsTheSuitableEntries() {
    QFETCH(bool, advanced);
    QFETCH(bool, asf);
    QFETCH(QVector<int>, jobs);
    build(advanced, asf);
    select(9999);
    run->StartTestSlot();
    QVERIFY(run->allTestsRunning());
    QCOMPARE(host.testPageShown, 1);
    QCOMPARE(runAll(), jobs);
    // One level for the whole run, not one for each entry.
    QCOMPARE(FakeEngine::locks, 1);
    // The closing question comes once, and only when all entries have passed; a failed or looped
    // run does not ask it.
    QCOMPARE(host.asked, QStringList{QStringLiteral("ALL_TESTS_FINISHED Card")});
    QVERIFY(logged(QStringLiteral("START_ALL_TESTS_FOR Card")));
    QVERIFY(logged(QStringLiteral("TEST_SLOT_FINISHED SEVEN")));
    QVERIFY(!run->allTestsRunning());
    expectIdle();
}

void TestRunTest::allTestsStopsAtAFailure() {
    build();
    run->startAllTestsSlot();  // the all-tests button
    // Index 2 is 101, the first sub-test of entry 20. Neither its second sub-test nor entry 50 may
    // follow.
    QCOMPARE(runAll(2), (QVector<int>{1, 2, 101}));
    QVERIFY(host.asked.isEmpty());
    QVERIFY(!run->allTestsRunning());
    expectIdle();
}

void TestRunTest::loopedAllTestsStartsOverWithoutAnotherLock() {
    build();
    loop->setChecked(true);
    select(9999);
    run->StartTestSlot();
    const QVector<int> first = runAll(-1);
    // A pass has 2 + 2 + 7 = 11 jobs, so the 100 that runAll() allows are nine whole passes and
    // one job of the tenth. As runAll() handles no events, the next pass must be queued straight
    // from the last result, without the timer pause of a single looped entry.
    QVERIFY(first.size() > 100 - 1);  // it never ends by itself
    QCOMPARE(FakeEngine::locks, 1);
    QVERIFY(host.asked.isEmpty());
    run->CancelTestSlot();
    finishJob(-1);
    expectIdle();
}

// A test the engine does not know (-3) ends the run as cancelled; a looped
// run ended that way must not leave its pass count behind, or the next
// all-tests run would take it for a loop restart and run without the lock,
// and LOOP_COUNT would report a count from an earlier cancel.
void TestRunTest::unknownTestEndsALoopedRunAndTheNextRunLocksAgain() {
    build();
    loop->setChecked(true);
    run->startAllTestsSlot();  // the all-tests button
    QCOMPARE(FakeEngine::locks, 1);
    finishJob(-3);
    QCOMPARE(subs[0].result, QStringLiteral("TEST_CASE_CANCELLED"));
    QVERIFY(logged(QStringLiteral("TEST_SLOT_CANCELLED REGISTERS")));
    // The pass that was broken off counts as the first.
    QVERIFY(logged(QStringLiteral("LOOP_COUNT 1")));
    QVERIFY(!run->allTestsRunning());
    expectIdle();

    run->startAllTestsSlot();
    QVERIFY(run->lockHeld());
    // The second lock shows that the new run was taken as a fresh start, and the label below
    // begins at 0 again.
    QCOMPARE(FakeEngine::locks, 2);
    QCOMPARE(loopValue->text(), QStringLiteral("0"));
    run->CancelTestSlot();
    finishJob(-1);
    expectIdle();
}

// ---- cancel

// A cancel pressed before the worker entered the engine (or just as the
// engine's dispatcher cleared its flag) is told to the engine again while
// the run is in it, until the result comes; then no more.
void TestRunTest::cancelWhileTheEngineBeginsIsNotLost() {
    build();
    select(10);
    run->StartTestSlot();
    run->CancelTestSlot();
    QCOMPARE(FakeEngine::cancels, 0);  // the engine is not running yet
    host.busy = true;                  // the worker enters the engine
    QTRY_VERIFY(FakeEngine::cancels >= 1);
    const int heard = FakeEngine::cancels;  // the dispatcher cleared it
    // The count must rise again without another press, so it is the run's own repeat that reaches
    // the engine a second time.
    QTRY_VERIFY(FakeEngine::cancels > heard);
    host.busy = false;
    QVERIFY(finishJob(-1));
    QVERIFY(logged(QStringLiteral("TEST_SLOT_CANCELLED REGISTERS")));
    expectIdle();
    const int ended = FakeEngine::cancels;
    host.busy = true;  // a later run: the old cancel is not repeated into it
    // Long enough for several repeats, so one that was still active would show in the count.
    QTest::qWait(4 * kCancelRepeatMs);
    QCOMPARE(FakeEngine::cancels, ended);
}

void TestRunTest::cancelWhileTheEngineRuns() {
    build();
    select(10);
    run->StartTestSlot();
    host.busy = true;
    run->CancelTestSlot();
    // With the engine busy at the press, the cancel is passed on at once, without waiting for the
    // repeat.
    QCOMPARE(FakeEngine::cancels, 1);
    QVERIFY(host.cancel);
    QVERIFY(start->isEnabled());
    host.busy = false;
    finishJob(-1);  // the engine's answer to a cancel
    QVERIFY(!host.cancel);
    QCOMPARE(subs[0].image, QStringLiteral("/base/images/failed.png"));
    QCOMPARE(subs[0].result, QStringLiteral("TEST_CASE_CANCELLED"));
    QVERIFY(logged(QStringLiteral("TEST_SLOT_CANCELLED REGISTERS")));
    // Without the loop box no pass count is logged, not even a zero.
    QVERIFY(!logged(QStringLiteral("LOOP_COUNT 0")));
    expectIdle();
}

void TestRunTest::cancelBetweenLoopPassesIsNotLost() {
    build();
    select(10);
    loop->setChecked(true);
    run->StartTestSlot();
    runAll();
    run->restartTestCase();
    runAll();
    QVERIFY(run->loopPausePending());
    run->CancelTestSlot();
    // Nothing was queued for the worker to drop: the run ends at once and
    // the pause's timer does not start another pass.
    QVERIFY(!run->loopPausePending());
    QVERIFY(logged(QStringLiteral("TEST_SLOT_CANCELLED REGISTERS")));
    // Both passes were finished and no third had begun, so the count is 2, unlike a cancel in the
    // middle of a pass, which also counts that pass.
    QVERIFY(logged(QStringLiteral("LOOP_COUNT 2")));
    QVERIFY(!host.cancel);
    expectIdle();
    // With the pause's timer stopped, no pending event starts another pass.
    QCoreApplication::processEvents();
    QVERIFY(host.jobs.empty());
}

void TestRunTest::cancelWhileTheResultIsOnItsWay() {
    build();
    select(10);
    run->StartTestSlot();
    run->CancelTestSlot();  // the engine has just returned: not busy
    QCOMPARE(FakeEngine::cancels, 0);
    finishJob(0);
    // The sub-test did pass, so its mark says so. The cancel still holds for the run: the slot
    // ends as cancelled and the second sub-test is not queued.
    QCOMPARE(subs[0].image, QStringLiteral("/base/images/passed.png"));
    QVERIFY(logged(QStringLiteral("TEST_SLOT_CANCELLED REGISTERS")));
    expectIdle();
}

void TestRunTest::droppedJobOutsideARunTakesNoLevelBack() {
    build();
    FakeEngine::locks = 3;  // levels other holders took (locate, selection)
    // No value means the worker dropped the job without a result. With no run going on there is no
    // lock level of this run to give back.
    run->testFailed(std::nullopt);
    QCOMPARE(FakeEngine::unlocks, 0);
    QVERIFY(!QApplication::overrideCursor());
    FakeEngine::locks = 0;
}

void TestRunTest::connectivityEntryTakesNoLock_data() {
    QTest::addColumn<bool>("starts");
    QTest::newRow("starts") << true;
    QTest::newRow("does not start") << false;
}

void TestRunTest::connectivityEntryTakesNoLock() {
    QFETCH(bool, starts);
    host.connectivityStarts = starts;
    build();
    select(9998);
    run->StartTestSlot();
    QCOMPARE(host.connectivityWidget, static_cast<HxSubTestView*>(&subs[0]));
    QVERIFY(host.jobs.empty());  // the pings are the connectivity test's own job
    QCOMPARE(FakeEngine::locks, 0);
    QCOMPARE(run->testRunning(), starts);
    if (starts) {
        // The run queued no job itself, but finishJob() needs one to take off before it passes the
        // result on. Its number is not looked at.
        host.jobs.push_back({-6, &subs[0]});
        finishJob(0);  // its end comes as a passed sub-test
    }
    QCOMPARE(FakeEngine::unlocks, 0);
    expectIdle();
    QVERIFY(start->isEnabled());
}

void TestRunTest::pointerIsNormalOverTheCancelButton() {
    build();
    select(10);
    run->StartTestSlot();
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Sent straight to the widgets, so the test needs no real mouse and each event is handled
    // before sendEvent() returns.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(cancel, &enter);
    QVERIFY(!QApplication::overrideCursor());
    QApplication::sendEvent(cancel, &leave);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The loop check box lifts the wait pointer in the same way as the cancel button.
    QApplication::sendEvent(loop, &enter);
    finishJob(0);
    finishJob(0);  // the run ends with the pointer over the loop check box
    // Leaving would normally bring the wait pointer back; after the run's end it must not, or
    // nothing would remove it again.
    QApplication::sendEvent(loop, &leave);
    QVERIFY(!QApplication::overrideCursor());  // and does not come back
    expectIdle();
}

QTEST_MAIN(TestRunTest)
#include "testrun_test.moc"
