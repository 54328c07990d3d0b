// The main window of nicprobe. The form (mainwindowbase.ui, wrapped by
// HxDiagMainWindowBase) creates every fixed widget; this class fills the
// slots, sets the texts, adapts the window to the advanced or normal mode and
// owns the timers, the adapter list and selection, the configuration page and
// the run state that the program's threads share.
//
// What the other modules get from the window:
// - form(): every widget of the form by its object name (form().AdapterListBox,
//   form().TestCasesListView, form().BaseTestBox, form().LoopInfiniteTests,
//   form().StartTestButton, form().CancelTestButton, form().LogfileListBox,
//   form().StateTable, form().MibTable, form().HxDiagCardLabel, ...), the
//   actions (form().allTests, form().fileSaveAction, ...) and the menus
//   (form().fileMenu, testMenu, flashMenu, vpdMenu, helpMenu).
// - subTest(k): the seven sub-test widgets of the test page, k = 0..6.
// - the advanced widgets (null in normal mode): advancedTextEdit(),
//   advancedLineEdit(), advancedCancelBtn(), repeaterAction().
// - runState(): the flags and hand-overs the worker, the script thread and the
//   test runs share (atomic flags; lock + condition pairs).
// - the selected card: selectedCard() (null when none), selectedCardIndex(),
//   cardKey(), portCount(), cardLabelText().
// - enableControls(on) around every job or dialog that must not overlap.
// - programTitle() for the caption of every message box.
#pragma once
#include <QMutex>
#include <QString>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>

#include "engine/probeengine.h"
#include "mainwindowbase.h"
#include "pagedialogs.h"
#include "events.h"
#include "testrun.h"

#include <memory>

class QTimer;
class QLabel;
class QTextEdit;
class QAction;
class QActionGroup;
class QButtonGroup;
class QListWidgetItem;
class QTreeWidgetItem;
class HxTestProgress;
class HxLineEdit;
class HxPushButton;
class BusyStatusBox;
namespace hx {
struct HxDiagQuestionData;
}
struct HxDiagJob;

// The state the window's threads share. Flags are atomic: the worker, the
// script thread and the window read and write them without a common lock.
struct HxRunState {
    std::atomic<bool> cancel{false};        // set by a cancel; polled by worker, ping, script
    std::atomic<bool> engineBusy{false};    // the worker is inside a dispatch or command
    std::atomic<bool> scriptRunning{false};
    // The worker's current job; read and replaced under the worker's queue lock.
    HxDiagJob* currentJob = nullptr;
    // Hand-overs: each condition comes with its own flag under the lock, so
    // a wake before the wait is not lost.
    QMutex handoverLock;
    QWaitCondition outputShown;   // an engine text reached the output view
    bool outputShownFlag = false;
    QWaitCondition jobFinished;   // the end of a command job was shown
    bool jobFinishedFlag = false;
    // Set by the shutdown: every waiter gives up instead of waiting again.
    std::atomic<bool> shuttingDown{false};
};

// What the pages of the driver, link, statistics, sensor and locate modules
// do on their timers' ticks; empty until those modules fill them. A tick is
// skipped while a job runs.
struct HxPageRefresh {
    std::function<void()> sensors;      // sensor timer and the sensor page
    std::function<void()> generalInfo;  // general-information timer and page
    std::function<void()> statistics;   // statistics timer and page
    std::function<void()> locate;       // locate timer
};

class HxWorkerThread;
namespace hx {
struct HxFlashHost;
class HxLog;
class HxLogWidgetDialogs;
class HxOutputView;
class HxNetPages;
class HxSensorPage;
class HxCommandLine;
class HxConnectivityTest;
}

class HxDiagMainWindow : public HxDiagMainWindowBase, public hx::HxTestRunHost {
    Q_OBJECT

public:
    static constexpr int kSubTests = 7;
    static constexpr int kTestEntries = 32;
    static constexpr int kMaxRows = 256;

    explicit HxDiagMainWindow(QWidget* parent = nullptr);
    ~HxDiagMainWindow() override;

    // 1 while the constructor had to give up (it has shown why).
    bool constructionFailed() const { return constructionFailed_; }

    Ui::HxDiagMainWindowBase& form() { return ui; }
    HxTestProgress* subTest(int k) const { return subTests_[k]; }
    QActionGroup* testActionGroup() const { return testActionGroup_; }
    QTextEdit* advancedTextEdit() const { return advancedTextEdit_; }
    HxLineEdit* advancedLineEdit() const { return advancedLineEdit_; }
    HxPushButton* advancedCancelBtn() const { return advancedCancelBtn_; }
    QWidget* advancedTab() const { return advancedTab_; }
    QAction* repeaterAction() const { return repeaterAction_; }
    QButtonGroup* modeGroup() const { return modeGroup_; }  // "ModeButtonGroup": 0 Repeater, 1 Monitor
    QButtonGroup* portGroup() const { return portGroup_; }  // "PortButtonGroup": 0 port A, 1 port B
    // The command line and scripts, and the connectivity test.
    hx::HxCommandLine& commandLine() { return *commandLine_; }
    hx::HxConnectivityTest& connectivity() { return *connectivity_; }
    HxRunState& runState() { return state_; }
    HxPageRefresh& pageRefresh() { return refresh_; }
    bool advancedMode() const override { return advanced_; }
    // A job is queued or runs: the engine must not be called from here.
    bool jobRunning() const;

