// The posted events and their handling, and the question hand-over between
// a thread that asks and the GUI thread that shows the box.
#include <QtTest>

#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QThread>
#include <atomic>
#include <cstdarg>
#include <functional>

#include "events.h"
#include "logoutput.h"
#include "question.h"

using namespace hx;

namespace {

// A window stand-in: hands every event it gets to the dispatcher.
class Receiver : public QObject {
public:
    // Each test fills in just the handlers it needs after construction; the others stay unset, and
    // several tests rely on that to see how an event ends without a handler.
    HxDiagEventHandlers handlers;
    // Counts the events dispatchDiagEvent accepted, so a test can tell an event that was handled
    // without visible effect from one that was passed over.
    int ours = 0;

protected:
    void customEvent(QEvent* e) override {
        if (dispatchDiagEvent(e, handlers)) ++ours;
    }
};

// An engine callback's view of posting: printf-style arguments.
bool postPrinted(QObject* r, HxDiagEventType type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The arguments are valid only until va_end, so the text has to be formatted inside this call
    // and not when the event is delivered later.
    const bool posted = postText(r, type, format, args);
    va_end(args);
    return posted;
}

bool postCellPrinted(QObject* r, int row, int column, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool posted = postCellText(r, row, column, format, args);
    va_end(args);
    return posted;
}

// Runs `body` on its own thread.
class Asker : public QThread {
public:
    // The body runs on the new thread only after start(). The tests capture locals by reference,
    // so they wait for the thread before those locals go away.
    explicit Asker(std::function<void()> body) : m_body(std::move(body)) {}
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

// Clicks the button with this text in the box that is open, once it is.
void clickWhenShown(const QString& buttonText, QStringList* seenButtons = nullptr) {
    // Arm this before the call that opens the box: that call blocks in its own event loop, and the
    // timer fires inside it. If no box is up yet, the function arms itself again. The lambda
    // copies the text, but seenButtons is a plain pointer and must outlive the click.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return clickWhenShown(buttonText, seenButtons);
        if (seenButtons)
            for (QAbstractButton* b : box->buttons()) *seenButtons << b->text();
        // Returning right after the click ends the walk over the buttons, since the click may
        // close the box. If no button has the text, nothing is clicked and the box stays open.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == buttonText) return b->click();
    });
}

}  // namespace

// The class has no fields: receivers, channels and handlers are locals of the slots, so none of
// them carries over to the next test.
class EventsTest : public QObject {
    Q_OBJECT
private slots:
    void textsAreCopiedAndCut_data();
    void textsAreCopiedAndCut();
    void nothingIsPostedWithoutAWindow();
    void cellsGrowTheStatusTable();
    void outputTextWakesTheScriptEvenWithoutAView();
    void resultsAndProgressReachTheirHandlers();
    void questionIsAnsweredFromTheGuiThread();
    void shutdownReleasesAPendingQuestion();
    void questionOnTheGuiThreadDoesNotWaitForItself();
    void lateAnswerIsDropped();
    void questionBoxOffersTheGivenButtons_data();
    void questionBoxOffersTheGivenButtons();
    void boxWithTwoButtonsCannotBeEscaped();
    void boxShowsTheNormalPointerDuringARun();
};

// The limit is 255 characters: a text of 255 arrives whole, while one of 600 loses its last 345.
void EventsTest::textsAreCopiedAndCut_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("delivered");
    QTest::newRow("short") << 10 << 10;
    QTest::newRow("exactly the buffer") << 255 << 255;
    QTest::newRow("longer") << 600 << 255;
}

void EventsTest::textsAreCopiedAndCut() {
    QFETCH(int, length);
    QFETCH(int, delivered);
    Receiver r;
    QMutex m;
    QTextEdit view;
    // The view and the mutex are declared before the output object that refers to them, so they
    // are destroyed after it.
    HxOutputView output(&view, m);
    r.handlers.output = &output;
    {
        // The engine's buffer is overwritten right after the call returns.
        QByteArray engineBuffer(length, 'x');
        QVERIFY(postPrinted(&r, OutputTextEvent, "%s", engineBuffer.constData()));
        engineBuffer.fill('y');
    }
    // Posting only queues the event; it is delivered here, after the buffer was refilled. An event
    // that had kept the pointer instead of the text would show no 'x' at all.
    QCoreApplication::sendPostedEvents(&r);
    QCOMPARE(r.ours, 1);
    QCOMPARE(view.toPlainText(), QString(delivered, QLatin1Char('x')));
}

