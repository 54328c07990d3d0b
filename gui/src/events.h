// Everything the engine and the program's threads report reaches the main
// window as a posted event. Each event owns its payload by value: the poster
// builds it, the toolkit hands the event to the window's customEvent() and
// deletes it afterwards (or when the window goes away with events still
// queued), so a payload is freed exactly once and never shared between
// threads. Texts are copied into the event at posting time; the engine's
// format buffers may be reused the moment the callback returns.
#pragma once
#include <QByteArray>
#include <QEvent>
#include <QString>
#include <cstdarg>
#include <functional>
#include <optional>

class QObject;
class QTableWidget;

namespace hx {

// Event type numbers (inside the toolkit's user range, above QEvent::User).
enum HxDiagEventType : int {
    TestDoneEvent = 1010,       // result >= 0 of a test job
    CommandDoneEvent = 1011,    // result >= 0 of a command line
    TestFailedEvent = 1020,     // result < 0, or none for a dropped job
    CommandFailedEvent = 1021,  // result < 0 of a command line
    PingDoneEvent = 1022,       // 0 all pings answered, 1 otherwise
    PingCancelledEvent = 1023,  // no payload
    OutputTextEvent = 1030,     // engine text for the output view
    ResultTextEvent = 1031,     // result text of the current sub-test
    TableCellEvent = 1032,      // a status-table cell
    LogTextEvent = 1040,        // a log line
    ProgressEvent = 1050,       // percent of the running job
    QuestionEvent = 1060,       // a question a thread waits on
    ScriptAbortedEvent = 1070,  // no payload
};

// Engine texts are cut to what the engine's 256-byte buffers held.
constexpr int kEngineTextMax = 255;

class HxDiagEvent : public QEvent {
public:
    explicit HxDiagEvent(HxDiagEventType type) : QEvent(QEvent::Type(int(type))) {}
    HxDiagEventType diagType() const { return HxDiagEventType(int(type())); }
};

// TestDone, CommandDone, TestFailed, CommandFailed, PingDone.
class HxResultEvent : public HxDiagEvent {
public:
    HxResultEvent(HxDiagEventType type, std::optional<int> value) : HxDiagEvent(type), result(value) {}
    const std::optional<int> result;  // empty: a job dropped before it ran
};

// OutputText, ResultText, LogText: 8-bit (Latin-1) engine text.
class HxTextEvent : public HxDiagEvent {
public:
    HxTextEvent(HxDiagEventType type, QByteArray bytes) : HxDiagEvent(type), text(std::move(bytes)) {}
    const QByteArray text;
};

struct HxDiagCellData {
    int row = 0;
    int column = 0;
    QByteArray text;  // a message key, or a formatted engine text
};

class HxCellEvent : public HxDiagEvent {
public:
    explicit HxCellEvent(HxDiagCellData data) : HxDiagEvent(TableCellEvent), cell(std::move(data)) {}
    const HxDiagCellData cell;
};

class HxProgressEvent : public HxDiagEvent {
public:
    explicit HxProgressEvent(int value) : HxDiagEvent(ProgressEvent), percent(value) {}
    const int percent;
};

// A question: a message key or an already translated text, and up to three
// button codes (0 = no button).
struct HxDiagQuestionData {
    QString text;
    int button1 = 0;
    int button2 = 0;
    int button3 = 0;
};

class HxQuestionEvent : public HxDiagEvent {
public:
    HxQuestionEvent(HxDiagQuestionData data, quint64 number)
        : HxDiagEvent(QuestionEvent), question(std::move(data)), serial(number) {}
    const HxDiagQuestionData question;
    const quint64 serial;  // ties the answer to the asking thread's wait
};

// ---- building and posting (thread-safe; used by the engine callbacks and
// the worker)

// printf into the engine's bounded buffer: at most kEngineTextMax bytes.
QByteArray formatEngineText(const char* format, va_list args);

// Each posts one event to `receiver`; false (nothing posted) without one.
bool postResult(QObject* receiver, HxDiagEventType type, std::optional<int> result);
bool postSignal(QObject* receiver, HxDiagEventType type);  // PingCancelled, ScriptAborted
bool postText(QObject* receiver, HxDiagEventType type, const char* format, va_list args);
// CellPrint: the formatted text; CellMessage: the code's key (messages.h).
bool postCellText(QObject* receiver, int row, int column, const char* format, va_list args);
bool postCellMessage(QObject* receiver, int row, int column, int code);
bool postProgress(QObject* receiver, int percent);

// ---- the window's side

class HxTestRun;
class HxLog;
class HxOutputView;
class HxQuestionChannel;

// What customEvent() hands each event to. Null members and empty hooks
// leave their events unhandled (the event is still freed).
struct HxDiagEventHandlers {
    HxTestRun* testRun = nullptr;          // TestDone, TestFailed, ResultText
    HxLog* log = nullptr;                  // LogText
    HxOutputView* output = nullptr;        // OutputText
    HxQuestionChannel* questions = nullptr;  // QuestionEvent answers
    QTableWidget* stateTable = nullptr;    // TableCell ("StateTable")
    // The question box (askEngineQuestion of question.h, bound to the window).
    std::function<int(const HxDiagQuestionData&)> askQuestion;
    // Progress of the worker's current job; when empty the test run's
    // current sub-test gets it.
    std::function<void(int percent)> jobProgress;
    // Woken after an engine text was handled (shown or, in normal mode,
    // dropped): the script thread waits on it.
    std::function<void()> outputShown;
    std::function<void()> scriptAborted;  // the window's fileExit()
    // CommandDone, CommandFailed, PingDone, PingCancelled (script runner and
    // connectivity test).
    std::function<void(HxDiagEventType, std::optional<int>)> other;
};

// Handles one event of the table; false for any other event (not ours).
bool dispatchDiagEvent(QEvent* event, const HxDiagEventHandlers& handlers);

// The status table's cell rule: grow the table to row + 1 rows (rows of
// equal height) and show the translated text; an empty text changes nothing.
void showTableCell(QTableWidget* table, const HxDiagCellData& cell);

}  // namespace hx