    // The selected adapter: its record in the engine's current array (valid
    // until the next listing) or null.
    HxDgCardInfo* selectedCard() const;
    // The copy of the selected record taken right after its selection: the
    // fields only selection fills (flash, ports, bus width, texts) live here,
    // since a relisting hands out records without them.
    const HxDgCardInfo& selectedInfo() const { return selectedInfo_; }
    int selectedCardIndex() const { return selectedCard_; }
    QString cardKey(const HxDgCardInfo& card) const;
    int portCount() const { return portCount_; }
    QString cardLabelText() const;

    void enableControls(bool on) override;

    // The test runs, the log and the output view the window owns.
    hx::HxTestRun& testRun() { return *testRun_; }
    hx::HxLog& log() { return *log_; }
    hx::HxOutputView& output() { return *output_; }
    // The general and statistics pages, the sensor page.
    hx::HxNetPages& netPages() { return *netPages_; }
    hx::HxSensorPage& sensorPage() { return *sensorPage_; }
    // The worker the window queues jobs to (null: jobs are dropped).
    void attachWorker(HxWorkerThread* worker) { worker_ = worker; }
    HxWorkerThread* worker() const { return worker_; }

    // hx::HxTestRunHost
    const TestRecord* testInfo(int number) const override;
    std::optional<QVector<int>> adapterTests(const QString& adapterKey) const override;
    QString underBasePath(const QString& fileName) const override;
    bool selectedCardAsfCapable() const override { return selectedInfo_.AsfCapable != 0; }
    QString programTitle() const override;
    void showTestPage() override;
    void queueTestJob(int testNumber, hx::HxSubTestView* widget) override;
    bool startConnectivityTest(hx::HxSubTestView* widget) override;
    void setCancelFlag(bool on) override { state_.cancel = on; }
    bool engineBusy() const override { return state_.engineBusy; }
    void critical(const QString& text) override { boxes_->critical(text); }
    int ask(const hx::HxDiagQuestionData& question) override { return askQuestion(question); }
    QString shortcutOwner(const QKeySequence& shortcut) const override;
    // The start-up listing and selection; false when no adapter was selected.
    bool selectFirstAdapter();
    // 0 usable adapter, 1 no list, 2 none usable and none marked, 3 some unusable.
    int listAdapters();
    int cardRow(int cardIndex) const;
    // The card array of the last successful listing (engine-owned).
    HxDgCardInfo* cards() const { return cards_; }
    // Pages reachable by pointer.
    QWidget* page(const char* objectName) const;

    // Set while a selection runs (it may spin nested event loops in its
    // message boxes); the adapter timer leaves the card array alone then.
    bool selecting() const { return selecting_; }

    // The message boxes of the selection; tests replace them.
    enum class Timer { Sensor, Adapter, Locate, GeneralInfo, Statistics };
    QTimer* timer(Timer which) const;

    // What the exit paths need of the worker, the log and the question box.
    struct ExitHooks {
        std::function<void()> clearJobs;        // empty the worker's queue
        std::function<bool()> unsavedLog;       // the log has unsaved lines
        std::function<int()> askSaveLog;        // 1 go on, 0 stay
        std::function<int(const hx::HxDiagQuestionData&)> ask;  // the question box
    };
    ExitHooks& exitHooks() { return exitHooks_; }
    // fileExit() decided to leave (the event loop was asked to quit).
    bool quitRequested() const { return quitRequested_; }

    struct Boxes {
        virtual ~Boxes() = default;
        virtual void critical(const QString& text);
        virtual void information(const QString& text);
        // The save dialog of the configuration dump; empty when cancelled.
        virtual QString saveFileName(QWidget* parent, const QString& start, const QString& filter);
    };
    void setBoxes(Boxes* boxes) { boxes_ = boxes; }  // window does not own it

    // What the selection hands to the test list and the log.
    struct SelectionHooks {
        std::function<void(const QString& key)> setupTestList;
        std::function<void(const QStringList& lines)> logForced;  // logged even while logging is off
        std::function<void(const QString& line)> log;
        std::function<void()> statisticsRows;  // fill the statistics table for the adapter
        std::function<void()> clearGauges;     // hide and destroy the sensor gauges
        std::function<void()> sensorGauges;    // build the sensor gauges for the adapter
        std::function<void()> linkInfo;        // read the link information once
    };
    SelectionHooks& selectionHooks() { return hooks_; }
    // Runs once, right after the start-up listing (the splash ends there).
    void setAfterListing(std::function<void()> f) { afterListing_ = std::move(f); }

    static constexpr int kMiscRows = 7;
    QLabel* miscLabel(int k) const;
    QLabel* miscText(int k) const;
    // The 20 fields of a configuration dump line, as the page shows them.
    QStringList pciDumpFields() const;

