#include "worker.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include "enginecalls.h"
#include "events.h"
#include "question.h"

HxWorkerThread::HxWorkerThread() = default;

HxWorkerThread::~HxWorkerThread() {
    if (isRunning())
        stop();
    QMutexLocker hold(&lock_);
    if (links_.currentJob)
        *links_.currentJob = nullptr;
}

void HxWorkerThread::start(QObject* receiver) {
    stop_ = false;
    receiver_ = receiver;
    QThread::start(QThread::NormalPriority);
}

bool HxWorkerThread::stop() {
    {
        QMutexLocker hold(&lock_);
        stop_ = true;
        wake_.wakeAll();
    }
    return wait();
}

void HxWorkerThread::append(std::unique_ptr<HxDiagJob> job) {
    QMutexLocker hold(&lock_);
    queue_.push_back(std::move(job));
    wake_.wakeAll();
}

void HxWorkerThread::append(int id, hx::HxSubTestView* widget, const QByteArray& argument) {
    append(std::unique_ptr<HxDiagJob>(new HxDiagJob{id, widget, argument}));
}

void HxWorkerThread::clear() {
    QMutexLocker hold(&lock_);
    queue_.clear();
}

int HxWorkerThread::count() const {
    QMutexLocker hold(&lock_);
    return int(queue_.size());
}

// The first job becomes the current one (the window reads its widget for
// progress); the one current before goes away with the replacement.
std::unique_ptr<HxDiagJob> HxWorkerThread::takeJob() {
    QMutexLocker hold(&lock_);
    if (queue_.empty())
        return nullptr;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    if (links_.currentJob)
        *links_.currentJob = current_.get();
    return std::unique_ptr<HxDiagJob>(new HxDiagJob(*current_));
}

void HxWorkerThread::pause(int ms) {
    QMutexLocker hold(&lock_);
    if (!stop_)
        wake_.wait(&lock_, ms);
}

void HxWorkerThread::setBusy(bool on) {
    if (links_.engineBusy)
        links_.engineBusy->store(on);
}

void HxWorkerThread::run() {
    while (!stop_) {
        {
            QMutexLocker hold(&lock_);
            if (queue_.empty()) {
                // An append or stop ends the idle wait early.
                wake_.wait(&lock_, kIdlePollMs);
                continue;
            }
        }
        std::unique_ptr<HxDiagJob> job = takeJob();
        if (!job)
            continue;
        if (cancelled()) {
            // One failed event for the whole queue; the window clears the
            // flag when it shows the cancellation. The queue goes before the
            // event does: a job the window queues once it has shown the
            // cancellation belongs to a new run and must not be dropped.
            clear();
            hx::postResult(receiver_, hx::TestFailedEvent, std::nullopt);
            pause(kAfterCommandMs);
            continue;
        }
        const HxDgCallbacks callbacks = callbacks_;
        if (job->id == kPingJob)
            runPings(*job, callbacks);
        else if (job->id == kCommandJob)
            runCommand(*job, callbacks);
        else
            runTest(*job, callbacks);
    }
}

void HxWorkerThread::runTest(const HxDiagJob& job, const HxDgCallbacks& callbacks) {
    setBusy(true);
    int r = engine().CoreDispatch(job.id, options_, &callbacks);
    setBusy(false);
    hx::postResult(receiver_, r >= 0 ? hx::TestDoneEvent : hx::TestFailedEvent, r);
    pause(kAfterTestMs);
}

void HxWorkerThread::runCommand(const HxDiagJob& job, const HxDgCallbacks& callbacks) {
    setBusy(true);
    int r = engine().DoAdvancedTest(job.argument.constData(), options_, &callbacks);
    setBusy(false);
    hx::postResult(receiver_, r >= 0 ? hx::CommandDoneEvent : hx::CommandFailedEvent, r);
    pause(kAfterCommandMs);
}

// Eight pings from the source to the destination address; the engine is not
// involved, so the engine-busy flag stays clear.
void HxWorkerThread::runPings(const HxDiagJob& job, const HxDgCallbacks& callbacks) {
    const int dash = job.argument.indexOf('-');
    const QByteArray source = dash < 0 ? job.argument : job.argument.left(dash);
    const QByteArray destination = dash < 0 ? QByteArray() : job.argument.mid(dash + 1);
    int result = 0;
    for (int i = 0; i < kPings; ++i) {
        int answered = ping_ ? ping_(source, destination, kPingTimeoutMs) : -1;
        if (answered < 0) {
            hx::HxDiagQuestionData q;
            q.text = QStringLiteral("PING_ERROR_CHECK_TCPIP");  // the question box translates it
            q.button1 = HXDG_BTN_OK;
            if (links_.questions)
                links_.questions->ask(receiver_, q);
            result = 1;
            break;
        }
        if (callbacks.Progress)
            callbacks.Progress(12 * (i + 1));
        if (cancelled()) {
            hx::postSignal(receiver_, hx::PingCancelledEvent);
            result = 1;
            break;
        }
    }
    if (result == 0 && callbacks.Progress)
        callbacks.Progress(100);
    hx::postResult(receiver_, hx::PingDoneEvent, result);
}
