// The window's log: line formatting, the list's 100 lines over the whole
// temporary file, saving blocks to a log file and the dialogs around it;
// and the output view's trimming.
#include <QtTest>

#include <QFile>
#include <QListWidget>
#include <QMutex>
#include <QTemporaryDir>
#include <QTextEdit>
#include <deque>

#include "log.h"
#include "logoutput.h"

using namespace hx;

namespace {

// Scripted dialogs: each call takes the next prepared answer.
class ScriptedDialogs : public HxLogDialogs {
public:
    // The start folder and the filter are noted before the answer is taken, so saveStarts counts
    // every save dialog, including those the user cancels.
    QString saveFileName(const QString& start, const QString& filter, const QString&) override {
        saveStarts << start;
        filters << filter;
        return take(saveNames);
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return take(openNames); }
    int ask(const HxDiagQuestionData& q) override {
        // The question is recorded even when no answer was prepared. An empty queue answers 2, the
        // same value as kCancel, so a question the test didn't plan for declines instead of
        // waiting for a user.
        asked << q.text;
        if (answers.empty()) return 2;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void critical(const QString& text, const char* button) override {
        criticals << text;
        criticalButtons << QString::fromLatin1(button);
    }
    int fileExists(const QString& name) override {
        existing << name;
        // Same rule as in ask(): with nothing prepared, the user cancels.
        if (existsAnswers.empty()) return 2;
        const int a = existsAnswers.front();
        existsAnswers.pop_front();
        return a;
    }
    void showLogPage() override { ++logPageShown; }

    // Takes from the front, so answers are used in the order the test queued them. An empty queue
    // gives a null string, which is also what a Qt file dialog returns when it is cancelled.
    static QString take(std::deque<QString>& q) {
        if (q.empty()) return QString();
        QString s = q.front();
        q.pop_front();
        return s;
    }

    std::deque<QString> saveNames, openNames;
    std::deque<int> answers, existsAnswers;
    QStringList saveStarts, filters, asked, criticals, criticalButtons, existing;
    int logPageShown = 0;
};

// Answers as ask() and fileExists() return them; kCancel must stay equal to the 2 that both fall
// back to.
constexpr int kYes = 3, kNo = 4, kCancel = 2;

// Takes the full year but a month counted from 0, as std::tm does: June 2026 is passed as 2026, 5
// and stored as tm_year 126, tm_mon 5. The fields not set here stay 0.
std::tm makeTm(int year, int mon, int mday, int wday, int h, int m, int s) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = mon;
    t.tm_mday = mday;
    t.tm_wday = wday;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}

// A file that can't be opened reads as empty, so a test that expects empty content has to create
// the file itself.
QByteArray readAll(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

}  // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the rows
// of its namesake. init() and cleanup() surround each row, so no row sees another's log, files or
// answers.
class LogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void timeStampIsAsctimeInEnglish_data();
    void timeStampIsAsctimeInEnglish();
    void lineFeedsAndTabsBecomeBlanks();
    void loggingOffDropsTheText();
    void listKeepsTheLastHundredFileKeepsAll();
    void eachSaveAppendsItsOwnBlock();
    void failedSaveKeepsTheLog();
    void askSaveLogAnswers_data();
    void askSaveLogAnswers();
    void saveAsksAgainForAnExistingFile();
    void saveAsCancelKeepsTheName();
    void unchangedLogIsNotSaved();
    void newLogForgetsNameAndList();
    void viewingALogShowsAllOfIt();
    void outputIsTrimmedAtALineFeed_data();
    void outputIsTrimmedAtALineFeed();
    void outputWithoutAView();

private:
    void logLines(int from, int to);
    QString path(const char* name) const { return dir->filePath(QString::fromLatin1(name)); }

    // Declared in the order they depend on each other: the log works on the list and the dialogs
    // through a pointer and a reference, and owns neither.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QListWidget> list;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<HxLog> log;
};

