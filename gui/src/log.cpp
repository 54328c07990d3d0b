/*
 * Records each log message as a row of the list and as a line of an unnamed temporary file, and
 * appends that file's content to the user's log file on saving. The menu slots gather what they
 * need through the dialogs interface, an answer about unsaved lines or a file name, and lead to
 * saveLogToFile for the actual writing. They are steered by the unsaved flag, which logMessage
 * sets and a complete save clears. The paths must be set before a file dialog opens, because its
 * start folder and filter are built from them.
 */
#include "log.h"

#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QMutexLocker>
#include <cerrno>
#include <cstring>

#include "dialogboxes.h"
#include "messages.h"
#include "question.h"

namespace hx {

namespace {

// Button codes, used both to ask for buttons and to compare answers. fileExists maps Qt's buttons
// to the same codes, and whatever is neither Yes nor No counts as Cancel.
constexpr int kYes = 3, kNo = 4, kCancel = 2, kOk = 1;
constexpr int kCopyBlock = 1024;

// strerror answers in the locale's encoding, so the text is read as local 8-bit and not as
// Latin-1.
QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

QString asctimeText(const std::tm& t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buffer[64];
    // The indexes are wrapped into the tables, negative ones too: tm_wday -1 gives (-1 + 7) % 7 =
    // 6, "Sat", and tm_mon 12 gives 0, "Jan". A result too long for the buffer is cut.
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[(t.tm_wday % 7 + 7) % 7],
                  kMonths[(t.tm_mon % 12 + 12) % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
    return QString::fromLatin1(buffer);
}

QString logLine(const QString& stamp, const QString& text) {
    QString line = stamp + QLatin1Char(' ') + text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\t'), QStringLiteral("   "));
    return line;
}

// ---- the real dialogs

HxLogWidgetDialogs::HxLogWidgetDialogs(QWidget* parent, std::function<QString()> programTitle,
                                       std::function<void()> showLogPage)
    : m_parent(parent), m_title(std::move(programTitle)), m_showLogPage(std::move(showLogPage)) {}

QString HxLogWidgetDialogs::saveFileName(const QString& start, const QString& filter, const QString& caption) {
    // The log asks about existing files itself (lines are appended to them).
    return askSaveFileName(m_parent, caption, start, filter, QStringLiteral("nicprobe"));
}

QString HxLogWidgetDialogs::openFileName(const QString& start, const QString& filter, const QString& caption) {
    return askOpenFileName(m_parent, caption, start, filter);
}

// The title function is called for each box, so a changed program title shows; without a function
// the title is empty.
int HxLogWidgetDialogs::ask(const HxDiagQuestionData& question) {
    return askEngineQuestion(m_parent, m_title ? m_title() : QString(), &question);
}

void HxLogWidgetDialogs::critical(const QString& text, const char* buttonKey) {
    showBox(m_parent, QMessageBox::Critical, m_title ? m_title() : QString(), text, windowText(buttonKey));
}

int HxLogWidgetDialogs::fileExists(const QString& fileName) {
    const auto answer = QMessageBox::warning(m_parent, m_title ? m_title() : QString(),
                                             windowText("FILE_EXISTS"),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return answer == QMessageBox::Yes ? kYes : answer == QMessageBox::No ? kNo : kCancel;
}

void HxLogWidgetDialogs::showLogPage() {
    if (m_showLogPage) m_showLogPage();
}

// ---- the log

HxLog::HxLog(QListWidget* list, HxLogDialogs& dialogs)
    : m_list(list), m_dialogs(dialogs), m_now([] { return std::time(nullptr); }) {
    openTemp();
}

HxLog::~HxLog() {
    if (m_temp) std::fclose(m_temp);
}

// tmpfile opens for writing and reading, which the copy in saveLogToFile needs. On failure m_temp
// is null and lines go to the list alone.
bool HxLog::openTemp() {
    m_temp = std::tmpfile();
    return m_temp != nullptr;
}

void HxLog::setPaths(const QString& basePath, const QString& logPath, const QString& logExt) {
    m_basePath = basePath;
    m_logPath = logPath;
    m_logExt = logExt;
}

QString HxLog::nowText() const {
    const std::time_t now = m_now();
    // localtime_r fills our own struct; localtime would share one static buffer between callers.
    std::tm local{};
    localtime_r(&now, &local);
    return asctimeText(local);
}

int HxLog::logMessage(const QByteArray& text) {
    if (!m_logging) return 1;
    m_unsaved = true;
    const QString line = logLine(nowText(), QString::fromLatin1(text));
    QMutexLocker hold(&m_mutex);
    // Old rows go until 99 are left, so the new one is the 100th: after fileViewLog showed 250
    // lines, 151 are removed. takeItem hands the row over to us, hence the delete.
    if (m_list) {
        while (m_list->count() >= kLogListLines) delete m_list->takeItem(0);
        m_list->addItem(line);
        m_list->setCurrentRow(m_list->count() - 1);
    }
    if (m_temp) {
        const QByteArray bytes = line.toLatin1();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_temp);
        std::fputc('\n', m_temp);
    }
    return 0;
}

void HxLog::clearList() {
    QMutexLocker hold(&m_mutex);
    if (m_list) m_list->clear();
}

bool HxLog::saveLogToFile() {
    // "a+" creates a missing file and writes at the end of an existing one, so earlier blocks
    // stay.
    std::FILE* out = std::fopen(QFile::encodeName(m_fileName).constData(), "a+");
    if (!out) {
        m_lastError = systemError(errno);
        m_dialogs.ask({windowText("OPEN_LOGFILE_FAILED %1 %2").arg(m_fileName, m_lastError), kOk, 0, 0});
        return false;
    }
    const QByteArray heading =
        "\n" + windowText("SAVE_LOG_FILE %1").arg(nowText() + QLatin1Char('\n')).toLatin1() + "\n";
    std::fwrite(heading.constData(), 1, size_t(heading.size()), out);
    if (m_temp) {
        std::fflush(m_temp);
        // A stream that was written needs a positioning call before it is read; this one also
        // starts the copy at the first line.
        std::rewind(m_temp);
        char block[kCopyBlock];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, m_temp)) > 0) std::fwrite(block, 1, n, out);
        // Later lines go to the end again (appending after a read needs a seek).
        std::fseek(m_temp, 0, SEEK_END);
    }
    const QByteArray closing = "\n" + QByteArray(43, '=') + "\n";
    std::fwrite(closing.constData(), 1, size_t(closing.size()), out);
    // A full disk shows only here: the log is kept (and still unsaved) then,
    // instead of being dropped as if it had been written.
    const bool written = !std::ferror(out);
    // Taken before fclose, which may set errno itself.
    const int writeError = errno;
    // fclose stands first so that the file is closed even when a write has failed. It also flushes
    // the last buffered bytes, so its own failure counts as a failed save.
    if (std::fclose(out) != 0 || !written) {
        m_lastError = systemError(written ? errno : writeError);
        return false;
    }
    // Closing removes the old temporary file and openTemp starts an empty one; otherwise the next
    // save would append the same lines again.
    if (m_temp) std::fclose(m_temp);
    openTemp();
    m_unsaved = false;
    return true;
}

