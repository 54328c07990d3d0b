// One test run on the simulated machine with the real engine: the progress
// sweep 1901 as a sub-test of a test entry, through the real worker, with
// the engine's own callbacks posting to the run. The run's lock level is
// taken and given back once, and the engine accepts both.
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <atomic>
#include <cstdarg>
#include <cstdlib>

#include "config.h"
#include "enginecalls.h"
#include "events.h"
#include "log.h"
#include "logoutput.h"
#include "messages.h"
#include "question.h"
#include "testrun.h"
#include "testrunfakes.h"
#include "worker.h"

using namespace hx;
using fakes::NoDialogs;
using fakes::SubTestView;
using fakes::Window;

namespace {

// The engine's callbacks are plain function pointers without a context argument, so they find the
// window through this global. It is set before the worker starts and cleared after it has stopped.
QObject* g_window = nullptr;
QList<int> g_lockResults, g_unlockResults;

// Goes through realEngine(), because this function itself is put into engine().LockAdapter and a
// call through engine() would recurse.
int32_t countedLock() {
    const int32_t r = realEngine().LockAdapter();
    g_lockResults << r;
    return r;
}
int32_t countedUnlock() {
    const int32_t r = realEngine().UnlockAdapter();
    g_unlockResults << r;
    return r;
}

void progress(int percent) { postProgress(g_window, percent); }
int print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    postText(g_window, OutputTextEvent, format, args);
    va_end(args);
    return 0;
}

}  // namespace

class TestRunEngineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void progressSweepPasses();
};

void TestRunEngineTest::initTestCase() {
    // Must come before CoreInit, so that the variable is there when the engine starts; the 1
    // replaces a value already in the environment.
    setenv("NICPROBE_MACHINE", NP_RUN_DIR "/machine.json", 1);
    QCOMPARE(engine().CoreInit(), 0);
}

void TestRunEngineTest::cleanupTestCase() { QCOMPARE(engine().CoreDeinit(), 0); }

void TestRunEngineTest::progressSweepPasses() {
    const HxDgPciIdPair ids[] = {{0x1D5A, 0}, {0, 0}};
    HxDgCardInfo* cards = engine().ListCards(ids);
    QVERIFY(cards);
    bool selected = false;
    // An entry with VendorId 0 ends the list. The && order keeps SelectCard away from cards that
    // are invalid or in use, and the first one that answers 0 ends the search.
    for (HxDgCardInfo* c = cards; c->VendorId != 0 && !selected; ++c)
        selected = c->Valid && !c->InUse && engine().SelectCard(c) == 0;
    QVERIFY(selected);

    // Counted only from here on, after the card is selected, so the result lists hold the run's
    // own calls.
    engine().LockAdapter = countedLock;
    engine().UnlockAdapter = countedUnlock;
    Window window;
    g_window = &window;
    HxQuestionChannel questions;
    HxWorkerThread worker;
    window.worker = &worker;
    TestRecord& entry = window.tests[1];
    entry.testName = QStringLiteral("PROGRESS");
    entry.subTests.append({QStringLiteral("SWEEP"), QString(), 1901});
    HxWorkerLinks links;
    links.cancel = &window.cancel;
    links.engineBusy = &window.busy;
    links.currentJob = &window.currentJob;
    links.questions = &questions;
    worker.setLinks(links);
    HxDgCallbacks callbacks{};
    callbacks.Print = print;
    callbacks.Progress = progress;
    worker.setCallbacks(callbacks);
    // The worker gets a pointer, so the options are static and outlive the run.
    static const HxDgRunOptions options{0, 0};
    worker.setRunOptions(&options);

    QWidget page;
    std::array<SubTestView, kSubTestWidgets> views{};
    HxTestPageWidgets w;
    w.list = new QTreeWidget(&page);
    w.baseBox = new QGroupBox(&page);
    w.loopInfinite = new QCheckBox(&page);
    w.startButton = new QPushButton(&page);
    w.cancelButton = new QPushButton(&page);
    for (int k = 0; k < kSubTestWidgets; ++k) w.subTests[k] = &views[k];
    NoDialogs dialogs;
    HxLog log(nullptr, dialogs);
    QMutex mutex;
    HxOutputView output(nullptr, mutex);
    HxTestRun run(w, window, log, output);
    // The window needs the run before the worker starts, as events may be posted from then on.
    window.handlers.testRun = &run;
    worker.start(&window);

    run.setupTestList(QStringLiteral("any"));
    w.list->setCurrentItem(w.list->topLevelItem(0));
    run.StartTestSlot();
    // Starting only queues work; this wait runs the event loop, which delivers the worker's posted
    // events to the run.
    QTRY_VERIFY_WITH_TIMEOUT(!run.testRunning(), 60000);
    worker.stop();
    g_window = nullptr;

    QCOMPARE(views[0].image, QStringLiteral("images/passed.png"));
    QVERIFY(!views[0].progressSeen.isEmpty());
    QCOMPARE(views[0].progressSeen.last(), 100);
    // A list of exactly one 0 checks two things: there was a single call, and the engine accepted
    // it. A second lock would give {0, 0}.
    QCOMPARE(g_lockResults, QList<int>{0});
    QCOMPARE(g_unlockResults, QList<int>{0});
    QVERIFY(!QApplication::overrideCursor());
    engine() = realEngine();
}

QTEST_MAIN(TestRunEngineTest)
#include "testrun_engine_test.moc"