void LogTest::init() {
    dir = std::make_unique<QTemporaryDir>();
    list = std::make_unique<QListWidget>();
    dialogs = std::make_unique<ScriptedDialogs>();
    log = std::make_unique<HxLog>(list.get(), *dialogs);
    // The save dialog starts at the first two parts joined, here <dir>/logs; the third is added to
    // chosen names that lack it.
    log->setPaths(dir->path(), QStringLiteral("logs"), QStringLiteral(".log"));
    // A fixed clock makes the time stamp in front of each line predictable.
    // lineFeedsAndTabsBecomeBlanks() repeats this number, so change both together.
    log->setClock([] { return std::time_t(1700000000); });
    log->setLogging(true);
}

void LogTest::cleanup() {
    // The log goes first, while the list and dialogs it refers to still exist; the folder goes
    // last, since its destructor removes the files in it.
    log.reset();
    dialogs.reset();
    list.reset();
    dir.reset();
}

// Both ends are included. A failing QCOMPARE returns only from this helper: the test is marked
// failed, but the caller runs on.
void LogTest::logLines(int from, int to) {
    for (int i = from; i <= to; ++i) QCOMPARE(log->logMessage(QStringLiteral("line %1").arg(i)), 0);
}

void LogTest::timeStampIsAsctimeInEnglish_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("mon");
    QTest::addColumn<int>("mday");
    QTest::addColumn<int>("wday");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("s");
    QTest::addColumn<QString>("text");
    // The day is padded with a blank to two places, the time with zeros.
    QTest::newRow("one-digit day") << 2026 << 5 << 3 << 3 << 4 << 5 << 6 << "Wed Jun  3 04:05:06 2026";
    QTest::newRow("two-digit day") << 2005 << 6 << 28 << 4 << 23 << 59 << 59 << "Thu Jul 28 23:59:59 2005";
    QTest::newRow("new year") << 2000 << 0 << 1 << 6 << 0 << 0 << 0 << "Sat Jan  1 00:00:00 2000";
    // The calendar has a Friday on this date. The row passes weekday 0 and expects Sun, so the
    // name must come from tm_wday and not be worked out from the date.
    QTest::newRow("december sunday") << 1999 << 11 << 31 << 0 << 12 << 30 << 1 << "Sun Dec 31 12:30:01 1999";
}

void LogTest::timeStampIsAsctimeInEnglish() {
    QFETCH(int, year);
    QFETCH(int, mon);
    QFETCH(int, mday);
    QFETCH(int, wday);
    QFETCH(int, h);
    QFETCH(int, m);
    QFETCH(int, s);
    QFETCH(QString, text);
    const std::tm t = makeTm(year, mon, mday, wday, h, m, s);
    // asctimeText() leaves out the line feed that std::asctime() ends with, which is why the
    // second comparison adds one.
    QCOMPARE(asctimeText(t), text);
    // The C library agrees (in the C locale it runs in here).
    QCOMPARE(asctimeText(t) + QLatin1Char('\n'), QString::fromLatin1(std::asctime(&t)));
}

void LogTest::lineFeedsAndTabsBecomeBlanks() {
    // A line feed becomes one blank and a tab three. The final line feed isn't dropped but leaves
    // a blank at the end.
    QCOMPARE(logLine(QStringLiteral("T"), QStringLiteral("a\nb\tc\n")), QStringLiteral("T a b   c "));
    log->logMessage(QByteArray("two\nlines\tand a tab"));
    // One message is one list item, even with a line feed inside it.
    QCOMPARE(list->count(), 1);
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral(" two lines   and a tab")));
    std::time_t t = 1700000000;
    std::tm local{};
    // The expected stamp is converted in the machine's own time zone, so the test holds wherever
    // it runs.
    localtime_r(&t, &local);
    QVERIFY(list->item(0)->text().startsWith(asctimeText(local) + QLatin1Char(' ')));
}