void EventsTest::nothingIsPostedWithoutAWindow() {
    QVERIFY(!postPrinted(nullptr, LogTextEvent, "text"));
    QVERIFY(!postResult(nullptr, TestDoneEvent, 0));
    QVERIFY(!postCellMessage(nullptr, 0, 0, 22));
    QVERIFY(!postProgress(nullptr, 5));
    HxQuestionChannel channel;
    // Without a window nobody could answer, so ask must return at once instead of blocking. The
    // result 2 is the code that belongs to CANCEL_TEXT in the button rows further down.
    QCOMPARE(channel.ask(nullptr, {QStringLiteral("Q"), 1, 0, 0}), 2);
}

void EventsTest::cellsGrowTheStatusTable() {
    Receiver r;
    // The table starts without rows, so each cell message has to make its own row. The highest row
    // that gets a text is 3, which makes 4 rows; the empty text for row 5 must not raise that to
    // 6.
    QTableWidget table(0, 2);
    table.resize(200, 120);
    r.handlers.stateTable = &table;
    QVERIFY(postCellMessage(&r, 2, 0, 22));
    QVERIFY(postCellMessage(&r, 3, 1, 53));
    QVERIFY(postCellPrinted(&r, 1, 1, "%d frames", 42));
    QVERIFY(postCellPrinted(&r, 5, 1, "%s", ""));  // empty: no change
    QCoreApplication::sendPostedEvents(&r);
    // The event with the empty text counts as handled too, hence 4 although only three cells are
    // filled.
    QCOMPARE(r.ours, 4);
    QCOMPARE(table.rowCount(), 4);
    // The rows share the height of the table evenly: 120 / 4 gives 30 pixels each.
    QCOMPARE(table.rowHeight(0), table.height() / 4);
    QCOMPARE(table.item(2, 0)->text(), QStringLiteral("LINK DOWN!"));
    QCOMPARE(table.item(3, 1)->text(), QStringLiteral("Message 53 not found"));
    QCOMPARE(table.item(1, 1)->text(), QStringLiteral("42 frames"));
}

void EventsTest::outputTextWakesTheScriptEvenWithoutAView() {
    Receiver r;
    QMutex m;
    HxOutputView output(nullptr, m);  // normal mode
    int woken = 0;
    r.handlers.output = &output;
    // A script waiting for output has to be woken even when the text has nowhere to go. The log
    // text must not wake it, so two events are handled but woken stays at 1.
    r.handlers.outputShown = [&] { ++woken; };
    postPrinted(&r, OutputTextEvent, "dropped");
    postPrinted(&r, LogTextEvent, "no log attached");
    QCoreApplication::sendPostedEvents(&r);
    QCOMPARE(woken, 1);
    QCOMPARE(r.ours, 2);
}

void EventsTest::resultsAndProgressReachTheirHandlers() {
    Receiver r;
    QList<int> progress;
    QList<QPair<int, int>> other;  // type, result (-100 = none)
    bool aborted = false;
    r.handlers.jobProgress = [&](int p) { progress << p; };
    // A signal carries no result and arrives as an empty optional. Mapping that to -100 keeps it
    // apart from a real result such as 0.
    r.handlers.other = [&](HxDiagEventType t, std::optional<int> v) { other << qMakePair(int(t), v ? *v : -100); };
    r.handlers.scriptAborted = [&] { aborted = true; };
    postProgress(&r, 12);
    postProgress(&r, 100);
    postResult(&r, CommandDoneEvent, 3);
    postResult(&r, PingDoneEvent, 1);
    postSignal(&r, PingCancelledEvent);
    postSignal(&r, ScriptAbortedEvent);
    QCoreApplication::postEvent(&r, new QEvent(QEvent::Type(QEvent::User + 500)));  // not ours
    QCoreApplication::sendPostedEvents(&r);
    QCOMPARE(progress, (QList<int>{12, 100}));
    // Progress and the script abort have handlers of their own and must not show up here as well.
    // The six handled events split into two for progress, one abort and these three, in the order
    // they were posted.
    QCOMPARE(other, (QList<QPair<int, int>>{{1011, 3}, {1022, 1}, {1023, -100}}));
    QVERIFY(aborted);
    QCOMPARE(r.ours, 6);
}