QString HxLog::dialogStart() const { return m_basePath + QLatin1Char('/') + m_logPath; }

QString HxLog::dialogFilter() const { return windowText("LOGFILE_FILTER %1").arg(m_logExt); }

// With ".log" as the extension, "run" becomes "run.log" and "run.log" stays as it is.
QString HxLog::withExtension(QString name) const {
    if (!name.contains(m_logExt)) name += m_logExt;
    return name;
}

// Yes with no file name yet asks for one, and cancelling that dialog stops as well. The name is
// kept for later saves.
int HxLog::askSaveLog() {
    const int answer = m_dialogs.ask({QStringLiteral("LOGFILE_UNSAVED"), kYes, kNo, kCancel});
    if (answer == kNo) return 1;
    if (answer != kYes) return 0;
    if (m_fileName.isEmpty()) {
        const QString name = m_dialogs.saveFileName(dialogStart(), dialogFilter(), windowText("CHOOSE_LOGFILE_NAME"));
        if (name.isEmpty()) return 0;
        m_fileName = withExtension(name);
    }
    if (saveLogToFile()) return 1;
    // After a failed save the user decides again: Yes goes on without a saved log, any other
    // answer stops.
    const int again = m_dialogs.ask(
        {windowText("LOGFILE_CHANGES_SAVE_FAILED %1 %2").arg(m_fileName, m_lastError), kYes, kCancel, 0});
    return again == kYes ? 1 : 0;
}

