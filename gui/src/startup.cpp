// From process start to the event loop and back out again.
#include "startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStyleFactory>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "config.h"
#include "platform/boot.h"
#include "enginecalls.h"
#include "language.h"
#include "commandline.h"
#include "mainwindow.h"
#include "messages.h"
#include "ping.h"
#include "question.h"
#include "splash.h"
#include "startupcallbacks.h"
#include "worker.h"

namespace startup {
namespace {
QString g_title;
// The worker is given the address of this block, so it has to outlive every run.
HxDgRunOptions g_options{0, 0};
// Atomic because engine callbacks read it from whichever thread they run on.
std::atomic<HxDiagMainWindow*> g_window{nullptr};
hx::HxQuestionChannel g_questions;
HxWorkerThread* g_worker = nullptr;
bool g_engineStarted = false;
// Read end, then write end; -1 tells the signal handler that there is no pipe to write to.
int g_abortPipe[2] = {-1, -1};

QString noGuiText(const char* key) { return QCoreApplication::translate("NoGUIText", key); }

// The machine behind the libraries could not be brought up: the process
// ends when this returns, with the status the failure has.
void showFatalReport(const char* message) {
    if (QCoreApplication::instance())
        QMessageBox::critical(nullptr, programTitle(), QString::fromLocal8Bit(message));
}

void showStartupError(const QString& text) {
    QMessageBox::critical(nullptr, programTitle(), text);
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// Only what is safe in a signal handler: a fixed message and one byte into
// a pipe. The window thread reads the pipe and leaves the event loop, and
// the normal shutdown runs there. When the signal came from abort(), the C
// library ends the process as soon as this returns.
extern "C" void abortSignalHandler(int) {
    static const char msg[] = "nicprobe: abort signal\n";
    ssize_t ignored = write(STDERR_FILENO, msg, sizeof msg - 1);
    if (g_abortPipe[1] >= 0) ignored = write(g_abortPipe[1], "A", 1);
    (void)ignored;
}

void installAbortHandler(QObject* owner) {
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the read loop below
    // ends once the pipe is empty. Without a pipe, SIGABRT keeps its previous handling.
    if (pipe2(g_abortPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_abortPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char c;
        // Drained completely, because the notifier fires again for as long as a byte is left.
        while (read(g_abortPipe[0], &c, 1) > 0) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = abortSignalHandler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGABRT, &sa, nullptr);
}

// The worker's ping: why a ping failed goes to the log.
int pingFromAdapter(const QByteArray& source, const QByteArray& destination, int timeoutMs) {
    return hx::ping(source.constData(), destination.constData(), timeoutMs,
                    [](const std::string& text) { EngineLogPrint("%s", text.c_str()); });
}

// Loads the data files, then builds window, worker and splash, and runs the event loop. The
// ordinary return paths call shutdownProgram() first, so the caller has nothing to take down
// except after an exception.
int startWindow(QApplication& app, const QString& language) {
    CAdapterInfo& config = CAdapterInfo::instance();
    if (!config.loadConfig(QStringLiteral("./config.xml"))) {
        showStartupError(noGuiText("PARSE_CONFIG_FAILED"));
        shutdownProgram();
        return -1;
    }
    setProgramName(config.name());
    // A folder that cannot be created is only reported; the start goes on.
    for (const QString& folder : config.createFolders())
        std::fprintf(stderr, "nicprobe: cannot create the folder %s\n", qPrintable(folder));
    if (!config.loadAdapterInfo(QStringLiteral("./adapterinfofile.xml"), language)) {
        showStartupError(noGuiText("PARSE_AIF_FAILED"));
        shutdownProgram();
        return -1;
    }
    if (!config.loadTestInfo(QStringLiteral("./testinfofile.xml"), language)) {
        showStartupError(noGuiText("PARSE_TIF_FAILED"));
        shutdownProgram();
        return -1;
    }
    auto* window = new HxDiagMainWindow;
    // Registered before the check below, so that shutdownProgram() finds the window and deletes it
    // even when its construction failed.
    setMainWindow(window);
    if (window->constructionFailed()) {
        shutdownProgram();
        return -1;
    }
    if (QStyle* style = QStyleFactory::create(QStringLiteral("windows"))) QApplication::setStyle(style);

    g_worker = new HxWorkerThread;
    HxRunState& state = window->runState();
    // These pointers lead into the window's run state, so the worker has to be gone before the
    // window is deleted.
    g_worker->setLinks({&state.cancel, &state.engineBusy, &state.currentJob, &g_questions});
    g_worker->setCallbacks(programCallbacks());
    g_worker->setRunOptions(&g_options);
    g_worker->setPing(pingFromAdapter);
    window->attachWorker(g_worker);

    window->show();
    auto* splash = new HxSplash(window, programTitle(), config.underBasePath(config.splashScreen()), kSplashMs);
    g_worker->start(window);
    // The callback deletes the splash, so it may run only once. If it never runs, the window
    // deletes the splash as its child.
    window->setAfterListing([splash] {
        splash->waitDisplayTime();
        delete splash;
    });
    window->selectFirstAdapter();
    const int rc = app.exec();
    shutdownProgram();
    return rc;
}
}  // namespace

QString programTitle() { return g_title; }

void setProgramName(const QString& name) {
    g_title = (name + QStringLiteral(" v") + QLatin1String(kVersion)).left(255);
}

HxDgRunOptions& runOptions() { return g_options; }
bool advancedMode() { return g_options.AdvancedMode == 1; }

bool advancedFromEnvironment() {
    const char* v = std::getenv("NICPROBE_ADVANCED");
    return v && qstrcmp(v, "1") == 0;
}

HxDiagMainWindow* mainWindow() { return g_window.load(); }
void setMainWindow(HxDiagMainWindow* window) { g_window.store(window); }
hx::HxQuestionChannel& questions() { return g_questions; }

int runProgram(int argc, char** argv) {
    QApplication app(argc, argv);
    return runInApplication(app);
}

int runInApplication(QApplication& app) {
    // A default title for error boxes shown before config.xml has supplied the configured name.
    setProgramName(QLatin1String(kDefaultName));
    g_options.AdvancedMode = advancedFromEnvironment() ? 1 : 0;
    g_questions.open();
    installCatalogues(app);
    plat::setFatalReport(&showFatalReport);
    // The data files' sections of the chosen language; they fall back to
    // English themselves when they have none.
    const QString language = chosenLanguageCode().isEmpty() ? QStringLiteral("en") : chosenLanguageCode();
    const int status = engine().CoreInit();
    if (status != 0) {
        showStartupError(hx::engineStatusText(status));
        return -1;
    }
    // Set only after CoreInit succeeded, so that shutdownProgram() pairs exactly one CoreDeinit
    // with it.
    g_engineStarted = true;
    installAbortHandler(&app);
    try {
        return startWindow(app, language);
    } catch (...) {
        shutdownProgram();
        return -2;
    }
}

// Takes things down in order of dependence: waiting threads are released, the script and the
// worker stop, then the window goes and the engine last. Each pointer or flag is reset once dealt
// with, which is why a second call finds nothing left to do.
void shutdownProgram() {
    HxDiagMainWindow* window = mainWindow();
    if (window) {
        // Nobody may wait on the window's hand-overs any more.
        HxRunState& state = window->runState();
        state.cancel = true;
        state.shuttingDown = true;
        // The flags change under the lock the waiters test them with, so no wake-up falls between
        // a test and its wait. The lock is released at the end of this block, before stopScript(),
        // because a woken script thread must take it again to leave its wait.
        QMutexLocker hold(&state.handoverLock);
        state.outputShownFlag = state.jobFinishedFlag = true;
        state.outputShown.wakeAll();
        state.jobFinished.wakeAll();
    }
    if (window) window->commandLine().stopScript();
    // Closed before the worker is stopped, since an engine run may be waiting in a question.
    g_questions.close();
    // A running test is told to cancel first, so that stopping the worker need not wait for its
    // full length.
    if (window && window->runState().engineBusy) engine().TestCancel();
    if (g_worker) {
        g_worker->stop();
        if (window) window->attachWorker(nullptr);
        delete g_worker;
        g_worker = nullptr;
    }
    if (window) {
        // Cleared before the delete, so that a callback looking up the window from now on finds
        // null.
        setMainWindow(nullptr);
        delete window;
    }
    if (g_engineStarted) {
        engine().CoreDeinit();
        g_engineStarted = false;
    }
}

}  // namespace startup
