// The test run's side of the connectivity test: the results of the worker's
// ping job for the sub-test of entry 9998.
#include <QCheckBox>

#include "log.h"
#include "messages.h"
#include "testrun.h"

namespace hx {

void HxTestRun::pingDone(int result) {
    HxSubTestView* w = currentWidget();
    // A cancel has ended the run already; its mark stays.
    if (!w || !m_testRunning) return;
    const bool passed = result == 0;
    markResult(w, passed);
    showLoopCount();
    if (passed && m_w.loopInfinite && m_w.loopInfinite->isChecked()) {
        // The next pass sends to the same destination, without the dialog.
        m_restartTimer.start(kPingLoopPauseMs);
        return;
    }
    log("TEST_SLOT_FINISHED %1", selectedText());
    if (m_w.loopInfinite && m_w.loopInfinite->isChecked()) log("LOOP_COUNT %1", QString::number(m_loopCount));
    m_testRunning = false;
    m_current = -1;
    m_loopCount = 0;
    m_host.enableControls(true);
    setCheckBoxesEnabled(true);
    m_cursor.setActive(false);
}

void HxTestRun::pingCancelled() {
    if (HxSubTestView* w = currentWidget()) {
        w->setResultImage(imagePath(kFailedImage));
        w->setResultText(windowText("TEST_CASE_CANCELLED"));
    }
    m_host.setCancelFlag(false);
    m_cancelPending = false;
    m_testRunning = false;
    m_loopCount = 0;
    log("TEST_SLOT_CANCELLED %1", selectedText());
    if (m_w.loopInfinite && m_w.loopInfinite->isChecked())
        log("LOOP_COUNT %1", QString::number(m_savedLoopCount));
    m_host.enableControls(true);
    setCheckBoxesEnabled(true);
    m_cursor.setActive(false);
}

}  // namespace hx
