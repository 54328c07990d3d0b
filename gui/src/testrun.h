// The test page's runs: the list of the selected adapter's tests, the
// sub-tests of the chosen test with their check boxes, progress and result
// marks, and the runs themselves: one test entry, all tests of the adapter
// in a row, either of them looped, each sub-test a job of the worker.
//
// A run, as the user sees it:
//   idle -> start: lock level taken, first checked sub-test queued
//        -> each passed sub-test queues the next checked one
//        -> slot finished: looped entries start again 100 ms later, an
//           all-tests run goes on with the next entry
//        -> end: lock level released, controls enabled
// A failed sub-test ends the slot and the run; a cancel ends it from any
// running state (also from the pause between two loop passes).
//
// Everything here runs on the GUI thread. The worker reports through
// TestDoneEvent/TestFailedEvent (events.h), which the window hands to
// testDone()/testFailed().
#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <QKeySequence>
#include <QSet>
#include <QVector>
#include <array>
#include <optional>

#include "events.h"
#include "testruncursor.h"
#include "testrunlock.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
struct TestRecord;

namespace hx {

class HxLog;
class HxOutputView;

// What a run needs of one sub-test widget. The test page's HxTestProgress
// implements it; the names follow that widget's slots and properties.
class HxSubTestView {
public:
    virtual ~HxSubTestView() = default;
    virtual void setTestName(const QString& name) = 0;
    virtual QString testName() const = 0;       // "TestName", markup removed
    virtual void setTestCase(int number) = 0;   // the sub-test number it runs
    virtual int testCase() const = 0;
    virtual void setTotalSteps(int steps) = 0;
    virtual void setProgress(int value) = 0;
    virtual void setChecked(bool on) = 0;
    virtual bool isChecked() const = 0;
    virtual void setCheckEnabled(bool on) = 0;  // the check box keeps its state
    virtual void setResultImage(const QString& path) = 0;  // "ResultPixmap" from a file
    virtual void setResultText(const QString& text) = 0;
    virtual QString resultText() const = 0;
    virtual int fittedNameFontSize() const = 0;  // remembered by setTestName
    virtual void setTestNameFontSize(int points) = 0;
    virtual void setShown(bool on) = 0;
    virtual bool isShown() const = 0;
};

constexpr int kSubTestWidgets = 7;
constexpr int kTestEntries = 32;
constexpr int kAllTestsEntry = 9999;
constexpr int kConnectivityEntry = 9998;
constexpr int kLoopPauseMs = 100;
// While a cancel waits for its result the engine is told again at this
// interval: its dispatcher clears the cancel flag as a run begins, so a
// cancel given while the worker was only entering the engine is lost.
constexpr int kCancelRepeatMs = 50;
constexpr int kPingLoopPauseMs = 300;  // between two passes of the connectivity test

// The result marks of the sub-test rows, under the base path.
inline constexpr char kEmptyImage[] = "images/empty.png";
inline constexpr char kPassedImage[] = "images/passed.png";
inline constexpr char kFailedImage[] = "images/failed.png";

// The test page's widgets (object names of the form). The list is a
// one-column tree widget whose items carry their entry number in
// data(0, Qt::UserRole).
struct HxTestPageWidgets {
    QTreeWidget* list = nullptr;            // "TestCasesListView"
    QGroupBox* baseBox = nullptr;           // "BaseTestBox"
    QCheckBox* loopInfinite = nullptr;      // "LoopInfiniteTests"
    QLabel* loopCountLabel = nullptr;       // "loopCountLabel"
    QLabel* loopCountValue = nullptr;       // "loopCountValueLabel"
    QPushButton* startButton = nullptr;     // "StartTestButton"
    QPushButton* cancelButton = nullptr;    // "CancelTestButton"
    QMenu* testMenu = nullptr;              // the test menu
    QActionGroup* testActions = nullptr;    // its exclusive action group
    QLabel* cardLabel = nullptr;            // "HxDiagCardLabel"
    // Cancel also resets these when they exist (monitor page, advanced mode).
    QPushButton* monitorCancelButton = nullptr;  // "MonitorCancelButton"
    QWidget* advancedCancelButton = nullptr;     // "AdvancedCancelBtn"
    QWidget* advancedLineEdit = nullptr;         // "AdvancedLineEdit"
    std::array<HxSubTestView*, kSubTestWidgets> subTests{};
};

// What belongs to the rest of the window and its threads.
class HxTestRunHost {
public:
    virtual ~HxTestRunHost() = default;
    // The configuration store's view (config.h): a test-list entry's
    // description, the adapter's test numbers (none for an adapter the
    // store does not describe), a file under the base path.
    virtual const TestRecord* testInfo(int number) const = 0;
    virtual std::optional<QVector<int>> adapterTests(const QString& adapterKey) const = 0;
    virtual QString underBasePath(const QString& fileName) const = 0;
    virtual bool advancedMode() const = 0;
    virtual bool selectedCardAsfCapable() const = 0;
    virtual QString programTitle() const = 0;
    // Enables or disables everything but the run's own controls.
    virtual void enableControls(bool on) = 0;
    virtual void showTestPage() = 0;
    // Appends {sub-test number, widget, no argument} to the worker's queue.
    virtual void queueTestJob(int testNumber, HxSubTestView* widget) = 0;
    // The cancel flag the worker polls, and whether the worker is inside the
    // engine now.
    virtual void setCancelFlag(bool on) = 0;
    virtual bool engineBusy() const = 0;
    // The connectivity test of entry 9998 for this widget; false when it
    // did not start.
    virtual bool startConnectivityTest(HxSubTestView* widget) { return false; }
    // A critical box (caption = program title, OK) with a translated key.
    virtual void critical(const QString& text) = 0;
    // The question box (askEngineQuestion).
    virtual int ask(const HxDiagQuestionData& question) = 0;
    // The window's own menu entry that has this shortcut (its text), or
    // empty when none has: the menus' entries keep theirs, a test whose
    // accelerator one of them has gets none.
    virtual QString shortcutOwner(const QKeySequence&) const { return QString(); }
};

class HxTestRun : public QObject {
    Q_OBJECT
public:
    HxTestRun(const HxTestPageWidgets& widgets, HxTestRunHost& host, HxLog& log, HxOutputView& output,
              QObject* parent = nullptr);
    ~HxTestRun() override;