void LogTest::loggingOffDropsTheText() {
    log->setLogging(false);
    // 1 means the text was not logged: neither the list nor the unsaved state may change.
    QCOMPARE(log->logMessage(QStringLiteral("dropped")), 1);
    QCOMPARE(list->count(), 0);
    QVERIFY(!log->unsaved());
    log->setLogging(true);
    QCOMPARE(log->logMessage(QStringLiteral("kept")), 0);
    QVERIFY(log->unsaved());
}

void LogTest::listKeepsTheLastHundredFileKeepsAll() {
    logLines(1, 101);
    QCOMPARE(list->count(), 100);
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral(" line 2")));
    QVERIFY(list->currentItem()->text().endsWith(QStringLiteral(" line 101")));
    dialogs->saveNames.push_back(path("all"));
    log->fileSave();
    const QByteArray saved = readAll(path("all.log"));
    for (int i = 1; i <= 101; ++i) QVERIFY2(saved.contains(" line " + QByteArray::number(i) + "\n"), "line missing");
}

void LogTest::eachSaveAppendsItsOwnBlock() {
    logLines(1, 3);
    dialogs->saveNames.push_back(path("twice.log"));
    log->fileSave();
    // A name that already ends in .log gets no second ending.
    QCOMPARE(log->fileName(), path("twice.log"));
    QVERIFY(!log->unsaved());
    logLines(4, 5);
    log->fileSave();  // the known name: no dialog
    QCOMPARE(dialogs->saveStarts.size(), 1);
    QCOMPARE(dialogs->saveStarts.front(), dir->path() + QStringLiteral("/logs"));

    const QByteArray saved = readAll(path("twice.log"));
    // Each block ends with a line of 43 equal signs, so two saves leave two of them.
    QCOMPARE(saved.count(QByteArray(43, '=') + "\n"), 2);
    QCOMPARE(saved.count("SAVE_LOG_FILE "), 2);
    // The search starts one past the first heading; from the heading itself it would find the same
    // one again.
    const int second = saved.indexOf("SAVE_LOG_FILE ", saved.indexOf("SAVE_LOG_FILE ") + 1);
    const QByteArray first = saved.left(second), last = saved.mid(second);
    QVERIFY(first.contains(" line 1\n") && first.contains(" line 3\n") && !first.contains(" line 4\n"));
    // The second block holds just the lines logged since the first save.
    QVERIFY(last.contains(" line 4\n") && last.contains(" line 5\n") && !last.contains(" line 3\n"));
    QVERIFY(saved.startsWith("\nSAVE_LOG_FILE "));
    QVERIFY(saved.endsWith("\n" + QByteArray(43, '=') + "\n"));
}

void LogTest::failedSaveKeepsTheLog() {
    logLines(1, 2);
    // The folders in this name don't exist, so opening the file fails.
    dialogs->saveNames.push_back(path("missing/dir/x.log"));
    log->fileSave();
    // A failed save first asks with the open error, then reports the save failure in a critical
    // box. No answer is queued, so the question gets 2.
    QCOMPARE(dialogs->asked.size(), 1);
    QVERIFY(dialogs->asked.front().startsWith(QStringLiteral("OPEN_LOGFILE_FAILED ") + path("missing/dir/x.log")));
    QCOMPARE(dialogs->criticals.size(), 1);
    QVERIFY(dialogs->criticals.front().startsWith(QStringLiteral("LOGFILE_SAVE_FAILED ")));
    QCOMPARE(dialogs->criticalButtons, QStringList{QStringLiteral("CANCEL_TEXT")});
    QVERIFY(log->unsaved());
    QCOMPARE(list->count(), 2);
    // Nothing was lost: the next save writes both lines.
    dialogs->saveNames.push_back(path("good.log"));
    log->fileSaveAs();
    const QByteArray saved = readAll(path("good.log"));
    QVERIFY(saved.contains(" line 1\n") && saved.contains(" line 2\n"));
    QVERIFY(!log->unsaved());
}

