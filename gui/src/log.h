// The window's log: time-stamped lines of what the program and the tests
// did. The list on the log page keeps the last 100 lines; every line also
// goes to an anonymous temporary file (removed by the system when closed),
// which holds the whole log since the last save. Saving appends that file
// as one block to the log file the user chose.
//
// Everything runs on the GUI thread; the log mutex guards the list and the
// temporary file against the output view's printing and never covers a
// message box.
#pragma once
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <cstdio>
#include <ctime>
#include <functional>

#include "events.h"

class QListWidget;
class QWidget;

namespace hx {

constexpr int kLogListLines = 100;

// The C library's asctime form ("Wed Jun  3 04:05:06 2026") without the line
// end, with English names whatever the locale.
QString asctimeText(const std::tm& time);
// A log line: time stamp, a blank, the text; every line feed becomes one
// blank and every tab three, so a line stays one line of the list.
QString logLine(const QString& stamp, const QString& text);

// The boxes and file dialogs the log opens; tests script them.
class HxLogDialogs {
public:
    virtual ~HxLogDialogs() = default;
    // Empty when cancelled.
    virtual QString saveFileName(const QString& start, const QString& filter, const QString& caption) = 0;
    virtual QString openFileName(const QString& start, const QString& filter, const QString& caption) = 0;
    // The question box (askEngineQuestion).
    virtual int ask(const HxDiagQuestionData& question) = 0;
    // A critical box (caption = program title) with one button of this key.
    virtual void critical(const QString& text, const char* buttonKey) = 0;
    // The warning "FILE_EXISTS" with Yes, No and Cancel: the button code.
    virtual int fileExists(const QString& fileName) = 0;
    virtual void showLogPage() = 0;
};

// The real dialogs, parented to the window.
class HxLogWidgetDialogs : public HxLogDialogs {
public:
    HxLogWidgetDialogs(QWidget* parent, std::function<QString()> programTitle,
                       std::function<void()> showLogPage);
    QString saveFileName(const QString& start, const QString& filter, const QString& caption) override;
    QString openFileName(const QString& start, const QString& filter, const QString& caption) override;
    int ask(const HxDiagQuestionData& question) override;
    void critical(const QString& text, const char* buttonKey) override;
    int fileExists(const QString& fileName) override;
    void showLogPage() override;

private:
    QWidget* m_parent;
    std::function<QString()> m_title;
    std::function<void()> m_showLogPage;
};

class HxLog {
public:
    // `list` is "LogfileListBox". The configuration gives the base path,
    // "logpath" and "log_ext".
    HxLog(QListWidget* list, HxLogDialogs& dialogs);
    ~HxLog();  // closes the temporary file: unsaved lines are dropped
    HxLog(const HxLog&) = delete;
    HxLog& operator=(const HxLog&) = delete;

    void setPaths(const QString& basePath, const QString& logPath, const QString& logExt);
    // Tests fix the clock.
    void setClock(std::function<std::time_t()> now) { m_now = std::move(now); }

    void setLogging(bool on) { m_logging = on; }
    bool logging() const { return m_logging; }
    bool unsaved() const { return m_unsaved; }
    const QString& fileName() const { return m_fileName; }
    QMutex& mutex() { return m_mutex; }

    // One log line (Latin-1 text); 1 when logging is off (the text is
    // dropped), else 0.
    int logMessage(const QByteArray& text);
    int logMessage(const QString& text) { return logMessage(text.toLatin1()); }
    // Empties the list (the command line does so when it turns logging on).
    void clearList();

    // Appends the temporary file as one block to the log file; false (after
    // telling the user) when the file cannot be opened.
    bool saveLogToFile();
    // The unsaved-log question before something that drops the log: 1 go on,
    // 0 stop.
    int askSaveLog();

    // The log slots of the File menu and the log page.
    void fileNew();
    void fileSave();
    void fileSaveAs();
    void fileViewLog();

private:
    QString dialogStart() const;
    QString dialogFilter() const;
    QString withExtension(QString name) const;
    QString nowText() const;
    void saveUnderNewName(bool keepNameOnCancel);
    void saveFailedBox();
    bool openTemp();

    QListWidget* m_list;
    HxLogDialogs& m_dialogs;
    QString m_basePath, m_logPath, m_logExt;
    std::function<std::time_t()> m_now;
    bool m_logging = false;
    bool m_unsaved = false;
    QString m_fileName;
    QString m_lastError;  // the system's text for the last failed open
    std::FILE* m_temp = nullptr;
    QMutex m_mutex;
};

}  // namespace hx
