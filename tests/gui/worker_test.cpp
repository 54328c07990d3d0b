// The worker and its job queue against a scripted engine: which event each
// outcome posts, the cancel that drops the queue, the pings.
#include <QtTest>

#include <atomic>
#include <functional>

#include "enginecalls.h"
#include "events.h"
#include "question.h"
#include "worker.h"

namespace {

// Runs a real HxWorkerThread against scripted engine functions and checks which events reach a
// receiver living on the test thread. Fixture replaces the engine entries, links the worker to its
// flags and puts the engine back at the end. A test appends jobs, starts the worker and waits in
// the event loop, where Receiver turns posted events into Outcome records. The worker writes on
// its own thread, so the tests read its results only once an event has arrived, the worker has
// been stopped or the queue lock is held.
struct Outcome {
    int type;
    int result;  // -99: no payload
};

class Receiver : public QObject {
public:
    QVector<Outcome> got;
    // What the window does when it is told of a result (for example show a
    // cancellation and start the next run).
    std::function<void(const Outcome&)> onResult;
    // Result events are recognised by their class, so all of them take one path whatever their
    // type number. A cancelled ping and a question are matched by number and stored as -99. Other
    // events go on to QObject, which needs them for its own work.
    bool event(QEvent* e) override {
        if (auto* r = dynamic_cast<hx::HxResultEvent*>(e)) {
            got.append({int(e->type()), r->result ? *r->result : -99});
            // The outcome is stored before the callback runs, so the callback finds it in `got`
            // already. The reference it receives holds only until the next append.
            if (onResult) onResult(got.last());
            return true;
        }
        if (int(e->type()) == hx::PingCancelledEvent || int(e->type()) == hx::QuestionEvent) {
            got.append({int(e->type()), -99});
            return true;
        }
        return QObject::event(e);
    }
};

// Atomic because the worker thread counts while the test thread may be reading.
std::atomic<int> g_dispatched{0};
QByteArray g_line;
std::atomic<bool>* g_cancelDuringRun = nullptr;

int32_t fakeDispatch(int32_t n, const HxDgRunOptions*, const HxDgCallbacks*) {
    ++g_dispatched;
    // Set before the return, so the cancel already stands when the worker gets this job's result.
    if (g_cancelDuringRun) g_cancelDuringRun->store(true);
    return n == 999 ? -3 : n == 7 ? 7 : n == 8 ? -1 : 0;
}
// The command text is itself the result: "5" returns 5 and "-2" returns -2, so a row of test data
// chooses success or failure.
int32_t fakeCommand(const char* line, const HxDgRunOptions*, const HxDgCallbacks*) {
    g_line = line;
    return QByteArray(line).toInt();
}
QVector<int> g_progress;
void recordProgress(int p) { g_progress.append(p); }

// Member order matters. `saved` copies the engine before the constructor body replaces entries,
// and `worker` comes last so that it is destroyed first, while the flags, channel and receiver it
// has pointers to still exist.
struct Fixture {
    HxEngineCalls saved = engine();
    std::atomic<bool> cancel{false}, busy{false};
    HxDiagJob* current = nullptr;
    hx::HxQuestionChannel questions;
    Receiver receiver;
    HxWorkerThread worker;
    Fixture() {
        engine().CoreDispatch = fakeDispatch;
        engine().DoAdvancedTest = fakeCommand;
        g_dispatched = 0;
        g_progress.clear();
        g_cancelDuringRun = nullptr;
        worker.setLinks({&cancel, &busy, &current, &questions});
        HxDgCallbacks cb{};
        cb.Progress = recordProgress;
        worker.setCallbacks(cb);
    }
    // The worker is stopped before the engine entries are restored, so they do not change under a
    // running job.
    ~Fixture() {
        worker.stop();
        questions.close();
        engine() = saved;
    }
    // Waits (processing the posted events) until `events` have arrived.
    bool waitFor(int events) {
        // Up to 2000 rounds of 10 ms, about 20 seconds. qWait runs the event loop, without which
        // posted events would not be delivered. More events than asked for also count as success,
        // so tests that need an exact number compare the size themselves.
        for (int i = 0; i < 2000 && receiver.got.size() < events; ++i) QTest::qWait(10);
        return receiver.got.size() >= events;
    }
};

}  // namespace

class WorkerTest : public QObject {
    Q_OBJECT
private slots:
    void outcomeGivesItsEvent_data();
    void outcomeGivesItsEvent();
    void jobsRunInOrder();
    void cancelDropsTheQueueWithOneFailure();
    void cancelDuringARunDropsWhatFollows();
    void jobOfTheNextRunSurvivesTheDrop();
    void clearDeletesQueuedJobs();
    void pings_data();
    void pings();
    void stopWhileIdle();
};