    // The boxes and dialogs of the VPD and flash PROM menus; tests replace
    // them (the window does not own a replacement).
    void setPageDialogs(hx::HxPageDialogs* dialogs) { pageDialogs_ = dialogs; }
    // Locating: the mode last sent while the LEDs blink.
    bool locating() const;
    int locateState() const { return locateState_; }

public slots:
    void AdapterClickedSlot(QListWidgetItem* item) override;
    void vpdviewSlot() override;
    void vpdEditSlot() override;
    void vpdDelete() override;
    void flashSaveSlot() override;
    void flashLoadSlot() override;
    void flashClearSlot() override;
    void locateNIC_Slot() override;
    void helpContents() override;
    void helpAbout() override;
    void fileOpen() override;
    virtual void testSlot();
    void SaveConfigSlot() override;
    void fileExit() override;
    void CancelTestSlot() override;
    void StartTestSlot() override;
    void SelectTestCaseSlot(QTreeWidgetItem* item) override;
    void startAllTestsSlot() override;
    void fileNew() override;
    void fileSave() override;
    void fileSaveAs() override;
    void fileViewLogSlot() override;
    void fileOpenScript() override;
    void connectivityTestSlot() override;
    virtual void StartMonitor();
    virtual void StartRepeater();

protected:
    void closeEvent(QCloseEvent* e) override;
    void customEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private slots:
    void adapterTimerExpired();
    void sensorTimerExpired();
    void generalInfoTimerExpired();
    void mibTimerExpired();
    void locateNICTimerExpired();
    void tabChanged(int index);
    void fileExitSlot();
    void languageChange() override;
    void doAdvancedAction();

private:
    void setupCommandLine();
    void commandEvent(hx::HxDiagEventType type, std::optional<int> result);
    void SetupMode();
    void SetupTimer();
    void setupMenuPages();
    void locateTick();
    void stopLocating();
    hx::HxFlashHost flashHost();
    void adapterSelected(int cardIndex);
    void resetPages();
    void showPciConfig(const HxDgCardInfo& card);
    void showNoAdapter();
    void selectRow(int row);
    void disablePagesButAdapters();
    void showSelectFailure(int status);
    void forgetSelection();
    void setSelectionControls(bool on);
    void fitMiscLabelFont(const QVector<int>& items);
    void setPageEnabled(QWidget* page, bool on);
    void applyFonts();
    void setupRuns();
    void setupPages();
    void setVersionTexts();
    int askQuestion(const hx::HxDiagQuestionData& q);

    bool constructionFailed_ = true;
    HxRunState state_;
    HxTestProgress* subTests_[kSubTests] = {};
    QActionGroup* testActionGroup_ = nullptr;
    QButtonGroup* modeGroup_ = nullptr;
    QButtonGroup* portGroup_ = nullptr;

    QWidget* advancedTab_ = nullptr;
    QTextEdit* advancedTextEdit_ = nullptr;
    HxLineEdit* advancedLineEdit_ = nullptr;
    HxPushButton* advancedCancelBtn_ = nullptr;
    QAction* repeaterAction_ = nullptr;

    QTimer* sensorTimer_ = nullptr;
    QTimer* adapterTimer_ = nullptr;
    QTimer* locateTimer_ = nullptr;
    QTimer* generalInfoTimer_ = nullptr;
    QTimer* mibTimer_ = nullptr;

    HxDgCardInfo* cards_ = nullptr;
    int selectedCard_ = -1;
    int selectedBus_ = -1;
    int selectedDevice_ = -1;
    int firstUsable_ = -1;
    int portCount_ = 0;
    int rowTable_[kMaxRows + 1];
    bool selecting_ = false;
    bool advanced_ = false;
    HxDgCardInfo selectedInfo_{};
    HxPageRefresh refresh_;
    HxWorkerThread* worker_ = nullptr;
    std::unique_ptr<hx::HxLogWidgetDialogs> logDialogs_;
    std::unique_ptr<hx::HxLog> log_;
    std::unique_ptr<hx::HxOutputView> output_;
    std::unique_ptr<hx::HxNetPages> netPages_;
    std::unique_ptr<hx::HxSensorPage> sensorPage_;
    hx::HxTestRun* testRun_ = nullptr;
    hx::HxCommandLine* commandLine_ = nullptr;  // a child of the window
    std::unique_ptr<hx::HxConnectivityTest> connectivity_;
    bool leavingFromScript_ = false;  // a script's "q": no question about the log
    hx::HxDiagEventHandlers handlers_;
    ExitHooks exitHooks_;
    SelectionHooks hooks_;
    std::function<void()> afterListing_;
    QVector<bool> inUse_;
    bool quitRequested_ = false;
    Boxes defaultBoxes_;
    Boxes* boxes_ = &defaultBoxes_;
    std::unique_ptr<hx::HxPageDialogs> ownPageDialogs_;
    hx::HxPageDialogs* pageDialogs_ = nullptr;
    int locateState_ = HXDG_LOCATE_NORMAL;
};
