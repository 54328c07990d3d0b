/*
 * Runs a function on the receiver's thread and brings its int back to the waiting caller through a
 * lock-protected record that both sides share.
 */
#include "guicall.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <memory>

namespace hx {
namespace {

constexpr int kAbandonPollMs = 100;

// Shared by the poster and the posted call: whichever ends last frees it.
struct Handover {
    QMutex lock;
    QWaitCondition done;
    bool finished = false;
    int result = 0;
};

}  // namespace

bool callOnGuiThread(QObject* receiver, const std::function<int()>& call, int* result,
                     const std::function<bool()>& abandon) {
    if (!receiver) return false;
    if (receiver->thread() == QThread::currentThread()) {
        *result = call();
        return true;
    }
    auto handover = std::make_shared<Handover>();
    QMetaObject::invokeMethod(
        receiver,
        [handover, call] {
            // Runs without the lock; otherwise the waiter could not wake to poll `abandon` during
            // a long call.
            const int r = call();
            QMutexLocker hold(&handover->lock);
            handover->result = r;
            handover->finished = true;
            handover->done.wakeAll();
        },
        Qt::QueuedConnection);
    QMutexLocker hold(&handover->lock);
    while (!handover->finished) {
        // Polled about every 100 ms. After giving up, *result is unset and the posted call may
        // still run, so whatever it refers to must outlive this function.
        if (abandon && abandon()) return false;
        handover->done.wait(&handover->lock, kAbandonPollMs);
    }
    *result = handover->result;
    return true;
}

}  // namespace hx