// The sign of the result picks the event: 7 is an error number but still a finished test, while -3
// and -1 are failures. Commands follow the same split with their own two events.
void WorkerTest::outcomeGivesItsEvent_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("arg");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("result");
    QTest::newRow("test passes") << 1901 << QByteArray() << int(hx::TestDoneEvent) << 0;
    QTest::newRow("test error number") << 7 << QByteArray() << int(hx::TestDoneEvent) << 7;
    QTest::newRow("no such test") << 999 << QByteArray() << int(hx::TestFailedEvent) << -3;
    QTest::newRow("test cancelled") << 8 << QByteArray() << int(hx::TestFailedEvent) << -1;
    QTest::newRow("command positive") << kCommandJob << QByteArray("5") << int(hx::CommandDoneEvent) << 5;
    QTest::newRow("command failed") << kCommandJob << QByteArray("-2") << int(hx::CommandFailedEvent) << -2;
}

void WorkerTest::outcomeGivesItsEvent() {
    QFETCH(int, id);
    QFETCH(QByteArray, arg);
    QFETCH(int, type);
    QFETCH(int, result);
    Fixture f;
    f.worker.start(&f.receiver);
    f.worker.append(id, nullptr, arg);
    QVERIFY(f.waitFor(1));
    QCOMPARE(f.receiver.got[0].type, type);
    QCOMPARE(f.receiver.got[0].result, result);
    if (id == kCommandJob) QCOMPARE(g_line, arg);
    // Checked with no further wait, so the worker has to clear `busy` before it posts the result.
    QVERIFY(!f.busy.load());
    // `current` is written by the worker thread, hence the lock. The finished job must still be
    // there to read. `hold` is declared after `f` and so unlocks before the fixture stops the
    // worker.
    QMutexLocker hold(&f.worker.queueLock());
    QVERIFY(f.current && f.current->id == id);
}

void WorkerTest::jobsRunInOrder() {
    Fixture f;
    // All three are queued before the start. Their different results, 0, 7 and -3, show the order,
    // and that a failed job does not hold up the queue.
    for (int id : {1, 7, 999}) f.worker.append(id, nullptr);
    f.worker.start(&f.receiver);
    QVERIFY(f.waitFor(3));
    QCOMPARE(f.receiver.got[0].result, 0);
    QCOMPARE(f.receiver.got[1].result, 7);
    QCOMPARE(f.receiver.got[2].result, -3);
}

void WorkerTest::cancelDropsTheQueueWithOneFailure() {
    Fixture f;
    f.cancel = true;
    for (int id : {1, 2, 3}) f.worker.append(id, nullptr);
    f.worker.start(&f.receiver);
    QVERIFY(f.waitFor(1));
    // The failure event may arrive before the queue is empty, so the count is awaited separately.
    // Stopping then fixes the numbers compared below.
    QTRY_COMPARE_WITH_TIMEOUT(f.worker.count(), 0, 20000);
    f.worker.stop();
    QCOMPARE(f.receiver.got.size(), 1);
    QCOMPARE(f.receiver.got[0].type, int(hx::TestFailedEvent));
    QCOMPARE(f.receiver.got[0].result, -99);
    QCOMPARE(g_dispatched.load(), 0);
    QVERIFY(f.cancel.load());  // the window clears it, not the worker
}

void WorkerTest::cancelDuringARunDropsWhatFollows() {
    Fixture f;
    g_cancelDuringRun = &f.cancel;
    // Job 8 runs, raises the cancel and returns -1, which gives the first event. Jobs 1 and 2 are
    // dropped together with one more failure, so the engine is called once.
    for (int id : {8, 1, 2}) f.worker.append(id, nullptr);
    f.worker.start(&f.receiver);
    QVERIFY(f.waitFor(2));
    QTRY_COMPARE_WITH_TIMEOUT(f.worker.count(), 0, 20000);
    f.worker.stop();
    QCOMPARE(g_dispatched.load(), 1);
    QCOMPARE(f.receiver.got.size(), 2);
    QCOMPARE(f.receiver.got[0].result, -1);
    QCOMPARE(f.receiver.got[1].type, int(hx::TestFailedEvent));
}

