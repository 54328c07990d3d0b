// A test run through the real worker thread and a scripted engine: the
// engine's progress and questions travel as posted events to the GUI thread
// and back, a cancel reaches the engine while it runs, and a question still
// open at shutdown is answered so the worker can end.
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <atomic>
#include <cstdarg>
#include <map>

#include "config.h"
#include "enginecalls.h"
#include "events.h"
#include "log.h"
#include "messages.h"
#include "logoutput.h"
#include "question.h"
#include "testrun.h"
#include "testrunfakes.h"
#include "worker.h"

using namespace hx;
using fakes::NoDialogs;
using fakes::SubTestView;
using fakes::Window;

namespace {

// The scripted engine's test numbers.
constexpr int kSweep = 1901;     // progress 0..100, passes
constexpr int kAsks = 22;        // asks "LINK DOWN!" (retry/abort), passes on retry
constexpr int kRunsLong = 500;   // runs until cancelled

// The callbacks have no context argument, so the window and the question channel reach them
// through these globals, which init() sets before the worker starts.
QObject* g_window = nullptr;
HxQuestionChannel* g_questions = nullptr;
// Atomic because two threads share it: the GUI thread sets it through cancelTest() while the
// worker polls it in dispatch().
std::atomic<bool> g_engineCancel{false};
std::atomic<int> g_lastAnswer{-1};
std::atomic<int> g_locks{0}, g_unlocks{0};

void progressCallback(int percent) { postProgress(g_window, percent); }
// Runs on the worker thread and holds it until the GUI thread has answered or the channel is
// closed. The return value is the chosen button.
int questionCallback(HxDgMessageCode code, HxDgButtonCode b1, HxDgButtonCode b2, HxDgButtonCode b3) {
    return g_questions->ask(g_window, {QString::fromLatin1(engineMessageText(int(code))), b1, b2, b3});
}
int printCallback(const char* format, ...) {
    va_list args;
    va_start(args, format);
    postText(g_window, ResultTextEvent, format, args);
    va_end(args);
    return 0;
}

// Stands in for the engine's dispatcher and runs on the worker thread. 0 is a pass, a positive
// value a failure, -1 a cancelled test and -3 an unknown number.
int32_t dispatch(int32_t number, const HxDgRunOptions*, const HxDgCallbacks* cb) {
    // Clears the flag on entry, so a cancel told before this point is lost here and has to be
    // repeated by the run.
    g_engineCancel = false;
    switch (number) {
    case kSweep:
        for (int i = 0; i <= 100; ++i) cb->Progress(i);
        return 0;
    case kAsks: {
        const int answer = cb->Question(HXDG_MSG_LINK_DOWN_ASK, HXDG_BTN_RETRY, HXDG_BTN_ABORT, HXDG_BTN_NONE);
        g_lastAnswer = answer;
        // Anything but retry fails the test, including the cancel that a closed channel answers
        // with.
        return answer == HXDG_BTN_RETRY ? 0 : 12;
    }
    case kRunsLong:
        while (!g_engineCancel) QThread::msleep(1);
        return -1;
    default:
        return -3;
    }
}
// The assignment binds tighter than the comma: the flag is set and 0 is returned.
int32_t cancelTest() { return g_engineCancel = true, 0; }
int32_t lock() { return ++g_locks, 0; }
int32_t unlock() { return ++g_unlocks, 0; }

}  // namespace

class TestRunWorkerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void progressAndQuestionsTravelBothWays();
    void cancelReachesTheRunningEngine();
    void shutdownAnswersAPendingQuestion();

private:
    void start(QVector<int> subTests);
    // Both are needed: a run that has ended but left the wait pointer on does not count as idle.
    bool idle() const { return !run->testRunning() && !QApplication::overrideCursor(); }

    std::unique_ptr<QWidget> page;
    std::array<SubTestView, kSubTestWidgets> views;
    std::unique_ptr<Window> window;
    std::unique_ptr<HxWorkerThread> worker;
    std::unique_ptr<HxQuestionChannel> questions;
    NoDialogs dialogs;
    std::unique_ptr<HxLog> log;
    QMutex mutex;
    std::unique_ptr<HxOutputView> output;
    std::unique_ptr<HxTestRun> run;
    QTreeWidget* list = nullptr;
};

