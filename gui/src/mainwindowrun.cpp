// The window's side of the test runs, the log and the engine's events: it
// owns them, hands them its widgets and forwards its slots to them.
#include <QMutexLocker>
#include <QTextEdit>

#include "commandline.h"
#include "config.h"
#include "dialogwidgets.h"
#include "log.h"
#include "logoutput.h"
#include "mainwindow.h"
#include "question.h"
#include "startup.h"
#include "worker.h"

// The order here is fixed by references: the log needs its dialogs, the output view takes the
// log's mutex, the test run takes both the log and the output, and the event handlers then collect
// pointers to all three. Moving a step up would dereference an empty pointer. setupMenuPages
// connects to testRun_, so it must run after this.
void HxDiagMainWindow::setupRuns() {
    logDialogs_ = std::make_unique<hx::HxLogWidgetDialogs>(
        this, [] { return startup::programTitle(); },
        [this] { ui.HxDiagDataTab->setCurrentWidget(ui.LogfileTab); });
    log_ = std::make_unique<hx::HxLog>(ui.LogfileListBox, *logDialogs_);
    const CAdapterInfo& config = CAdapterInfo::instance();
    log_->setPaths(config.basePath(), config.logPath(), config.logExt());
    output_ = std::make_unique<hx::HxOutputView>(advancedTextEdit_, log_->mutex());

    // Pointers are copied out of the form and the window's members, so the advanced widgets, the
    // action group and the subTests_ array have to be filled in before this point.
    hx::HxTestPageWidgets w;
    w.list = ui.TestCasesListView;
    w.baseBox = ui.BaseTestBox;
    w.loopInfinite = ui.LoopInfiniteTests;
    w.loopCountLabel = ui.loopCountLabel;
    w.loopCountValue = ui.loopCountValueLabel;
    w.startButton = ui.StartTestButton;
    w.cancelButton = ui.CancelTestButton;
    w.testMenu = ui.testMenu;
    w.testActions = testActionGroup_;
    w.cardLabel = ui.HxDiagCardLabel;
    w.monitorCancelButton = ui.MonitorCancelButton;
    w.advancedCancelButton = advancedCancelBtn_;
    w.advancedLineEdit = advancedLineEdit_;
    for (int k = 0; k < kSubTests; ++k) w.subTests[k] = subTests_[k];
    testRun_ = new hx::HxTestRun(w, *this, *log_, *output_, this);

    handlers_.testRun = testRun_;
    handlers_.log = log_.get();
    handlers_.output = output_.get();
    handlers_.questions = &startup::questions();
    handlers_.stateTable = ui.StateTable;
    handlers_.askQuestion = [this](const hx::HxDiagQuestionData& q) { return askQuestion(q); };
    // The flag is set while handoverLock is held, so a thread that checks it under the same lock
    // before waiting cannot miss the wake-up.
    handlers_.outputShown = [this] {
        QMutexLocker hold(&state_.handoverLock);
        state_.outputShownFlag = true;
        state_.outputShown.wakeAll();
    };
    // The flag comes first so that it is already set while fileExit runs.
    handlers_.scriptAborted = [this] {
        leavingFromScript_ = true;
        fileExit();
    };
    setupCommandLine();

    hooks_.setupTestList = [this](const QString& key) { testRun_->setupTestList(key); };
    hooks_.log = [this](const QString& line) { log_->logMessage(line); };
    // Writes the lines even when logging is switched off, then puts the earlier setting back;
    // without the restore, a forced entry would leave logging on.
    hooks_.logForced = [this](const QStringList& lines) {
        const bool was = log_->logging();
        log_->setLogging(true);
        for (const QString& l : lines) log_->logMessage(l);
        log_->setLogging(was);
    };
    // worker_ is looked up when the hook runs, not now, so the worker may be created later or be
    // absent.
    exitHooks_.clearJobs = [this] {
        if (worker_) worker_->clear();
    };
    exitHooks_.unsavedLog = [this] { return log_->unsaved(); };
    exitHooks_.askSaveLog = [this] { return log_->askSaveLog(); };
}

// A failed-test event without a result is first offered to the command line; if that claims it as
// its dropped job, nothing else sees the event. What dispatchDiagEvent does not handle goes on to
// the base class.
void HxDiagMainWindow::customEvent(QEvent* event) {
    // A command line the worker dropped (cancelled before it ran) ends as
    // cancelled, or its script would wait for it for ever.
    if (int(event->type()) == hx::TestFailedEvent)
        if (auto* r = dynamic_cast<hx::HxResultEvent*>(event))
            if (!r->result && commandLine_ && commandLine_->takeDroppedJob()) return;
    if (!hx::dispatchDiagEvent(event, handlers_)) HxDiagMainWindowBase::customEvent(event);
}

const TestRecord* HxDiagMainWindow::testInfo(int number) const {
    return CAdapterInfo::instance().testInfo(number);
}

// An unknown adapter gives nullopt, which callers can tell apart from a known adapter whose test
// list is empty.
std::optional<QVector<int>> HxDiagMainWindow::adapterTests(const QString& adapterKey) const {
    const CAdapterInfo& config = CAdapterInfo::instance();
    if (!config.isKnownAdapter(adapterKey)) return std::nullopt;
    return config.adapterTests(adapterKey);
}

QString HxDiagMainWindow::underBasePath(const QString& fileName) const {
    return CAdapterInfo::instance().underBasePath(fileName);
}

QString HxDiagMainWindow::programTitle() const { return startup::programTitle(); }

void HxDiagMainWindow::showTestPage() { ui.HxDiagDataTab->setCurrentWidget(ui.TestTab); }

// Without a worker the request is ignored and nothing is queued.
void HxDiagMainWindow::queueTestJob(int testNumber, hx::HxSubTestView* widget) {
    if (worker_) worker_->append(testNumber, widget);
}

void HxDiagMainWindow::CancelTestSlot() { testRun_->CancelTestSlot(); }
void HxDiagMainWindow::StartTestSlot() { testRun_->StartTestSlot(); }
// The test run follows the list's selection itself.
void HxDiagMainWindow::SelectTestCaseSlot(QTreeWidgetItem*) {}
void HxDiagMainWindow::startAllTestsSlot() { testRun_->startAllTestsSlot(); }
void HxDiagMainWindow::fileNew() { log_->fileNew(); }
void HxDiagMainWindow::fileSave() { log_->fileSave(); }
void HxDiagMainWindow::fileSaveAs() { log_->fileSaveAs(); }
void HxDiagMainWindow::fileViewLogSlot() { log_->fileViewLog(); }
