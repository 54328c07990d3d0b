// A call that a program thread hands to the GUI thread and waits for: the
// script thread's command executor, question box and control switch. The
// call is posted to the receiver's thread and the caller waits for its
// result under a lock with its own flag, so a result that comes before the
// wait is not lost. The wait gives up when `abandon` says so (the program
// shuts down, and the GUI thread no longer runs posted calls); the toolkit's
// blocking cross-thread call would hang there instead.
#pragma once
#include <QObject>

#include <functional>

namespace hx {

// Runs `call` on the thread of `receiver` and returns true with its result
// in *result, or false when the wait was abandoned or there is no receiver.
// On the receiver's own thread the call runs at once.
bool callOnGuiThread(QObject* receiver, const std::function<int()>& call, int* result,
                     const std::function<bool()>& abandon);

}  // namespace hx