void TestRunWorkerTest::init() {
    g_locks = g_unlocks = 0;
    g_lastAnswer = -1;
    engine().CoreDispatch = dispatch;
    engine().TestCancel = cancelTest;
    engine().LockAdapter = lock;
    engine().UnlockAdapter = unlock;

    page = std::make_unique<QWidget>();
    list = new QTreeWidget(page.get());
    views = {};
    window = std::make_unique<Window>();
    questions = std::make_unique<HxQuestionChannel>();
    worker = std::make_unique<HxWorkerThread>();
    window->worker = worker.get();
    g_window = window.get();
    g_questions = questions.get();

    // The worker shares these flags with the window by pointer, so the window must outlive the
    // worker; cleanup() stops and deletes the worker first.
    HxWorkerLinks links;
    links.cancel = &window->cancel;
    links.engineBusy = &window->busy;
    links.currentJob = &window->currentJob;
    links.questions = questions.get();
    worker->setLinks(links);
    HxDgCallbacks callbacks{};
    callbacks.Print = printCallback;
    callbacks.Progress = progressCallback;
    callbacks.Question = questionCallback;
    worker->setCallbacks(callbacks);
    // Static because the worker is only given a pointer.
    static const HxDgRunOptions options{0, 0};
    worker->setRunOptions(&options);

    HxTestPageWidgets w;
    w.list = list;
    w.baseBox = new QGroupBox(page.get());
    w.loopInfinite = new QCheckBox(page.get());
    w.loopCountValue = new QLabel(page.get());
    w.startButton = new QPushButton(page.get());
    w.cancelButton = new QPushButton(page.get());
    for (int k = 0; k < kSubTestWidgets; ++k) w.subTests[k] = &views[k];
    log = std::make_unique<HxLog>(nullptr, dialogs);
    output = std::make_unique<HxOutputView>(nullptr, mutex);
    run = std::make_unique<HxTestRun>(w, *window, *log, *output);

    window->handlers.testRun = run.get();
    window->handlers.questions = questions.get();
    // Answers retry at once on the GUI thread, in place of a dialog, and notes the text so a test
    // can check what was asked.
    window->handlers.askQuestion = [this](const HxDiagQuestionData& q) {
        window->questionsShown << q.text;
        return int(HXDG_BTN_RETRY);
    };
    // Started last, when every handler and callback is in place.
    worker->start(window.get());
}

void TestRunWorkerTest::cleanup() {
    questions->close();  // as the shutdown does, before the worker stops
    worker->stop();
    run.reset();
    worker.reset();
    window.reset();
    // Cleared only after the worker has stopped, as its callbacks post to this window.
    g_window = nullptr;
    engine() = realEngine();
    page.reset();
}

// Makes a single entry from the given engine numbers, named S1901 and so on, and starts it. The
// jobs run on the worker, so the caller has to wait with the event loop running.
void TestRunWorkerTest::start(QVector<int> subTests) {
    TestRecord t;
    t.testName = QStringLiteral("T");
    for (int n : subTests) t.subTests.append({QStringLiteral("S%1").arg(n), QString(), n});
    window->tests[1] = t;
    run->setupTestList(QStringLiteral("A"));
    list->setCurrentItem(list->topLevelItem(0));
    run->StartTestSlot();
}

void TestRunWorkerTest::progressAndQuestionsTravelBothWays() {
    start({kSweep, kAsks});
    // The wait must run the event loop: the engine's question is answered on this thread, and a
    // plain sleep would leave both threads waiting.
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
    QCOMPARE(views[0].progress, 100);
    QCOMPARE(views[0].image, QStringLiteral("images/passed.png"));
    QCOMPARE(views[1].image, QStringLiteral("images/passed.png"));
    QCOMPARE(window->questionsShown, QStringList{QStringLiteral("LINK DOWN!")});
    QCOMPARE(g_lastAnswer.load(), int(HXDG_BTN_RETRY));
    QCOMPARE(g_locks.load(), 1);
    // One level for the run, although it had two sub-tests.
    QCOMPARE(g_unlocks.load(), 1);
    QVERIFY(window->controlsEnabled);
}

void TestRunWorkerTest::cancelReachesTheRunningEngine() {
    start({kRunsLong, kSweep});
    // Waits until the worker is in the engine, so the cancel meets a running test and not a job
    // still in the queue.
    QTRY_VERIFY_WITH_TIMEOUT(window->busy.load(), 20000);
    run->CancelTestSlot();
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
    QCOMPARE(views[0].result, QStringLiteral("TEST_CASE_CANCELLED"));
    QCOMPARE(views[1].image, QStringLiteral("images/empty.png"));  // never started
    QVERIFY(!window->cancel);
    QCOMPARE(g_unlocks.load(), g_locks.load());
}

void TestRunWorkerTest::shutdownAnswersAPendingQuestion() {
    // The window now leaves questions unanswered, so the worker stays blocked in ask().
    window->showQuestions = false;
    start({kAsks});
    QTRY_VERIFY_WITH_TIMEOUT(questions->waiting(), 20000);
    // Has to come before stop(): the worker can end only once ask() has returned, and closing the
    // channel makes it return.
    questions->close();
    QVERIFY(worker->stop());  // returns: the worker is not stuck in the question
    // Closing answers the open question with cancel, and the scripted test got that answer before
    // the worker ended.
    QCOMPARE(g_lastAnswer.load(), int(HXDG_BTN_CANCEL));
}

QTEST_MAIN(TestRunWorkerTest)
#include "testrun_worker_test.moc"
