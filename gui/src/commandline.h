// The advanced page's command line and the scripts that feed it. Every
// command line goes through one operation, the command executor: "q" (or
// Ctrl+X's character 0x18) ends the program, "h" or "?" prints the help, any
// other line is queued as job -1 for the worker, whose engine call runs it;
// its end comes back as CommandDoneEvent or CommandFailedEvent. The monitor
// page's start and the Repeater action put their station line into the
// command line and run it the same way.
//
// Everything here runs on the GUI thread; the script thread (scriptthread.h)
// hands its calls over.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "scriptthread.h"

class HxDiagMainWindow;

namespace hx {

class HxCommandLine : public QObject, public HxScriptHost {
    Q_OBJECT
public:
    explicit HxCommandLine(HxDiagMainWindow& window);
    ~HxCommandLine() override;

    // -1 end the program, 0 done at once, 1 queued.
    int executeCommand(const QByteArray& line) override;
    void doAdvancedAction();
    void StartMonitor();
    void StartRepeater();
    void printCommandHelp();
    void fileOpenScript();
    void startScript(const QString& path);

    // The worker's results for the queued line.
    void commandDone(int result);
    void commandFailed(int result);
    // A job dropped by the worker (cancelled before it ran) ends the queued
    // line as a cancel; false when no line was waiting.
    bool takeDroppedJob();
    bool commandPending() const { return m_pending; }

    // Ends a running script and waits for its thread (the program's
    // shutdown has already released every wait).
    void stopScript();
    bool scriptThreadRunning() const { return m_script && m_script->isRunning(); }

    // The open-file dialog of fileOpenScript (tests answer it): empty when
    // cancelled.
    std::function<QString(const QString& start, const QString& filter, const QString& caption)> openFileName;

    // HxScriptHost
    void askOk(const QString& text) override;
    void enableControls(bool on) override;
    void logPrint(const QString& text) override;
    void print(const QString& text) override;

private:
    void finishJob();
    void log(const QString& text);

    HxDiagMainWindow& m_w;
    std::unique_ptr<HxScriptThread> m_script;
    QByteArray m_line;  // the queued command line
    bool m_pending = false;
};

// The station command lines of the monitor page.
QString stationLine(int modeId, int portId);

}  // namespace hx
