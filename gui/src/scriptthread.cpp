#include "scriptthread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "events.h"
#include "guicall.h"
#include "mainwindow.h"
#include "scriptreader.h"

namespace hx {

namespace {
constexpr int kPollMs = 100;  // waits look at the shutdown this often

// The thread's own translation context.
QString scriptText(const char* key) { return QCoreApplication::translate("HxScriptThread", key); }
}

HxScriptThread::HxScriptThread(HxScriptHost& host, HxRunState& state) : m_host(host), m_state(state) {}

HxScriptThread::~HxScriptThread() { wait(); }

void HxScriptThread::start(QObject* receiver, const QString& path) {
    m_state.cancel = false;
    m_receiver = receiver;
    m_path = path;
    QThread::start();
}

bool HxScriptThread::gone() const { return m_state.shuttingDown.load(); }

bool HxScriptThread::onGui(const std::function<int()>& call, int* result) {
    int ignored = 0;
    return callOnGuiThread(m_receiver, call, result ? result : &ignored, [this] { return gone(); });
}

// A text for the log and, framed by line ends, for the output view; the
// hand-over is cleared first so that only this text's showing ends the wait.
void HxScriptThread::announce(const QString& text) {
    m_host.logPrint(text);
    {
        QMutexLocker hold(&m_state.handoverLock);
        m_state.outputShownFlag = false;
    }
    m_host.print(QLatin1Char('\n') + text + QLatin1Char('\n'));
}

bool HxScriptThread::waitOutputShown() {
    QDeadlineTimer deadline(kOutputWaitMs);
    QMutexLocker hold(&m_state.handoverLock);
    while (!m_state.outputShownFlag && !gone() && !deadline.hasExpired())
        m_state.outputShown.wait(&m_state.handoverLock, qMin<qint64>(kPollMs, deadline.remainingTime()));
    return !gone();
}

// Without a time limit: the job's end event completes it, also for a
// cancelled or dropped job.
bool HxScriptThread::waitJobFinished() {
    QMutexLocker hold(&m_state.handoverLock);
    while (!m_state.jobFinishedFlag && !gone()) m_state.jobFinished.wait(&m_state.handoverLock, kPollMs);
    return !gone();
}

void HxScriptThread::run() {
    const QByteArray name = m_path.toLocal8Bit();
    std::FILE* file = std::fopen(name.constData(), "r");
    if (!file) {
        const QString text = scriptText("OPEN_SCRIPT_FAILED %1 %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        onGui([&] {
            m_host.askOk(text);
            return 0;
        });
        m_host.logPrint(text);
        onGui([&] {
            m_host.enableControls(true);
            return 0;
        });
        return;
    }
    announce(scriptText("SCRIPT_STARTED %1").arg(m_path));
    m_state.scriptRunning = true;
    waitOutputShown();

    HxScriptReader reader(file);
    std::string line;
    bool running = !gone();
    while (running) {
        const HxScriptReader::Next next =
            reader.next(&line, [this] { return m_state.cancel.load() || gone(); });
        if (next == HxScriptReader::Next::ReadError) {
            // A file that opens but cannot be read (a folder, a device that
            // fails) says so instead of ending as if it were empty.
            const QString text =
                scriptText("READ_SCRIPT_FAILED %1 %2").arg(m_path, QString::fromLocal8Bit(std::strerror(reader.error())));
            onGui([&] {
                m_host.askOk(text);
                return 0;
            });
            m_host.logPrint(text);
            break;
        }
        if (next != HxScriptReader::Next::Command) break;
        int result = 0;
        const QByteArray command(line.data(), int(line.size()));
        if (!onGui([&] { return m_host.executeCommand(command); }, &result)) break;
        if (result == 1) {
            running = waitJobFinished();
        } else if (result == -1) {
            m_state.scriptRunning = false;
            postSignal(m_receiver, ScriptAbortedEvent);
            std::fclose(file);
            return;
        }
    }
    m_state.scriptRunning = false;
    announce(scriptText("SCRIPT_FINISHED_1").arg(m_path));
    std::fclose(file);
    waitOutputShown();
    onGui([&] {
        m_host.enableControls(true);
        return 0;
    });
}

}  // namespace hx