void LogTest::askSaveLogAnswers_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("name");  // from the save dialog
    QTest::addColumn<int>("again");     // answer to the save-failed question
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("saved");
    // Result 1 lets the caller go on and 0 makes it stop. No goes on although the lines stay
    // unsaved.
    QTest::newRow("no") << kNo << QString() << 0 << 1 << false;
    QTest::newRow("cancel") << kCancel << QString() << 0 << 0 << false;
    QTest::newRow("yes, dialog cancelled") << kYes << QString() << 0 << 0 << false;
    QTest::newRow("yes") << kYes << QStringLiteral("chosen") << 0 << 1 << true;
    // Takes all three answers: Yes to saving, 1 for the open-failed box, then Yes to going on
    // without the save. That gives 1 with the log still unsaved.
    QTest::newRow("yes, save fails, go on") << kYes << QStringLiteral("no/such/dir/f") << kYes << 1 << false;
    QTest::newRow("yes, save fails, stop") << kYes << QStringLiteral("no/such/dir/f") << kCancel << 0 << false;
}

void LogTest::askSaveLogAnswers() {
    QFETCH(int, answer);
    QFETCH(QString, name);
    QFETCH(int, again);
    QFETCH(int, result);
    QFETCH(bool, saved);
    logLines(1, 1);
    dialogs->answers = {answer, 1 /* OK of the open-failed box */, again};
    // Without a queued name the save dialog counts as cancelled.
    if (!name.isEmpty()) dialogs->saveNames.push_back(dir->filePath(name));
    QCOMPARE(log->askSaveLog(), result);
    QCOMPARE(dialogs->asked.front(), QStringLiteral("LOGFILE_UNSAVED"));
    QCOMPARE(QFile::exists(dir->filePath(name) + QStringLiteral(".log")), saved);
    QCOMPARE(log->unsaved(), !saved);
    // Rows with 0 here never reach the save-failed question.
    if (again) QVERIFY(dialogs->asked.last().startsWith(QStringLiteral("LOGFILE_CHANGES_SAVE_FAILED ")));
}

void LogTest::saveAsksAgainForAnExistingFile() {
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(path("old.log")).open(QIODevice::WriteOnly);
    logLines(1, 1);
    // No asks for another name, Yes appends to the file.
    dialogs->saveNames = {path("old"), path("old.log")};
    dialogs->existsAnswers = {kNo, kYes};
    log->fileSave();
    // The first name was chosen as "old": the ending is added before the check for an existing
    // file, so both questions name old.log.
    QCOMPARE(dialogs->existing, (QStringList{path("old.log"), path("old.log")}));
    QVERIFY(readAll(path("old.log")).contains(" line 1\n"));

    // Cancel in the box forgets the name.
    dialogs->answers = {kNo};
    // A new line makes the log unsaved again; without it fileNew() would have nothing to ask
    // about.
    logLines(2, 2);
    log->fileNew();  // NO: nothing saved, the name is forgotten
    QVERIFY(log->fileName().isEmpty());
    logLines(3, 3);
    dialogs->saveNames = {path("old.log")};
    dialogs->existsAnswers = {kCancel};
    log->fileSave();
    QVERIFY(log->fileName().isEmpty());
    QVERIFY(log->unsaved());
    QVERIFY(!readAll(path("old.log")).contains(" line 3\n"));
}

// Unlike fileSave(), cancelling here keeps the chosen name, though nothing is written and the line
// stays unsaved.
void LogTest::saveAsCancelKeepsTheName() {
    QFile(path("kept.log")).open(QIODevice::WriteOnly);
    logLines(1, 1);
    dialogs->saveNames = {path("kept")};
    dialogs->existsAnswers = {kCancel};
    log->fileSaveAs();
    QCOMPARE(log->fileName(), path("kept.log"));
    QVERIFY(log->unsaved());
    QCOMPARE(readAll(path("kept.log")), QByteArray());
}

