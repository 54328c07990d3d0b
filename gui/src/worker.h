// The test worker: one thread that runs the long engine work (test jobs,
// advanced command lines, the connectivity test's pings) while the window
// goes on handling its events. The GUI thread appends jobs; the worker takes
// them one at a time, calls the engine and posts each outcome to the
// receiver (the main window) as a result event (events.h).
//
// A job is owned by value: the queue owns queued jobs, the worker owns the
// job it has taken, and the argument text lives inside the job, so emptying
// the queue, replacing the current job and ending the thread each free a
// job exactly once.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

#include "engine/probeengine.h"

class QObject;
namespace hx {
class HxSubTestView;
class HxQuestionChannel;
}  // namespace hx

struct HxDiagJob {
    // A test number for a test; kCommandJob for an advanced command line;
    // kPingJob for the connectivity test's pings.
    int id = 0;
    // The sub-test widget that shows this job's progress and result; null
    // for a command line.
    hx::HxSubTestView* widget = nullptr;
    // The command line, or "<source>-<destination>" for the pings; empty for
    // a test.
    QByteArray argument;
};

constexpr int kCommandJob = -1;
constexpr int kPingJob = -6;

// What the worker shares with the window (its run state). The flags are
// atomic: the window writes cancel, the worker writes engineBusy.
struct HxWorkerLinks {
    std::atomic<bool>* cancel = nullptr;
    std::atomic<bool>* engineBusy = nullptr;
    // The window's current-job pointer: written by the worker under the
    // queue lock; read by the window under the same lock (queueLock()).
    HxDiagJob** currentJob = nullptr;
    // The hand-over of a failed ping's message box to the window thread.
    hx::HxQuestionChannel* questions = nullptr;
};

// One ping from the source to the destination address: < 0 when it got no
// answer within the timeout.
using HxPingFunction = std::function<int(const QByteArray& source, const QByteArray& destination,
                                         int timeoutMs)>;

class HxWorkerThread : public QThread {
public:
    HxWorkerThread();
    ~HxWorkerThread() override;  // stops the thread first if it still runs

    // Set before start(): the window's shared state, the callback table
    // copied into every job, the run options and the ping.
    void setLinks(const HxWorkerLinks& links) { links_ = links; }
    void setCallbacks(const HxDgCallbacks& callbacks) { callbacks_ = callbacks; }
    void setRunOptions(const HxDgRunOptions* options) { options_ = options; }
    void setPing(HxPingFunction ping) { ping_ = std::move(ping); }

    // Clears the stop flag, stores the receiver of the result events and
    // starts the thread.
    void start(QObject* receiver);
    // Sets the stop flag and waits until the thread has ended.
    bool stop();

    void append(std::unique_ptr<HxDiagJob> job);
    void append(int id, hx::HxSubTestView* widget, const QByteArray& argument = QByteArray());
    // Drops every queued job (not the one running).
    void clear();
    int count() const;

    // Guards the window's current-job pointer.
    QMutex& queueLock() { return lock_; }

    static constexpr int kIdlePollMs = 50;
    static constexpr int kAfterTestMs = 50;
    static constexpr int kAfterCommandMs = 20;
    static constexpr int kPings = 8;
    static constexpr int kPingTimeoutMs = 1000;

protected:
    void run() override;

private:
    std::unique_ptr<HxDiagJob> takeJob();
    bool cancelled() const { return links_.cancel && links_.cancel->load(); }
    void setBusy(bool on);
    void runTest(const HxDiagJob& job, const HxDgCallbacks& callbacks);
    void runCommand(const HxDiagJob& job, const HxDgCallbacks& callbacks);
    void runPings(const HxDiagJob& job, const HxDgCallbacks& callbacks);
    void pause(int ms);

    mutable QMutex lock_;
    QWaitCondition wake_;
    std::deque<std::unique_ptr<HxDiagJob>> queue_;
    std::unique_ptr<HxDiagJob> current_;
    std::atomic<bool> stop_{false};
    QObject* receiver_ = nullptr;
    HxWorkerLinks links_;
    HxDgCallbacks callbacks_{};
    const HxDgRunOptions* options_ = nullptr;
    HxPingFunction ping_;
};
