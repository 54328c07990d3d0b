/*
 * Carries reports from the engine callbacks and worker threads to the window. The post functions
 * pack a report into a heap event and queue it for the receiver; dispatchDiagEvent() later unpacks
 * it on the receiver's thread and passes it to the matching handler. Threads may be waiting on
 * output and question events, so those two wake or answer the waiting side even when nothing can
 * be shown.
 */
#include "events.h"

#include <QCoreApplication>
#include <QTableWidget>
#include <cstdio>

#include "logoutput.h"
#include "log.h"
#include "messages.h"
#include "question.h"
#include "testrun.h"

namespace hx {

QByteArray formatEngineText(const char* format, va_list args) {
    char buffer[kEngineTextMax + 1];
    // vsnprintf returns the length the full text would need, not what it stored. A text of 300
    // characters returns 300 while the buffer holds 255 and a terminator, so the count is cut to
    // 255 below. A negative return, an encoding error, gives an empty text.
    int n = std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    if (n < 0) n = 0;
    if (n > kEngineTextMax) n = kEngineTextMax;
    return QByteArray(buffer, n);
}

namespace {

// Takes over the event in both cases: it is deleted here without a receiver, otherwise the
// toolkit's queue owns it. The caller must not touch it afterwards.
bool post(QObject* receiver, QEvent* event) {
    if (!receiver) {
        delete event;
        return false;
    }
    QCoreApplication::postEvent(receiver, event);
    return true;
}

}  // namespace

bool postResult(QObject* receiver, HxDiagEventType type, std::optional<int> result) {
    return post(receiver, new HxResultEvent(type, result));
}

bool postSignal(QObject* receiver, HxDiagEventType type) { return post(receiver, new HxDiagEvent(type)); }

bool postText(QObject* receiver, HxDiagEventType type, const char* format, va_list args) {
    // Checked ahead of post() so that nothing is formatted, and args is not consumed, when there
    // is nobody to receive it.
    if (!receiver) return false;
    return post(receiver, new HxTextEvent(type, formatEngineText(format, args)));
}

bool postCellText(QObject* receiver, int row, int column, const char* format, va_list args) {
    if (!receiver) return false;
    return post(receiver, new HxCellEvent({row, column, formatEngineText(format, args)}));
}

bool postCellMessage(QObject* receiver, int row, int column, int code) {
    return post(receiver, new HxCellEvent({row, column, engineMessageText(code)}));
}

bool postProgress(QObject* receiver, int percent) { return post(receiver, new HxProgressEvent(percent)); }

void showTableCell(QTableWidget* table, const HxDiagCellData& cell) {
    if (!table || cell.text.isEmpty() || cell.row < 0 || cell.column < 0) return;
    if (table->rowCount() < cell.row + 1) {
        table->setRowCount(cell.row + 1);
        // Heights are set only when the table grows, for old and new rows alike: a table 200
        // pixels high growing to 4 rows gets 50 each. The division drops any remainder.
        const int height = table->height() / (cell.row + 1);
        for (int r = 0; r <= cell.row; ++r) table->setRowHeight(r, height);
    }
    if (table->columnCount() < cell.column + 1) table->setColumnCount(cell.column + 1);
    const QString text = windowText(cell.text.constData());
    // An existing item is reused and keeps its other properties; a new one becomes the table's
    // property through setItem().
    if (QTableWidgetItem* item = table->item(cell.row, cell.column))
        item->setText(text);
    else
        table->setItem(cell.row, cell.column, new QTableWidgetItem(text));
}

bool dispatchDiagEvent(QEvent* event, const HxDiagEventHandlers& h) {
    // Lower numbers are the toolkit's own events, turned away before the cast. The cast then
    // filters out user events of other classes.
    if (int(event->type()) < QEvent::User) return false;
    auto* diag = dynamic_cast<HxDiagEvent*>(event);
    if (!diag) return false;
    // Both are null when the event is of another class, so the cases below test the pointer before
    // using the payload.
    const auto* result = dynamic_cast<const HxResultEvent*>(diag);
    const auto* text = dynamic_cast<const HxTextEvent*>(diag);
    switch (diag->diagType()) {
    case TestDoneEvent:
        // A done event without a value is dropped, whereas the failed case below passes the
        // missing value on, since there it stands for a job that never ran.
        if (h.testRun && result && result->result) h.testRun->testDone(*result->result);
        return true;
    case TestFailedEvent:
        if (h.testRun) h.testRun->testFailed(result ? result->result : std::nullopt);
        return true;
    case OutputTextEvent:
        if (h.output && text) h.output->appendOutput(QString::fromLatin1(text->text));
        // Woken also when nothing is shown: the script thread waits for it.
        if (h.outputShown) h.outputShown();
        return true;
    case ResultTextEvent:
        if (h.testRun && text) h.testRun->showResultText(text->text);
        return true;
    case TableCellEvent:
        if (auto* cell = dynamic_cast<const HxCellEvent*>(diag)) showTableCell(h.stateTable, cell->cell);
        return true;
    case LogTextEvent:
        if (h.log && text) h.log->logMessage(text->text);
        return true;
    case ProgressEvent:
        if (auto* p = dynamic_cast<const HxProgressEvent*>(diag)) {
            if (h.jobProgress)
                h.jobProgress(p->percent);
            else if (h.testRun)
                h.testRun->showProgress(p->percent);
        }
        return true;
    case QuestionEvent:
        if (auto* q = dynamic_cast<const HxQuestionEvent*>(diag)) {
            // Without a box the asker still gets its answer, or it would wait
            // for ever.
            const int answer = h.askQuestion ? h.askQuestion(q->question) : 2;
            if (h.questions) h.questions->answer(q->serial, answer);
        }
        return true;
    case ScriptAbortedEvent:
        if (h.scriptAborted) h.scriptAborted();
        return true;
    case CommandDoneEvent:
    case CommandFailedEvent:
    case PingDoneEvent:
    case PingCancelledEvent:
        // The type goes along because one hook serves all four; an event posted without a result
        // arrives with an empty value.
        if (h.other) h.other(diag->diagType(), result ? result->result : std::nullopt);
        return true;
    }
    // Reached by an event of our class whose number is not listed above. Listed types return true
    // even when their handler is absent.
    return false;
}

}  // namespace hx