    // Rebuilds the list, the 32 entries and the test menu for an adapter.
    void setupTestList(const QString& adapterKey);
    // Fills the sub-test widgets for a list entry.
    void showTestCase(int testNumber);

    // Results of the worker's test jobs.
    void testDone(int result);
    void testFailed(std::optional<int> result);
    // A text the test set for its own result (ResultTextEvent).
    void showResultText(const QByteArray& text);
    // Progress of the current sub-test.
    void showProgress(int percent);
    // Results of the connectivity test's ping job (testrunping.cpp).
    void pingDone(int result);
    void pingCancelled();

    // Read by the window's timers and the test menu: quiet while set.
    bool testRunning() const { return m_testRunning; }
    bool allTestsRunning() const { return m_allTests; }
    int loopCount() const { return m_loopCount; }
    int savedLoopCount() const { return m_savedLoopCount; }
    int currentSubTest() const { return m_current; }
    bool lockHeld() const { return m_lock.held(); }
    bool loopPausePending() const { return m_restartTimer.isActive(); }
    HxWaitCursor& cursor() { return m_cursor; }

    int entryNumber(int k) const { return m_entries[k].number; }
    QTreeWidgetItem* entryItem(int k) const { return m_entries[k].item; }
    QAction* entryAction(int k) const { return m_entries[k].action; }

public slots:
    void SelectTestCaseSlot(QTreeWidgetItem* item);
    void StartTestSlot();
    void startAllTestsSlot();
    void restartTestCase();
    void CancelTestSlot();
    void runTestSlot();

signals:
    // A test menu action was chosen (the window's testSlot()).
    void testActionTriggered(int testNumber);

private:
    void markResult(HxSubTestView* w, bool passed);
    struct Entry {
        int number = -1;
        QAction* action = nullptr;
        QTreeWidgetItem* item = nullptr;
    };

    const TestRecord* describedTest(int number) const;
    QString imagePath(const char* image) const;
    void clearEntries();
    QTreeWidgetItem* addListItem(int number, const TestRecord& test, QTreeWidgetItem* after);
    QAction* addMenuAction(const TestRecord& test, QVector<QPair<QKeySequence, QString>>& taken);
    void logTakenAccelerator(const QString& test, const QKeySequence& accel, const QString& owner);
    bool suitableForAllTests(int k) const;
    int nextAllTestsEntry(int from) const;
    void selectEntry(int k);
    int selectedNumber() const;
    QString selectedText() const;
    void setCheckBoxesEnabled(bool on);
    void showLoopCount();
    void countLoopPass();
    void startSubTest(int index);
    void finishRun();
    void endCancelled();
    void log(const char* key, const QString& arg);
    HxSubTestView* currentWidget() const;

    HxTestPageWidgets m_w;
    HxTestRunHost& m_host;
    HxLog& m_log;
    HxOutputView& m_output;
    std::array<Entry, kTestEntries> m_entries{};
    QTreeWidgetItem* m_lastSelected = nullptr;
    bool m_testRunning = false;
    int m_current = -1;
    bool m_allTests = false;
    int m_allTestsIndex = 0;
    int m_loopCount = 0;
    int m_savedLoopCount = 0;
    bool m_cancelPending = false;  // cancelled while a result is on its way
    HxRunLock m_lock;
    HxWaitCursor m_cursor;
    QTimer m_restartTimer;  // the pause before a loop's next pass
    QTimer m_cancelRepeat;  // tells the engine the pending cancel again
    QSet<QString> m_takenReported;  // accelerators already logged as taken
};

}  // namespace hx