void EventsTest::questionIsAnsweredFromTheGuiThread() {
    Receiver r;
    HxQuestionChannel channel;
    HxDiagQuestionData seen;
    r.handlers.questions = &channel;
    r.handlers.askQuestion = [&](const HxDiagQuestionData& q) {
        seen = q;
        return 6;  // RETRY
    };
    // Written on the asking thread and read on this one, hence atomic. The start value -1 is none
    // of the answers expected here, so the wait below cannot end early.
    std::atomic<int> answer{-1};
    Asker asker([&] { answer = channel.ask(&r, {QStringLiteral("LINK DOWN!"), 6, 5, 0}); });
    asker.start();
    // This wait has to keep the event loop running, because the question reaches the receiver
    // through it. A plain asker.wait() at this point would block this thread while ask waits for
    // its answer.
    QTRY_COMPARE_WITH_TIMEOUT(answer.load(), 6, 20000);
    QVERIFY(asker.wait(20000));
    QCOMPARE(seen.text, QStringLiteral("LINK DOWN!"));
    QCOMPARE(seen.button1, 6);
    QCOMPARE(seen.button2, 5);
    QVERIFY(!channel.waiting());
}

void EventsTest::shutdownReleasesAPendingQuestion() {
    auto* r = new Receiver;  // the window: never gets to show the box
    HxQuestionChannel channel;
    std::atomic<int> answer{-1};
    Asker asker([&] { answer = channel.ask(r, {QStringLiteral("CONFIRM_WRAP_PLUG"), 1, 0, 0}); });
    asker.start();
    // waiting() turns true once the thread is inside ask. Closing earlier would only test the
    // refusal of a later question, which is the second half of this test.
    QTRY_VERIFY_WITH_TIMEOUT(channel.waiting(), 20000);
    channel.close();
    QVERIFY(asker.wait(20000));
    QCOMPARE(answer.load(), 2);
    // Later questions are refused at once instead of waiting on a box.
    Asker late([&] { answer = channel.ask(r, {QStringLiteral("CHECK_LINK"), 1, 2, 0}); });
    // Without this reset, the 2 left by the first question would satisfy the last comparison even
    // if the second thread never wrote an answer. It is done before start(), so the two writes
    // cannot cross.
    answer = -1;
    late.start();
    QVERIFY(late.wait(20000));
    QCOMPARE(answer.load(), 2);
    // Both threads have ended by now, so no ask can still be using the receiver.
    delete r;  // the window goes with its queued question event
}

void EventsTest::questionOnTheGuiThreadDoesNotWaitForItself() {
    Receiver r;
    HxQuestionChannel channel;
    r.handlers.questions = &channel;
    r.handlers.askQuestion = [](const HxDiagQuestionData&) { return 3; };
    // The asking thread is also the one that shows the box, so the question must be handled within
    // the call; waiting for another thread to answer would never end.
    QCOMPARE(channel.ask(&r, {QStringLiteral("READY_FOR_MAGIC"), 1, 2, 0}), 3);
    // A window that shows no box still lets the question end.
    Receiver mute;
    QCOMPARE(channel.ask(&mute, {QStringLiteral("READY_FOR_MAGIC"), 1, 2, 0}), 2);
}

void EventsTest::lateAnswerIsDropped() {
    Receiver r;
    HxQuestionChannel channel;
    quint64 firstSerial = 0;
    int calls = 0;
    r.handlers.questions = &channel;
    // Only Q2 goes to this receiver, so its first and only call gives 4. A 3 would mean that the
    // question was put twice.
    r.handlers.askQuestion = [&](const HxDiagQuestionData&) { return ++calls == 1 ? 4 : 3; };
    // Capture the serial of a question through a receiver that only records.
    class Recorder : public QObject {
    public:
        quint64* serial;
        HxQuestionChannel* channel;
        // The cast relies on question events being the only custom events sent to this object.
        void customEvent(QEvent* e) override {
            *serial = static_cast<HxQuestionEvent*>(e)->serial;
            channel->answer(*serial, 1);
        }
    } rec;
    rec.serial = &firstSerial;
    rec.channel = &channel;
    QCOMPARE(channel.ask(&rec, {QStringLiteral("Q1"), 1, 0, 0}), 1);
    // An answer to the finished question must not become the next one's.
    channel.answer(firstSerial, 9);
    // Had the channel kept the late 9, this call would return it instead of 4. The serial is what
    // ties an answer to its question.
    QCOMPARE(channel.ask(&r, {QStringLiteral("Q2"), 3, 4, 0}), 4);
}