void LogTest::unchangedLogIsNotSaved() {
    log->fileSave();
    log->fileSaveAs();
    // Each attempt only says that nothing changed; no save dialog opens.
    QCOMPARE(dialogs->asked, (QStringList{QStringLiteral("LOGFILE_UNCHANGED"), QStringLiteral("LOGFILE_UNCHANGED")}));
    QVERIFY(dialogs->saveStarts.isEmpty());
}

void LogTest::newLogForgetsNameAndList() {
    logLines(1, 2);
    dialogs->saveNames = {path("n.log")};
    log->fileSave();
    logLines(3, 3);
    dialogs->answers = {kCancel};
    log->fileNew();  // unsaved line, the user stays
    // Cancel leaves all three lines in the list, the two saved ones included.
    QCOMPARE(list->count(), 3);
    dialogs->answers = {kNo};
    log->fileNew();
    QCOMPARE(list->count(), 0);
    QVERIFY(log->fileName().isEmpty());
}

void LogTest::viewingALogShowsAllOfIt() {
    QFile f(path("view.log"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // More than the 100 lines a running log shows, to prove that limit doesn't apply to viewing.
    for (int i = 0; i < 150; ++i) f.write("old line " + QByteArray::number(i) + "\n");
    f.close();
    dialogs->openNames = {path("view.log")};
    log->fileViewLog();
    // Viewing switches logging off, so new messages don't mix with the old file's lines.
    QVERIFY(!log->logging());
    QCOMPARE(list->count(), 150);
    QCOMPARE(list->item(149)->text(), QStringLiteral("old line 149"));
    QCOMPARE(dialogs->logPageShown, 1);

    dialogs->openNames = {path("nothing-here.log")};
    log->fileViewLog();
    QCOMPARE(dialogs->criticals.size(), 1);
    QVERIFY(dialogs->criticals.front().startsWith(QStringLiteral("OPEN_LOGFILE_FAILED ")));
    // Still 1: a file that can't be opened doesn't bring up the log page.
    QCOMPARE(dialogs->logPageShown, 1);
}

void LogTest::outputIsTrimmedAtALineFeed_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("kept");
    const QString head = QString(150, QLatin1Char('a'));
    const QString tail = QString(9950, QLatin1Char('b'));
    QTest::newRow("short stays") << QStringLiteral("x\ny") << QStringLiteral("x\ny");
    QTest::newRow("at the limit") << QString(10000, QLatin1Char('c')) << QString(10000, QLatin1Char('c'));
    // 2 + 150 + 1 + 9950 = 10103 characters, over the limit of 10000. The line feed at index 1
    // comes too early; the cut is at index 152 and keeps that line feed, leaving 9951.
    QTest::newRow("cut at the first line feed after 100")
        << (QStringLiteral("a\n") + head + QStringLiteral("\n") + tail) << (QStringLiteral("\n") + tail);
    // Over the limit, but with no line feed to cut at the text stays whole.
    QTest::newRow("no line feed keeps all") << QString(10050, QLatin1Char('d')) << QString(10050, QLatin1Char('d'));
}

void LogTest::outputIsTrimmedAtALineFeed() {
    QFETCH(QString, content);
    QFETCH(QString, kept);
    QCOMPARE(trimOutput(content), kept);
}

// Without a widget both calls return 1 and print nothing; with one they return 0.
void LogTest::outputWithoutAView() {
    QMutex m;
    HxOutputView none(nullptr, m);
    QCOMPARE(none.appendOutput(QStringLiteral("x")), 1);
    QCOMPARE(none.printOutput("%d", 5), 1);
    QTextEdit edit;
    HxOutputView view(&edit, m);
    QCOMPARE(view.appendOutput(QStringLiteral("a")), 0);
    QCOMPARE(view.printOutput("%s", QByteArray(600, 'z').constData()), 0);
    // Formatted text is cut to 511 characters, here from 600, and follows the "a" with no line
    // break between.
    QCOMPARE(edit.toPlainText(), QStringLiteral("a") + QString(511, QLatin1Char('z')));
}

// The list and text widgets need the QApplication that this macro creates.
QTEST_MAIN(LogTest)
#include "log_test.moc"
