#include "testrun.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "config.h"
#include "enginecalls.h"
#include "log.h"
#include "logoutput.h"
#include "messages.h"

namespace hx {

HxTestRun::HxTestRun(const HxTestPageWidgets& widgets, HxTestRunHost& host, HxLog& log, HxOutputView& output,
                     QObject* parent)
    : QObject(parent), m_w(widgets), m_host(host), m_log(log), m_output(output), m_cursor(this) {
    m_restartTimer.setSingleShot(true);
    m_restartTimer.setInterval(kLoopPauseMs);
    connect(&m_restartTimer, &QTimer::timeout, this, &HxTestRun::restartTestCase);
    m_cancelRepeat.setInterval(kCancelRepeatMs);
    connect(&m_cancelRepeat, &QTimer::timeout, this, [this] {
        if (!m_cancelPending) m_cancelRepeat.stop();
        else if (m_host.engineBusy()) engine().TestCancel();
    });
    if (m_w.list) {
        connect(m_w.list, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* current, QTreeWidgetItem*) { SelectTestCaseSlot(current); });
        connect(m_w.list, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem* item, int) { SelectTestCaseSlot(item); });
    }
    m_cursor.exempt(m_w.cancelButton);
    m_cursor.exempt(m_w.loopInfinite);
    m_cursor.exempt(m_w.advancedCancelButton);
}

HxTestRun::~HxTestRun() { clearEntries(); }


QString HxTestRun::imagePath(const char* image) const {
    return m_host.underBasePath(QString::fromLatin1(image));
}

const TestRecord* HxTestRun::describedTest(int number) const { return m_host.testInfo(number); }

void HxTestRun::log(const char* key, const QString& arg) { m_log.logMessage(windowText(key).arg(arg)); }

HxSubTestView* HxTestRun::currentWidget() const {
    if (m_current < 0 || m_current >= kSubTestWidgets) return nullptr;
    return m_w.subTests[m_current];
}

// ---- runs

