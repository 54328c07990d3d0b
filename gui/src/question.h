// Questions to the user. The engine asks from the worker thread and blocks
// until the user has answered in a message box, which only the GUI thread
// may show. The hand-over is a flag under a lock with a wait condition, so an
// answer that arrives before the asker waits is not lost; at shutdown a
// pending question is answered CANCEL and every later one is refused at once,
// so no thread can hang on a box that will never be shown.
#pragma once
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include "events.h"

class QObject;
class QWidget;

namespace hx {

class HxWaitCursor;

class HxQuestionChannel {
public:
    // Posts a QuestionEvent to `receiver` and waits for its answer. On the
    // receiver's own thread the event is delivered at once instead (waiting
    // there would wait for ourselves). Without a receiver, or once closed,
    // answers CANCEL (2) without asking.
    int ask(QObject* receiver, const HxDiagQuestionData& question);

    // The GUI thread's answer to the question posted with `serial`; an
    // answer to a question nobody waits for any more is dropped.
    void answer(quint64 serial, int button);

    // Shutdown: a waiting asker gets CANCEL now, later asks get it at once.
    void close();
    // A new start of the program in the same process asks again.
    void open();

    bool waiting() const;

private:
    mutable QMutex m_lock;
    QWaitCondition m_answered;
    quint64 m_nextSerial = 1;
    quint64 m_waitingFor = 0;  // 0 = nobody waits
    bool m_hasAnswer = false;
    int m_answer = 0;
    bool m_closed = false;
};

// The question box: an information box with the translated text and the
// translated buttons in order (code 0 and unknown codes give no button); the
// first button is the default. With two or more buttons the box cannot be
// closed without choosing one, so the answer is always a code that was
// offered; a single button is also chosen by Escape or the close control.
// No data answers CANCEL. The wait pointer (when given) is put aside while
// the box is open.
int askEngineQuestion(QWidget* parent, const QString& caption, const HxDiagQuestionData* data,
                      HxWaitCursor* cursor = nullptr);

}  // namespace hx