void HxLog::fileNew() {
    if (m_unsaved && askSaveLog() == 0) return;
    QMutexLocker hold(&m_mutex);
    m_fileName.clear();
    // Not clearList(): it locks the same mutex, which is not recursive, and would wait forever.
    if (m_list) m_list->clear();
}

void HxLog::saveFailedBox() {
    m_dialogs.critical(windowText("LOGFILE_SAVE_FAILED %1 %2").arg(m_fileName, m_lastError), "CANCEL_TEXT");
}

// Asks for a name until it is new, accepted or the dialog is cancelled; No to an existing file
// asks again, Yes appends to it. With Cancel nothing is saved, but Save As still keeps the name
// for the next save, while Save leaves it empty.
void HxLog::saveUnderNewName(bool keepNameOnCancel) {
    for (;;) {
        QString name = m_dialogs.saveFileName(dialogStart(), dialogFilter(), windowText("CHOOSE_LOGFILE_NAME"));
        if (name.isEmpty()) return;
        name = withExtension(name);
        if (QFile::exists(name)) {
            const int answer = m_dialogs.fileExists(name);
            if (answer == kNo) continue;
            if (answer != kYes) {
                if (keepNameOnCancel)
                    m_fileName = name;
                else
                    m_fileName.clear();
                return;
            }
        }
        m_fileName = name;
        if (!saveLogToFile()) saveFailedBox();
        return;
    }
}

void HxLog::fileSave() {
    if (!m_unsaved) {
        m_dialogs.ask({QStringLiteral("LOGFILE_UNCHANGED"), kOk, 0, 0});
        return;
    }
    if (!m_fileName.isEmpty()) {
        if (!saveLogToFile()) saveFailedBox();
        return;
    }
    saveUnderNewName(false);
}

void HxLog::fileSaveAs() {
    if (!m_unsaved) {
        m_dialogs.ask({QStringLiteral("LOGFILE_UNCHANGED"), kOk, 0, 0});
        return;
    }
    saveUnderNewName(true);
}

void HxLog::fileViewLog() {
    // Off before anything else, so that new lines do not mix with the file being shown. It stays
    // off when the user cancels, until setLogging turns it on.
    m_logging = false;
    if (m_unsaved && askSaveLog() == 0) return;
    clearList();
    const QString name = m_dialogs.openFileName(dialogStart(), dialogFilter(), QString());
    if (name.isEmpty()) return;
    QFile file(name);
    // Text mode turns "\r\n" into "\n", so removing one character below is enough.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_dialogs.critical(windowText("OPEN_LOGFILE_FAILED %1 %2").arg(name, file.errorString()), "OK_TEXT");
        return;
    }
    // A saved log is shown whole, not only its last 100 lines.
    QMutexLocker hold(&m_mutex);
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n')) line.chop(1);
        if (m_list) m_list->addItem(QString::fromLatin1(line));
    }
    // Released first, because showLogPage runs a callback of the window, which may need the log
    // mutex.
    hold.unlock();
    m_dialogs.showLogPage();
}

}  // namespace hx