void EventsTest::questionBoxOffersTheGivenButtons_data() {
    QTest::addColumn<QVector<int>>("buttons");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<int>("answer");
    // A code of 0 adds no button, so {3, 4, 0} gives two. The answer is the code of the clicked
    // button and not its position: NO_TEXT is second but returns 4.
    QTest::newRow("yes no") << QVector<int>{3, 4, 0} << QStringList{"YES_TEXT", "NO_TEXT"} << "NO_TEXT" << 4;
    QTest::newRow("retry abort") << QVector<int>{6, 5, 0} << QStringList{"RETRY_TEXT", "ABORT_TEXT"} << "ABORT_TEXT"
                                 << 5;
    QTest::newRow("three") << QVector<int>{3, 4, 2} << QStringList{"YES_TEXT", "NO_TEXT", "CANCEL_TEXT"}
                           << "CANCEL_TEXT" << 2;
    QTest::newRow("unknown code gives no button") << QVector<int>{1, 12, 0} << QStringList{"OK_TEXT"} << "OK_TEXT"
                                                  << 1;
}

void EventsTest::questionBoxOffersTheGivenButtons() {
    QFETCH(QVector<int>, buttons);
    QFETCH(QStringList, texts);
    QFETCH(QString, choose);
    QFETCH(int, answer);
    QStringList seen;
    clickWhenShown(choose, &seen);
    HxDiagQuestionData q{QStringLiteral("CHECK_LINK"), buttons[0], buttons[1], buttons[2]};
    QCOMPARE(askEngineQuestion(nullptr, QStringLiteral("title"), &q), answer);
    QCOMPARE(seen, texts);
    // A null question must return 2 without opening a box. No click is armed for this call, so a
    // box would stay open and block the test.
    QCOMPARE(askEngineQuestion(nullptr, QStringLiteral("title"), nullptr), 2);
}

void EventsTest::boxWithTwoButtonsCannotBeEscaped() {
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        // The check waits for another pass of the event loop, so that Escape and close() have had
        // their effect. The click then ends the box, as askEngineQuestion would not return
        // otherwise.
        QTimer::singleShot(0, [&] {
            auto* still = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            stillOpen = still != nullptr;
            if (still) still->buttons().at(0)->click();
        });
    });
    // One of the three buttons is Cancel (2), and even so neither Escape nor closing the window
    // may stand for it.
    HxDiagQuestionData q{QStringLiteral("IS_10_LED_ON"), 3, 4, 2};
    const int answer = askEngineQuestion(nullptr, QStringLiteral("title"), &q);
    QVERIFY(stillOpen);
    // The test does not fix which button is first in the list, so the code of any of the three
    // will do.
    QVERIFY(answer == 3 || answer == 4 || answer == 2);
}

void EventsTest::boxShowsTheNormalPointerDuringARun() {
    // Override cursors form a stack. The box has to put the arrow on top and take it off again:
    // the wait pointer must be back afterwards, and one restore must then empty the stack.
    QApplication::setOverrideCursor(Qt::WaitCursor);  // a run's wait pointer
    Qt::CursorShape during = Qt::WaitCursor;
    QTimer::singleShot(0, [&] {
        during = QApplication::overrideCursor()->shape();
        clickWhenShown(QStringLiteral("OK_TEXT"));
    });
    HxDiagQuestionData q{QStringLiteral("CHECK_LINK"), 1, 0, 0};
    QCOMPARE(askEngineQuestion(nullptr, QStringLiteral("title"), &q), 1);
    QCOMPARE(during, Qt::ArrowCursor);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(EventsTest)
#include "events_test.moc"
