/*
 * Runs command lines one at a time through the worker, whether they are typed, made by the monitor
 * page or handed over by a script. executeCommand answers quit and help itself and queues other
 * lines, with m_pending marking one that has not ended. The end arrives through commandDone,
 * commandFailed or takeDroppedJob, and all three lead to finishJob. That method wakes whoever
 * waits on jobFinished and gives the controls back unless a script is running. Cancelling goes
 * through the shared run state, whose cancel flag each newly queued line clears.
 */
#include "commandline.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include "config.h"
#include "dialogboxes.h"
#include "dialogwidgets.h"
#include "log.h"
#include "logoutput.h"
#include "mainwindow.h"
#include "messages.h"
#include "testrun.h"
#include "worker.h"

namespace hx {

namespace {

constexpr char kCancelChar = 0x18;  // Ctrl+X

// The help keys in the order the help shows them.
const char* const kHelpKeys[] = {
    "ADVANCED_HELP_1",  "ADVANCED_HELP_2",  "ADVANCED_HELP_3",  "ADVANCED_HELP_4",  "ADVANCED_HELP_5",
    "ADVANCED_HELP_6",  "ADVANCED_HELP_7",  "ADVANCED_HELP_8",  "ADVANCED_HELP_9",  "ADVANCED_HELP_10",
    "ADVANCED_HELP_11", "ADVANCED_HELP_12", "ADVANCED_HELP_13", "ADVANCED_HELP_14", "ADVANCED_HELP_15",
    "ADVANCED_HELP_16", "ADVANCED_HELP_17", "ADVANCED_HELP_18", "ADVANCED_HELP_19", "ADVANCED_HELP_20",
    "ADVANCED_HELP_21", "ADVANCED_HELP_22", "ADVANCED_HELP_23", "ADVANCED_HELP_26", "ADVANCED_HELP_24",
    "ADVANCED_HELP_25", "ADVANCED_HELP_27",
};

// The first index is the mode, the second the port. These texts are also the commands that get
// queued, and isStationLine compares them exactly, so a changed letter changes the command.
const char* const kStationLines[2][2] = {
    {"Repeater Port A", "Repeater Port B"},
    {"Monitor Port A", "Monitor Port B"},
};

bool isStationLine(const QByteArray& line) {
    for (const auto& mode : kStationLines)
        for (const char* s : mode)
            if (line == s) return true;
    return false;
}

// Posting may be done from a thread other than the window's; the event queue then owns the event.
// The text is cut to kEngineTextMax characters.
void postText(QObject* receiver, HxDiagEventType type, const QString& text) {
    QCoreApplication::postEvent(receiver, new HxTextEvent(type, text.toLatin1().left(kEngineTextMax)));
}

}  // namespace

// Any id but 0 counts as the second choice: mode 1 with port 0 gives "Monitor Port A", and the -1
// of a group with nothing checked also counts as 1.
QString stationLine(int modeId, int portId) {
    return QLatin1String(kStationLines[modeId == 0 ? 0 : 1][portId == 0 ? 0 : 1]);
}

HxCommandLine::HxCommandLine(HxDiagMainWindow& window) : QObject(&window), m_w(window) {
    openFileName = [this](const QString& start, const QString& filter, const QString& caption) {
        return askOpenFileName(&m_w, caption, start, filter);
    };
}

// The script thread holds references to this object and to the run state, so it must have ended
// before they go away.
HxCommandLine::~HxCommandLine() { stopScript(); }

// Sets the cancel flag and then blocks the caller until the thread has ended. Without a script the
// flag is left alone.
void HxCommandLine::stopScript() {
    if (!m_script) return;
    m_w.runState().cancel = true;
    m_script->wait();
}

void HxCommandLine::log(const QString& text) { m_w.log().logMessage(text); }

// Returns -1 for quit, 0 when nothing was queued and 1 when a result is still to come. Only the
// first character decides, in lower case: "help" and "h" do the same, and no engine command can
// begin with "h" or "q".
int HxCommandLine::executeCommand(const QByteArray& line) {
    HxLineEdit* edit = m_w.advancedLineEdit();
    const char first = line.isEmpty() ? '\0' : line.at(0);
    if (first == 'q' || first == kCancelChar) {
        m_w.enableControls(true);
        if (edit) edit->clear();
        return -1;
    }
    if (first == 'h' || first == '?') {
        printCommandHelp();
        m_w.enableControls(true);
        if (edit) edit->clear();
        return 0;
    }
    // A cancel that came while the script handed this line over stops the
    // script here: queuing the line would clear the cancel and lose it.
    if (m_w.runState().scriptRunning && m_w.runState().cancel) return 0;
    // The list is cleared only when logging was off; with logging already on, the new line is
    // added to what is there.
    if (!m_w.log().logging()) {
        m_w.log().setLogging(true);
        m_w.log().clearList();
    }
    if (edit) edit->setText(QString::fromLatin1(line));
    // Kept for the messages of commandDone and commandFailed, which must name the line that ran
    // even if the edit field has changed since.
    m_line = line;
    m_w.runState().cancel = false;
    if (QWidget* cancel = m_w.advancedCancelBtn()) {
        cancel->setEnabled(true);
        cancel->setFocus();
    }
    log(windowText("COMMAND_STARTED %1").arg(QString::fromLatin1(line)));
    m_w.testRun().cursor().setActive(true);
    {
        // A finish left over from the line before must not end this wait.
        QMutexLocker hold(&m_w.runState().handoverLock);
        m_w.runState().jobFinishedFlag = false;
    }
    // Set before the line is queued, so that takeDroppedJob can account for it from the first
    // moment.
    m_pending = true;
    if (HxWorkerThread* worker = m_w.worker())
        worker->append(kCommandJob, nullptr, line);
    else
        postResult(&m_w, CommandFailedEvent, -1);  // nobody can run it
    return 1;
}

void HxCommandLine::doAdvancedAction() {
    HxLineEdit* edit = m_w.advancedLineEdit();
    if (!edit || edit->text().isEmpty()) return;
    // Turned on again by executeCommand for quit and help, and by finishJob for a queued line.
    m_w.enableControls(false);
    if (executeCommand(edit->text().toLatin1()) == -1) m_w.fileExit();
}

// A station is started like a typed line: its text is put into the edit field and read back from
// there. Without that field doAdvancedAction returns at once and nothing starts.
void HxCommandLine::StartMonitor() {
    const QString line = stationLine(m_w.modeGroup()->checkedId(), m_w.portGroup()->checkedId());
    QPushButton* cancel = m_w.form().MonitorCancelButton;
    cancel->setEnabled(true);
    cancel->setFocus();
    if (HxLineEdit* edit = m_w.advancedLineEdit()) edit->setText(line);
    doAdvancedAction();
}

// The buttons are set first because StartMonitor takes mode and port from them.
void HxCommandLine::StartRepeater() {
    m_w.form().PortA->setChecked(true);
    m_w.form().Repeater->setChecked(true);
    m_w.form().HxDiagDataTab->setCurrentWidget(m_w.form().MonTab);
    StartMonitor();
}

// Translated texts and labels go in as text, never as a format.
void HxCommandLine::printCommandHelp() {
    HxOutputView& out = m_w.output();
    out.appendOutput(QLatin1Char('\n') + windowText("ADVANCE_HELP %1").arg(m_w.programTitle()) + QLatin1Char('\n'));
    for (const char* key : kHelpKeys) out.appendOutput(windowText(key) + QLatin1Char('\n'));
    const HxDgCardInfo* card = m_w.selectedCard();
    // No selected card and a card without a test list both end up as an empty optional and lead to
    // the same question box.
    const std::optional<QVector<int>> tests =
        card ? m_w.adapterTests(m_w.cardKey(*card)) : std::optional<QVector<int>>();
    if (!tests) {
        m_w.ask({QStringLiteral("TESTCASE_LIST_FAILED"), HXDG_BTN_OK, 0, 0});
        return;
    }
    for (int number : *tests) {
        const TestRecord* test = m_w.testInfo(number);
        if (!test) {
            m_w.ask({QStringLiteral("TESTITEM_NOT_FOUND"), HXDG_BTN_OK, 0, 0});
            return;
        }
        // The number is padded to four places, so 7 and 123 line up.
        for (const SubTestRecord& sub : test->subTests)
            out.appendOutput(windowText("TESTITEM %1 %2")
                                 .arg(sub.number, 4)
                                 .arg(windowText(sub.label.toUtf8().constData())) +
                             QLatin1Char('\n'));
    }
    out.appendOutput(windowText("HELP_QM") + QLatin1Char('\n') + windowText("HELP_H") + QLatin1Char('\n') +
                     windowText("EXIT_PROGRAM") + QStringLiteral("\n\n"));
}

void HxCommandLine::fileOpenScript() {
    const CAdapterInfo& config = CAdapterInfo::instance();
    QStringList patterns;
    // Only a "*" is put in front, so each extension must bring its own dot: ".a" and ".b" give
    // "(*.a *.b)".
    for (const QString& ext : config.scriptExts()) patterns << QLatin1Char('*') + ext;
    // Blanks between the patterns: the toolkit's dialog filters by them.
    const QString filter = windowText("SCRIPT_FILES") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                           QLatin1Char(')');
    const QString start = config.basePath() + QLatin1Char('/') + config.scriptPath();
    const QString path = openFileName ? openFileName(start, filter, windowText("CHOOSE_SCRIPT_NAME")) : QString();
    // No file was chosen. This comes before the controls are turned off, so the window stays as it
    // was.
    if (path.isEmpty()) return;
    m_w.enableControls(false);
    startScript(path);
}

void HxCommandLine::startScript(const QString& path) {
    if (scriptThreadRunning()) return;  // one script at a time
    // While logging stays on, executeCommand does not clear the log list, so the lines of a script
    // collect in one log.
    m_w.log().setLogging(true);
    // The assignment destroys the thread object of an earlier script; the check at the top makes
    // sure that one is no longer running.
    m_script = std::make_unique<HxScriptThread>(*this, m_w.runState());
    m_script->start(&m_w, path);
    QWidget* page = m_w.advancedTab();
    if (page && m_w.form().HxDiagDataTab->currentWidget() != page) m_w.form().HxDiagDataTab->setCurrentWidget(page);
}

// The end of the queued line however it ended. The command line takes no
// lock level of its own (the engine's test and station runs take and give
// back theirs), so none is given back here.
void HxCommandLine::finishJob() {
    m_pending = false;
    if (HxLineEdit* edit = m_w.advancedLineEdit()) edit->clear();
    {
        // Flag and wake-up happen under the lock, so a waiter that tests the flag under the same
        // lock cannot miss the wake-up between its test and its wait.
        QMutexLocker hold(&m_w.runState().handoverLock);
        m_w.runState().jobFinishedFlag = true;
        m_w.runState().jobFinished.wakeAll();
    }
    m_w.testRun().cursor().setActive(false);
    // Between the lines of a script the controls stay off.
    if (!m_w.runState().scriptRunning) m_w.enableControls(true);
}

// The job ran to its end; a nonzero result is still logged as a failure of the command.
void HxCommandLine::commandDone(int result) {
    const char* key = result != 0 ? "COMMAND_FAILED %1" : "COMMAND_FINISHED %1";
    m_w.testRun().cursor().setActive(false);
    log(windowText(key).arg(QString::fromLatin1(m_line)));
    finishJob();
}

void HxCommandLine::commandFailed(int result) {
    const QString line = QString::fromLatin1(m_line);
    QString error;
    // A cancel leaves error empty, which also keeps the station page's table below untouched.
    if (result == HXDG_TEST_CANCELLED) {
        m_w.output().appendOutput(QStringLiteral("\nCommand cancelled !\n"));
        log(windowText("COMMAND_CANCELLED %1").arg(line));
        if (m_w.form().LoopInfiniteTests->isChecked())
            log(windowText("LOOP_COUNT %1").arg(m_w.testRun().savedLoopCount()));
    } else {
        // Not a cancel: the engine refused the line (-3: it has no such test
        // or station). Saying so beats a silent "cancelled".
        error = result == HXDG_TEST_NO_SUCH_TEST ? windowText("COMMAND_NOT_AVAILABLE %1").arg(line)
                                                 : windowText("COMMAND_ERROR %1 %2").arg(line).arg(result);
        m_w.output().appendOutput(QLatin1Char('\n') + error + QLatin1Char('\n'));
        log(error);
    }
    finishJob();
    // A station's page shows the answer where its link table would be (the
    // controls' return above empties that table).
    if (!error.isEmpty() && isStationLine(m_line)) {
        QTableWidget* table = m_w.form().StateTable;
        table->setRowCount(1);
        table->setItem(0, 0, new QTableWidgetItem(error));
    }
}

// For a queued line that was dropped without a result: it is ended as cancelled. finishJob clears
// m_pending, so a second call returns false and logs nothing twice.
bool HxCommandLine::takeDroppedJob() {
    if (!m_pending) return false;
    commandFailed(HXDG_TEST_CANCELLED);
    return true;
}

void HxCommandLine::askOk(const QString& text) { m_w.ask({text, HXDG_BTN_OK, 0, 0}); }

void HxCommandLine::enableControls(bool on) { m_w.enableControls(on); }

// Unlike log, this and print only post the text, so they can be called outside the window's
// thread.
void HxCommandLine::logPrint(const QString& text) { postText(&m_w, LogTextEvent, text); }

void HxCommandLine::print(const QString& text) { postText(&m_w, OutputTextEvent, text); }

}  // namespace hx
