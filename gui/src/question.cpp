#include "question.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QThread>
#include <vector>

#include "messages.h"
#include "testruncursor.h"

namespace hx {

namespace {
constexpr int kCancel = 2;
}

int HxQuestionChannel::ask(QObject* receiver, const HxDiagQuestionData& question) {
    if (!receiver) return kCancel;
    QMutexLocker hold(&m_lock);
    if (m_closed) return kCancel;
    const quint64 serial = m_nextSerial++;
    m_waitingFor = serial;
    m_hasAnswer = false;
    auto* event = new HxQuestionEvent(question, serial);
    if (receiver->thread() == QThread::currentThread()) {
        // The box is shown on this very thread: deliver now and take the
        // answer the handler stored.
        hold.unlock();
        QCoreApplication::sendEvent(receiver, event);
        delete event;
        hold.relock();
        if (!m_hasAnswer) {  // nobody showed a box: waiting would never end
            if (m_waitingFor == serial) m_waitingFor = 0;
            return kCancel;
        }
    } else {
        QCoreApplication::postEvent(receiver, event);
    }
    while (!m_hasAnswer && !m_closed) m_answered.wait(&m_lock);
    const int answer = m_hasAnswer ? m_answer : kCancel;
    if (m_waitingFor == serial) m_waitingFor = 0;
    m_hasAnswer = false;
    return answer;
}

void HxQuestionChannel::answer(quint64 serial, int button) {
    QMutexLocker hold(&m_lock);
    if (serial == 0 || serial != m_waitingFor) return;
    m_answer = button;
    m_hasAnswer = true;
    m_waitingFor = 0;
    m_answered.wakeAll();
}

void HxQuestionChannel::close() {
    QMutexLocker hold(&m_lock);
    m_closed = true;
    if (m_waitingFor != 0) {
        m_answer = kCancel;
        m_hasAnswer = true;
        m_waitingFor = 0;
    }
    m_answered.wakeAll();
}

void HxQuestionChannel::open() {
    QMutexLocker hold(&m_lock);
    m_closed = false;
    m_hasAnswer = false;
}

bool HxQuestionChannel::waiting() const {
    QMutexLocker hold(&m_lock);
    return m_waitingFor != 0;
}

int askEngineQuestion(QWidget* parent, const QString& caption, const HxDiagQuestionData* data,
                      HxWaitCursor* cursor) {
    if (!data) return kCancel;
    if (cursor) cursor->setSuspended(true);
    // Whoever shows a wait pointer (a test run), the user answers with the
    // normal one; pushed and popped here, so it cannot outlive the box.
    const bool waitShown = QApplication::overrideCursor() != nullptr;
    if (waitShown) QApplication::setOverrideCursor(Qt::ArrowCursor);

    QMessageBox box(QMessageBox::Information, caption, windowText(data->text.toUtf8().constData()),
                    QMessageBox::NoButton, parent);
    // Action-role buttons give the box no escape button when there are two
    // or more, so it cannot be closed with an answer the engine did not offer.
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (int code : {data->button1, data->button2, data->button3}) {
        const char* key = buttonKey(code);
        if (!key) continue;
        buttons.emplace_back(box.addButton(windowText(key), QMessageBox::ActionRole), code);
    }
    if (!buttons.empty()) {
        box.setDefaultButton(static_cast<QPushButton*>(buttons.front().first));
        if (buttons.size() == 1) box.setEscapeButton(buttons.front().first);
    }
    box.exec();

    int answer = 0;
    for (const auto& [button, code] : buttons)
        if (box.clickedButton() == button) answer = code;
    if (waitShown) QApplication::restoreOverrideCursor();
    if (cursor) cursor->setSuspended(false);
    return answer;
}

}  // namespace hx
