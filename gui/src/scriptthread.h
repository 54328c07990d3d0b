// HxScriptThread: runs a script file, one command line at a time, through
// the window's command executor. The thread only reads its file and waits;
// every window operation (the executor, the question box, the controls)
// runs on the GUI thread, handed over by callOnGuiThread (guicall.h).
//
// A script, as the user sees it:
//   "SCRIPT_STARTED %1" -> each command line in turn; a queued one is waited
//   for until the window shows its end -> "SCRIPT_FINISHED_1"
// A cancel stops it after the current line; a line "q" ends the program.
#pragma once
#include <QByteArray>
#include <QString>
#include <QThread>

#include <functional>

struct HxRunState;

namespace hx {

// What the script thread needs of the window.
class HxScriptHost {
public:
    virtual ~HxScriptHost() = default;
    // GUI thread only (the thread hands these over):
    // the command executor: -1 end the program, 0 done at once, 1 queued.
    virtual int executeCommand(const QByteArray& line) = 0;
    virtual void askOk(const QString& text) = 0;
    virtual void enableControls(bool on) = 0;
    // Any thread: a log line and a text for the output view, posted to the
    // window as the engine's texts are.
    virtual void logPrint(const QString& text) = 0;
    virtual void print(const QString& text) = 0;
};

class HxScriptThread : public QThread {
    Q_OBJECT
public:
    HxScriptThread(HxScriptHost& host, HxRunState& state);
    ~HxScriptThread() override;  // waits for the thread

    // Clears the window's cancel flag, stores the receiver (the main
    // window, which gets ScriptAbortedEvent and runs the handed-over calls)
    // and starts the thread on `path`.
    void start(QObject* receiver, const QString& path);

    static constexpr int kOutputWaitMs = 5000;

protected:
    void run() override;

private:
    bool onGui(const std::function<int()>& call, int* result = nullptr);
    bool gone() const;
    void announce(const QString& text);
    bool waitOutputShown();
    bool waitJobFinished();

    HxScriptHost& m_host;
    HxRunState& m_state;
    QObject* m_receiver = nullptr;
    QString m_path;
};

}  // namespace hx