int HxTestRun::selectedNumber() const {
    QTreeWidgetItem* item = m_w.list->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

QString HxTestRun::selectedText() const {
    QTreeWidgetItem* item = m_w.list->currentItem();
    return item ? item->text(0) : QString();
}

void HxTestRun::setCheckBoxesEnabled(bool on) {
    for (HxSubTestView* w : m_w.subTests)
        if (w) w->setCheckEnabled(on);
}

void HxTestRun::showLoopCount() {
    if (m_w.loopCountValue) m_w.loopCountValue->setText(QString::number(m_loopCount));
}

// A looped run shows the passes done so far and counts this one; an
// unlooped run shows 0.
void HxTestRun::countLoopPass() {
    if (m_w.loopInfinite && m_w.loopInfinite->isChecked()) {
        showLoopCount();
        ++m_loopCount;
    } else {
        m_loopCount = 0;
        showLoopCount();
    }
}

void HxTestRun::StartTestSlot() {
    if (!m_testRunning) m_cancelPending = false;
    const int number = selectedNumber();
    if (number != kAllTestsEntry && number != kConnectivityEntry) m_lock.take();
    runTestSlot();
}

void HxTestRun::restartTestCase() {
    m_restartTimer.setInterval(kLoopPauseMs);  // a connectivity pass waits longer
    runTestSlot();
}

void HxTestRun::runTestSlot() {
    if (!m_allTests) countLoopPass();
    m_log.setLogging(true);
    for (HxSubTestView* w : m_w.subTests) {
        if (!w) continue;
        w->setResultImage(imagePath(kEmptyImage));
        w->setResultText(QString());
        w->setProgress(0);
        w->setCheckEnabled(false);
    }
    log("TEST_SLOT_STARTED %1", selectedText());

    // The all-tests entry is recognised by its number: without a described
    // 9999 the first item is an ordinary test and runs as one.
    if (selectedNumber() == kAllTestsEntry) {
        m_loopCount = 0;
        startAllTestsSlot();
        return;
    }
    int first = -1;
    for (int k = 0; k < kSubTestWidgets && first < 0; ++k)
        if (m_w.subTests[k] && m_w.subTests[k]->isChecked()) first = k;
    if (first < 0) {
        setCheckBoxesEnabled(true);
        log("FINISHED_NOT_TESTCASE_SELECTED %1", selectedText());
        // Nothing was queued, so nothing will end this run later: end it now,
        // giving back the lock level its start took.
        finishRun();
        return;
    }

    m_testRunning = true;
    m_current = first;
    log("TEST_CASE_STARTED %1", m_w.subTests[first]->testName());
    if (!m_cancelPending) m_host.setCancelFlag(false);
    m_host.enableControls(false);
    if (m_w.cancelButton) {
        m_w.cancelButton->setEnabled(true);
        m_w.cancelButton->setFocus();
    }

    if (selectedNumber() == kConnectivityEntry) {
        if (!m_host.startConnectivityTest(m_w.subTests[first])) {
            m_host.enableControls(true);
            m_testRunning = false;
            if (m_w.cancelButton) m_w.cancelButton->setEnabled(false);
            if (m_w.startButton) {
                m_w.startButton->setEnabled(true);
                m_w.startButton->setFocus();
            }
            setCheckBoxesEnabled(true);
            m_cursor.setActive(false);
        }
        return;
    }
    m_cursor.setActive(true);
    m_host.queueTestJob(m_w.subTests[first]->testCase(), m_w.subTests[first]);
}

bool HxTestRun::suitableForAllTests(int k) const {
    const Entry& e = m_entries[k];
    if (e.number < 0 || !e.item) return false;
    const TestRecord* test = describedTest(e.number);
    if (!test || test->allTests != 1) return false;
    return !test->advanced || m_host.advancedMode();
}

int HxTestRun::nextAllTestsEntry(int from) const {
    for (int k = from; k < kTestEntries; ++k)
        if (suitableForAllTests(k)) return k;
    return -1;
}

void HxTestRun::selectEntry(int k) {
    m_allTestsIndex = k;
    m_w.list->setCurrentItem(m_entries[k].item);
    showTestCase(m_entries[k].number);
}

void HxTestRun::startAllTestsSlot() {
    if (!m_testRunning) m_cancelPending = false;
    m_log.setLogging(true);
    m_allTestsIndex = 0;
    const int k = nextAllTestsEntry(0);
    if (k < 0) {
        m_host.critical(windowText("TESTITEM_NOT_FOUND"));
        // A loop's next pass may end here: the run that holds the lock ends.
        finishRun();
        return;
    }
    m_allTests = true;
    m_host.showTestPage();
    selectEntry(k);
    if (m_w.startButton) m_w.startButton->setEnabled(true);

    const QString text = windowText("START_ALL_TESTS_FOR %1").arg(m_w.cardLabel ? m_w.cardLabel->text() : QString());
    m_log.logMessage(text);
    m_output.printOutput("\n%s\n", text.toLatin1().constData());
    if (m_loopCount == 0) m_lock.take();
    countLoopPass();
    runTestSlot();
}

// The sub-test's mark and its line in the log.
void HxTestRun::markResult(HxSubTestView* w, bool passed) {
    if (passed) {
        w->setResultImage(imagePath(kPassedImage));
        // A text the test set for its own result stays.
        if (w->resultText().isEmpty()) w->setResultText(windowText("TEST_CASE_PASSED"));
    } else {
        w->setResultImage(imagePath(kFailedImage));
        w->setResultText(windowText("TEST_CASE_FAILED"));
    }
    m_log.logMessage(windowText("TEST_CASE %1 %2").arg(w->testName(), windowText(passed ? "TEST_CASE_PASSED" : "TEST_CASE_FAILED")));
}

void HxTestRun::testDone(int result) {
    HxSubTestView* w = currentWidget();
    if (!w) return;  // no sub-test of ours is running
    const bool passed = result == 0;
    markResult(w, passed);
    if (!passed) m_allTests = false;
    ++m_current;

    if (m_cancelPending) {
        // Cancelled while the result was on its way: no further job may
        // start, and none is queued that the worker could drop.
        endCancelled();
        return;
    }
    if (passed) {
        for (int k = m_current; k < kSubTestWidgets; ++k) {
            if (!m_w.subTests[k] || !m_w.subTests[k]->isChecked()) continue;
            log("TEST_CASE_STARTED %1", m_w.subTests[k]->testName());
            m_testRunning = true;
            m_current = k;
            m_host.queueTestJob(m_w.subTests[k]->testCase(), m_w.subTests[k]);
            return;
        }
        if (!m_allTests) {
            showLoopCount();
            if (m_w.loopInfinite && m_w.loopInfinite->isChecked()) {
                m_restartTimer.start();
                return;
            }
        }
    }
    log("TEST_SLOT_FINISHED %1", selectedText());

    if (m_allTests) {
        const int k = nextAllTestsEntry(m_allTestsIndex + 1);
        if (k >= 0) {
            selectEntry(k);
            runTestSlot();
            return;
        }
        showLoopCount();
        if (m_w.loopInfinite && m_w.loopInfinite->isChecked()) {
            startAllTestsSlot();
            return;
        }
        const QString text = windowText("ALL_TESTS_FINISHED %1").arg(m_w.cardLabel ? m_w.cardLabel->text() : QString());
        m_log.logMessage(text);
        m_testRunning = false;
        m_cursor.setActive(false);
        m_output.printOutput("\n%s", text.toLatin1().constData());
        m_host.ask(HxDiagQuestionData{text, 1, 0, 0});
        m_allTests = false;
    }
    finishRun();
}

// The end of a run however it ended: controls back, lock level returned.
void HxTestRun::finishRun() {
    const bool controlsDisabled = m_testRunning || m_lock.held();
    setCheckBoxesEnabled(true);
    m_testRunning = false;
    m_allTests = false;
    m_loopCount = 0;
    m_restartTimer.stop();
    m_cancelRepeat.stop();
    m_cursor.setActive(false);
    m_current = -1;
    m_lock.release();
    if (controlsDisabled) m_host.enableControls(true);
}

void HxTestRun::endCancelled() {
    // The run is over: a later start counts its passes from 0 again and an
    // all-tests start takes the lock level again (a count left over would
    // read as a loop restart that already holds it).
    m_loopCount = 0;
    m_host.setCancelFlag(false);
    m_cancelPending = false;
    m_testRunning = false;
    log("TEST_SLOT_CANCELLED %1", selectedText());
    if (m_w.loopInfinite && m_w.loopInfinite->isChecked())
        log("LOOP_COUNT %1", QString::number(m_savedLoopCount));
    m_lock.release();
    m_host.enableControls(true);
    m_allTests = false;
    setCheckBoxesEnabled(true);
    m_restartTimer.stop();
    m_cancelRepeat.stop();
    m_cursor.setActive(false);
    m_current = -1;
}

void HxTestRun::testFailed(std::optional<int>) {
    // A job the engine refused (-3, no such test) ends the run without a
    // cancel having saved the passes reached.
    if (!m_cancelPending) m_savedLoopCount = m_loopCount;
    if (HxSubTestView* w = currentWidget()) {
        w->setResultImage(imagePath(kFailedImage));
        w->setResultText(windowText("TEST_CASE_CANCELLED"));
    }
    endCancelled();
}

void HxTestRun::CancelTestSlot() {
    m_savedLoopCount = m_loopCount;
    m_loopCount = 0;
    m_host.setCancelFlag(true);
    if (m_host.engineBusy()) engine().TestCancel();
    if (m_w.monitorCancelButton) m_w.monitorCancelButton->setEnabled(false);
    if (m_w.cancelButton) m_w.cancelButton->setEnabled(false);
    if (m_w.startButton) m_w.startButton->setEnabled(true);
    if (m_host.advancedMode()) {
        if (m_w.advancedCancelButton) m_w.advancedCancelButton->setEnabled(false);
        if (m_w.advancedLineEdit) m_w.advancedLineEdit->setFocus();
    }
    if (m_w.loopInfinite) m_w.loopInfinite->setEnabled(true);

    if (m_restartTimer.isActive()) {
        // Between two loop passes no job is queued that the worker could
        // drop, and the next pass would clear the cancel flag: end here.
        m_restartTimer.stop();
        endCancelled();
    } else if (m_testRunning) {
        // Until the result comes the engine hears the cancel again: a run
        // it was only beginning has cleared it.
        m_cancelPending = true;
        m_cancelRepeat.start();
    }
}

void HxTestRun::showResultText(const QByteArray& text) {
    if (text.isEmpty()) return;
    if (HxSubTestView* w = currentWidget()) w->setResultText(QString::fromLatin1(text));
}

void HxTestRun::showProgress(int percent) {
    if (HxSubTestView* w = currentWidget()) w->setProgress(percent);
}

}  // namespace hx