// The window shows the dropped queue's failure, clears the cancel and
// starts its next run at once: that run's job is not part of the drop.
void WorkerTest::jobOfTheNextRunSurvivesTheDrop() {
    Fixture f;
    f.cancel = true;
    f.receiver.onResult = [&f](const Outcome& o) {
        // Only the failure without a payload marks the drop; the later event of job 1901 must not
        // append yet another job.
        if (o.type != int(hx::TestFailedEvent) || o.result != -99) return;
        // Cleared before the append, otherwise the new job would meet the old cancel.
        f.cancel = false;
        f.worker.append(1901, nullptr);
    };
    for (int id : {1, 2}) f.worker.append(id, nullptr);
    f.worker.start(&f.receiver);
    QVERIFY(f.waitFor(2));
    QCOMPARE(f.receiver.got[1].type, int(hx::TestDoneEvent));
    QCOMPARE(f.receiver.got[1].result, 0);
    QCOMPARE(g_dispatched.load(), 1);
}

void WorkerTest::clearDeletesQueuedJobs() {
    Fixture f;
    // Filled before the worker starts, so nothing takes jobs away and the count is exactly 4.
    for (int i = 0; i < 4; ++i) f.worker.append(kCommandJob, nullptr, "1");
    QCOMPARE(f.worker.count(), 4);
    f.worker.clear();
    QCOMPARE(f.worker.count(), 0);
    f.worker.start(&f.receiver);
    f.worker.append(1, nullptr);
    QVERIFY(f.waitFor(1));
    QCOMPARE(f.receiver.got.size(), 1);
}

void WorkerTest::pings_data() {
    QTest::addColumn<int>("failAt");   // -1: every ping answered
    QTest::addColumn<bool>("cancelAfterFirst");
    QTest::addColumn<QVector<int>>("progress");
    QTest::addColumn<QVector<int>>("events");
    QTest::addColumn<int>("done");
    // Eight steps of 12 reach 96, then 100 closes the run. With a cancel during the first ping
    // only 12 is reported, and with the first ping unanswered nothing is.
    QTest::newRow("all answered") << -1 << false << QVector<int>{12, 24, 36, 48, 60, 72, 84, 96, 100}
                                  << QVector<int>{hx::PingDoneEvent} << 0;
    QTest::newRow("first unanswered") << 0 << false << QVector<int>{}
                                      << QVector<int>{hx::QuestionEvent, hx::PingDoneEvent} << 1;
    QTest::newRow("cancelled") << -1 << true << QVector<int>{12}
                               << QVector<int>{hx::PingCancelledEvent, hx::PingDoneEvent} << 1;
}

void WorkerTest::pings() {
    QFETCH(int, failAt);
    QFETCH(bool, cancelAfterFirst);
    QFETCH(QVector<int>, progress);
    QFETCH(QVector<int>, events);
    QFETCH(int, done);
    Fixture f;
    QByteArray src, dst;
    int calls = 0;
    // Runs on the worker thread. `calls` starts at 0, so failAt 0 fails the first ping and -1
    // matches none. A wrong timeout returns -2, which spoils the expected progress.
    f.worker.setPing([&](const QByteArray& s, const QByteArray& d, int timeout) {
        src = s;
        dst = d;
        if (timeout != HxWorkerThread::kPingTimeoutMs) return -2;
        if (cancelAfterFirst) f.cancel = true;
        return calls++ == failAt ? -1 : 0;
    });
    // A question posted to a receiver on another thread waits for its
    // answer; the channel, once closed, answers at once.
    if (failAt >= 0) f.questions.close();
    f.worker.start(&f.receiver);
    f.worker.append(kPingJob, nullptr, "10.0.0.1-10.0.0.2");
    // The number of events differs by row, so the wait is for the closing event rather than a
    // count.
    QTRY_VERIFY_WITH_TIMEOUT(!f.receiver.got.isEmpty() && f.receiver.got.last().type == hx::PingDoneEvent, 20000);
    f.worker.stop();
    QCOMPARE(src, QByteArray("10.0.0.1"));
    QCOMPARE(dst, QByteArray("10.0.0.2"));
    QCOMPARE(g_progress, progress);
    QVector<int> types;
    for (const Outcome& o : f.receiver.got) types.append(o.type);
    // The question is taken out of both lists, so this comparison does not depend on its delivery;
    // the order of the other events is still checked.
    if (failAt >= 0) types.removeAll(hx::QuestionEvent), events.removeAll(hx::QuestionEvent);
    QCOMPARE(types, events);
    QCOMPARE(f.receiver.got.last().result, done);
    QVERIFY(!f.busy.load());
    QCOMPARE(g_dispatched.load(), 0);
}

void WorkerTest::stopWhileIdle() {
    Fixture f;
    f.worker.start(&f.receiver);
    QVERIFY(f.worker.isRunning());
    // The worker has no job to finish here, so stop must wake it from an empty queue and report
    // success.
    QVERIFY(f.worker.stop());
    QVERIFY(f.worker.isFinished());
    QVERIFY(f.receiver.got.isEmpty());
}

QTEST_MAIN(WorkerTest)
#include "worker_test.moc"
