// The whole program on the simulated machine with the real engine, from
// start-up through the splash to the selected adapter, a test run started
// from the Test page, the engine's questions in message boxes, and the ways
// out: the unsaved log offered, a running job cancelled, a question still
// open when the program is told to end. A scripted user answers every box by
// clicking one of its buttons, as a person would.
#include <QtTest>

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <csignal>
#include <functional>
#include <unistd.h>

#include "dialogwidgets.h"
#include "language.h"
#include "mainwindow.h"
#include "question.h"
#include "splash.h"
#include "startup.h"
#include "testrun.h"
#include "scripteduser.h"

using namespace scripted;

class ProgramTest : public QObject {
    Q_OBJECT

    int run(User&) { return startup::runInApplication(*static_cast<QApplication*>(QCoreApplication::instance())); }

private slots:
    void initTestCase() {
        QVERIFY(chdir(NP_RUN_DIR) == 0);
        qputenv("NICPROBE_LANG", "en_US");
        qunsetenv("NICPROBE_ADVANCED");
    }

    // A test chosen on the Test page runs on the selected adapter: its
    // sub-test shows the result and its picture, the log has its lines, the
    // engine's questions come as boxes with the texts of the catalogue, and
    // leaving offers the unsaved log.
    void testFromTheTestPage_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("answer");  // to the engine's questions
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("minQuestions");
        QTest::addColumn<int>("maxQuestions");
        // Every LED state of every sub-test is confirmed; the first denial
        // fails the sub-test and ends the run.
        QTest::newRow("1901 progress sweep") << 1901 << "" << "Passed" << 0 << 0;
        QTest::newRow("1201 LEDs confirmed") << 1201 << "Yes" << "Passed" << 2 << 99;
        QTest::newRow("1201 LED denied") << 1201 << "No" << "Failed" << 1 << 1;
    }
    void testFromTheTestPage() {
        QFETCH(int, number);
        QFETCH(QString, answer);
        QFETCH(QString, result);
        QFETCH(int, minQuestions);
        QFETCH(int, maxQuestions);
        User user;
        user.answers = {{kUnsavedLog, "No"}, {"LED", answer}};
        QString label, vpdName, adaptersTab, resultText;
        QImage resultImage;
        QStringList log;
        int progress = -1;
        user.steps = {
            [&](HxDiagMainWindow& w) {
                if (!started(w)) return false;
                label = w.cardLabelText();
                vpdName = QString::fromLatin1(w.selectedInfo().VpdName);
                adaptersTab = w.form().HxDiagDataTab->tabText(0);
                return true;
            },
            startTest(number),
            [&](HxDiagMainWindow& w) {
                if (!idle(w)) return false;
                HxTestProgress* sub = w.subTest(0);
                resultText = sub->resultText();
                resultImage = sub->resultPixmap().toImage();
                progress = sub->progress();
                log = logLines(w);
                return true;
            },
            exitFromMenu(),
        };
        QCOMPARE(run(user), 0);
        QVERIFY(user.finished());
        QVERIFY(!startup::mainWindow());

        QVERIFY(!vpdName.isEmpty());
        QCOMPARE(label, vpdName);
        QCOMPARE(adaptersTab, QString("Adapters"));
        QCOMPARE(resultText, result);
        const QImage mark(result == "Passed" ? "images/passed.png" : "images/failed.png");
        QVERIFY(!mark.isNull());
        QCOMPARE(resultImage, QPixmap::fromImage(mark).toImage());
        if (result == "Passed") QCOMPARE(progress, 100);
        QVERIFY2(log.filter(result).size() >= 1, qPrintable(log.join('\n')));
        QVERIFY2(log.filter(vpdName).size() >= 1, qPrintable(log.join('\n')));
        const QStringList asked = user.boxes.filter("LED");
        QVERIFY2(asked.size() >= minQuestions && asked.size() <= maxQuestions, qPrintable(asked.join('\n')));
        for (const QString& q : asked) QVERIFY2(!q.contains('_'), qPrintable(q));  // a text, not a key
        QCOMPARE(user.boxes.filter(kUnsavedLog).size(), 1);
    }

    // Closing the window while a run is in progress asks first; NO keeps the
    // program and the run going, YES cancels the run, then the unsaved log
    // is offered and the program ends.
    void closeWhileALoopRuns() {
        User user;
        user.answers = {{kUnsavedLog, "No"}, {kStillRunning, "No"}};
        bool runningAfterNo = false, windowAfterNo = false;
        user.steps = {
            started,
            startTest(1901, true),
            [](HxDiagMainWindow& w) { return w.testRun().loopCount() >= 2; },
            [](HxDiagMainWindow& w) { return w.close() || true; },
            [&](HxDiagMainWindow& w) {
                runningAfterNo = w.jobRunning();
                windowAfterNo = w.isVisible();
                return true;
            },
            [&](HxDiagMainWindow& w) {
                user.answers = {{kUnsavedLog, "No"}, {kStillRunning, "Yes"}};
                w.close();
                return true;
            },
        };
        QCOMPARE(run(user), 0);
        QVERIFY(user.finished());
        QVERIFY(runningAfterNo);
        QVERIFY(windowAfterNo);
        QCOMPARE(user.boxes.filter(kStillRunning).size(), 2);
        QCOMPARE(user.boxes.filter(kUnsavedLog).size(), 1);
        QVERIFY(!startup::mainWindow());
    }

    // The engine waits for an answer that nobody gives: the program is told
    // to end (the abort signal's path) while the box is open. The worker's
    // question is answered CANCEL, the run is cancelled and the program ends.
    void endWhileAQuestionIsOpen() {
        User user;  // no answer to the LED question
        bool asked = false;
        user.unanswered = [&](QMessageBox& box) {
            if (asked || !box.text().contains("LED") || !startup::questions().waiting()) return;
            asked = true;
            raise(SIGABRT);
        };
        user.steps = {started, startTest(1201)};
        QCOMPARE(run(user), 0);
        QVERIFY(asked);
        QVERIFY(user.boxes.isEmpty());
        QVERIFY(!startup::mainWindow());
    }
};

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
