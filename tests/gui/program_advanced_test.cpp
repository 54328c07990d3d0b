// The advanced mode of the whole program on the simulated machine with the
// real engine: commands typed into the command line, scripts run and
// cancelled from the File menu, the monitor page's start, and the
// connectivity test against the adapter's own host and against a host made
// silent in a network namespace of the test's own. A scripted user answers
// every box; the connectivity dialog is filled in as a person would. The
// advanced page with its output and the dialog are written as pictures to
// build*/screenshots/.
#include <QtTest>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commandline.h"
#include "contestdlg.h"
#include "enginecalls.h"
#include "ping.h"
#include "scripteduser.h"

using namespace scripted;

namespace {

QString output(HxDiagMainWindow& w) { return w.advancedTextEdit()->toPlainText(); }

// Types a line into the command line and presses Return.
User::Step type(const QString& line) {
    return [line](HxDiagMainWindow& w) {
        if (!idle(w) || w.commandLine().commandPending() || !w.advancedLineEdit()->isEnabled()) return false;
        w.form().HxDiagDataTab->setCurrentWidget(w.advancedTab());
        w.advancedLineEdit()->clear();
        QTest::keyClicks(w.advancedLineEdit(), line);
        QTest::keyClick(w.advancedLineEdit(), Qt::Key_Return);
        return true;
    };
}

bool commandsDone(HxDiagMainWindow& w) {
    return !w.commandLine().commandPending() && !w.runState().scriptRunning && idle(w) &&
           w.advancedLineEdit()->isEnabled();
}

QString screenshotDir() {
    const QString out = QDir(NP_RUN_DIR "/..").absoluteFilePath("screenshots");
    QDir().mkpath(out);
    return out;
}

QString writeScript(QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath("run.scr");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// File > Open script, with `path` chosen in the open dialog.
User::Step openScript(const QString& path) {
    return [path](HxDiagMainWindow& w) {
        if (!idle(w) || !w.form().fileOpenAction->isEnabled()) return false;
        w.commandLine().openFileName = [path](const QString&, const QString& filter, const QString&) {
            return filter.contains("*.scr") ? path : QString();
        };
        w.form().fileOpenAction->trigger();
        return true;
    };
}

// The user's part in the connectivity dialog once it shows: notes the fixed
// (network) fields, pictures the dialog when `picture` is given, types the
// rest of `destination` and clicks OK.
struct DialogHand {
    QString destination;
    QString picture;
    QStringList fixedFields;
    bool saved = false;
    QTimer timer;

    DialogHand() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<ConTestDlgImpl*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            timer.stop();
            for (int k = 1; k <= 4; ++k)
                if (dialog->ipEdit(k)->isReadOnly()) fixedFields << dialog->ipEdit(k)->text();
            if (!picture.isEmpty()) saved = dialog->grab().save(picture);
            const QStringList octets = destination.split('.');
            for (int k = 1; k <= 4; ++k) {
                QLineEdit* edit = dialog->ipEdit(k);
                if (edit->isReadOnly()) continue;
                edit->clear();
                QTest::keyClicks(edit, octets.value(k - 1));
            }
            QTest::mouseClick(dialog->form().buttonOk, Qt::LeftButton);
        });
        timer.start(20);
    }
};

// What the connectivity test left on the test page and in the log.
struct ConnectivityRun {
    QString result;
    int progress = -1;
    QStringList log;
};

// Presses the Connectivity test button, then waits for its sub-test's result.
QVector<User::Step> connectivitySteps(ConnectivityRun& run) {
    return {
        [](HxDiagMainWindow& w) {
            QTest::mouseClick(w.form().ConnectivityTestBtn, Qt::LeftButton);
            return true;
        },
        [&run](HxDiagMainWindow& w) {
            if (!idle(w) || w.subTest(0)->resultText().isEmpty()) return false;
            run.result = w.subTest(0)->resultText();
            run.progress = w.subTest(0)->progress();
            run.log = logLines(w);
            return true;
        },
        exitFromMenu(),
    };
}

QString adapterAddress() {
    char isStatic = 0;
    return QString::fromLatin1(engine().GetIPAddress(0, &isStatic));
}

// Brings this namespace's loopback interface up (a new network namespace
// starts with it down).
bool loopbackUp(QString* why) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (!ok) *why = QString::fromLocal8Bit(strerror(errno));
    if (fd >= 0) close(fd);
    return ok;
}

// Makes this namespace ignore echo requests (the setting is the namespace's
// own: the machine's other namespaces keep answering).
bool ignoreEchoRequests() {
    QFile f("/proc/sys/net/ipv4/icmp_echo_ignore_all");
    return f.open(QIODevice::WriteOnly) && f.write("1\n") == 2;
}

}  // namespace

class ProgramAdvancedTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(chdir(NP_RUN_DIR) == 0);
        qputenv("NICPROBE_LANG", "en_US");
        qputenv("NICPROBE_ADVANCED", "1");
    }

    // Help is printed at once; a command, a test and a station line are
    // queued and their ends logged; the station this engine lacks says so.
    void commandsTypedIntoTheCommandLine() {
        User user;
        user.answers = {{kUnsavedLog, "No"}};
        QString help, afterEval, afterTest, table;
        bool saved = false;
        QStringList log;
        user.steps = {
            started,
            type("h"),
            [&](HxDiagMainWindow& w) {
                help = output(w);
                return true;
            },
            type("eval 2+3*4"),
            [&](HxDiagMainWindow& w) {
                if (!commandsDone(w)) return false;
                afterEval = output(w);
                return true;
            },
            type("test 1901"),
            [&](HxDiagMainWindow& w) {
                if (!commandsDone(w)) return false;
                afterTest = output(w);
                return true;
            },
            [&](HxDiagMainWindow& w) {
                w.form().HxDiagDataTab->setCurrentWidget(w.form().MonTab);
                w.form().Monitor->setChecked(true);
                w.form().PortA->setChecked(true);
                QTest::mouseClick(w.form().MonitorStartButton, Qt::LeftButton);
                return true;
            },
            [&](HxDiagMainWindow& w) {
                // The station fills its table and runs until it is cancelled.
                QTableWidgetItem* value = w.form().StateTable->item(5, 1);
                if (!value || value->text().isEmpty()) return false;
                table = value->text();  // frames received, as the station counts them
                w.advancedCancelBtn()->click();
                return true;
            },
            [&](HxDiagMainWindow& w) {
                if (!commandsDone(w)) return false;
                log = logLines(w);
                w.form().HxDiagDataTab->setCurrentWidget(w.advancedTab());
                QCoreApplication::processEvents();
                saved = w.grab().save(screenshotDir() + "/AdvancedTab-output.png");
                return true;
            },
            exitFromMenu(),
        };
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        QVERIFY(saved);
        QVERIFY2(help.contains("end the program") && help.contains("test 1901"), qPrintable(help));
        QVERIFY2(!help.contains("_HELP"), qPrintable(help));  // texts, not keys
        QVERIFY2(afterEval.contains("\neval 2+3*4\n14\t0xe\n"), qPrintable(afterEval));
        QVERIFY2(afterTest.contains("\ntest 1901\n"), qPrintable(afterTest));
        QVERIFY2(log.filter("Command finished: eval 2+3*4").size() == 1, qPrintable(log.join('\n')));
        QVERIFY2(log.filter("Command finished: test 1901").size() == 1, qPrintable(log.join('\n')));
        QVERIFY2(log.filter("Command started: h").isEmpty(), qPrintable(log.join('\n')));
        bool isNumber = false;
        table.trimmed().toUInt(&isNumber);
        QVERIFY2(isNumber, qPrintable(table));
        QVERIFY2(log.filter("no test or station").isEmpty(), qPrintable(log.join('\n')));
    }

    // A script from the File menu: comments skipped, CR LF lines run as LF
    // lines, help printed without a job, the output view fills.
    void aScriptFillsTheOutputView() {
        QTemporaryDir dir;
        const QString path = writeScript(dir, "# a comment\r\neval 1+1\r\n\ntest 1901\nh\neval 0x10\n");
        User user;
        user.answers = {{kUnsavedLog, "No"}};
        QString out;
        QStringList log;
        user.steps = {
            started,
            openScript(path),
            [&](HxDiagMainWindow& w) {
                log = logLines(w);
                if (log.filter("Script finished").isEmpty() || !commandsDone(w)) return false;
                out = output(w);
                return true;
            },
            exitFromMenu(),
        };
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        QVERIFY2(out.contains("Script started: " + path), qPrintable(out));
        QVERIFY2(out.contains("\neval 1+1\n2\t0x2\n"), qPrintable(out));
        QVERIFY2(out.contains("\neval 0x10\n16\t0x10\n"), qPrintable(out));
        QVERIFY2(out.contains("end the program"), qPrintable(out));
        QVERIFY2(out.indexOf("16\t0x10") > out.indexOf("end the program"), "the lines run in order");
        for (const char* line : {"eval 1+1", "test 1901", "eval 0x10"})
            QVERIFY2(log.filter(QString("Command finished: ") + line).size() == 1, qPrintable(log.join('\n')));
        QVERIFY(log.filter("Command finished: # a comment").isEmpty());
    }

    // A script that starts itself again runs until the user cancels it; it
    // then stops after its current line and gives the controls back.
    void aScriptIsCancelledMidway() {
        QTemporaryDir dir;
        const QString path = writeScript(dir, "eval 7\nLoop\n");
        User user;
        user.answers = {{kUnsavedLog, "No"}};
        int runsAtCancel = 0, runsAfter = 0;
        user.steps = {
            started,
            openScript(path),
            [&](HxDiagMainWindow& w) {
                runsAtCancel = logLines(w).filter("Command finished: eval 7").size();
                if (runsAtCancel < 3) return false;
                w.advancedCancelBtn()->click();
                return true;
            },
            [&](HxDiagMainWindow& w) {
                const QStringList log = logLines(w);
                if (log.filter("Script finished").isEmpty() || !commandsDone(w)) return false;
                runsAfter = log.filter("Command finished: eval 7").size() + log.filter("Command cancelled").size();
                return true;
            },
            exitFromMenu(),
        };
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        QVERIFY(runsAfter >= runsAtCancel);
        QVERIFY2(runsAfter <= runsAtCancel + 1, "at most the line that was running");
    }

    // "q" in a script ends the program without asking about the log; a
    // script that cannot be opened says why.
    void aScriptEndsTheProgramOrSaysWhyItCannotRun() {
        QTemporaryDir dir;
        const QString path = writeScript(dir, "eval 1\nq\neval 2\n");
        User user;
        user.answers = {{"cannot be opened", "OK"}, {kUnsavedLog, "No"}};
        user.steps = {started, openScript(dir.filePath("missing.scr")),
                      [&](HxDiagMainWindow& w) { return !user.boxes.isEmpty() && commandsDone(w); }, openScript(path)};
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        QCOMPARE(user.boxes.size(), 1);
        QVERIFY2(user.boxes[0].contains("missing.scr") && user.boxes[0].contains("No such file"),
                 qPrintable(user.boxes[0]));
        QVERIFY(!startup::mainWindow());
    }

    // Entry 9998 from its button: the link is up, the dialog offers the
    // network part of the adapter's address fixed and the rest to fill in;
    // eight echoes to the adapter's own address on this host pass.
    void connectivityTestAgainstTheAdaptersOwnHost() {
        const int raw = hx::openIcmpSocket(hx::IcmpSocketKind::Raw);
        const int datagram = raw >= 0 ? -1 : hx::openIcmpSocket(hx::IcmpSocketKind::Datagram);
        if (raw < 0 && datagram < 0) QSKIP("this process may open no ICMP socket (CAP_NET_RAW, ping_group_range)");
        close(raw >= 0 ? raw : datagram);
        User user;
        user.answers = {{kUnsavedLog, "No"}};
        QString source;
        DialogHand hand;
        hand.picture = screenshotDir() + "/ConnectivityTestDlg.png";
        ConnectivityRun run;
        user.steps = {[&](HxDiagMainWindow& w) {
            if (!started(w)) return false;
            source = adapterAddress();
            hand.destination = source;
            return true;
        }};
        user.steps += connectivitySteps(run);
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        QVERIFY2(source.startsWith("127."), qPrintable(source));
        QVERIFY(hand.saved);
        QCOMPARE(hand.fixedFields, QStringList{"127"});  // the machine's mask is 255.0.0.0
        QCOMPARE(run.result, QString("Passed"));
        QCOMPARE(run.progress, 100);
        QVERIFY2(run.log.filter("Connectivity test started for").size() == 1, qPrintable(run.log.join(" | ")));
        QVERIFY2(run.log.filter("Passed").size() >= 1, qPrintable(run.log.join('\n')));
    }

    // The same test against an address that does not answer: this process
    // moves into a network namespace of its own, where the adapter's 127.x
    // address answers until the namespace ignores echo requests. The test
    // then fails clearly: the box says the host did not answer, the log says
    // why and the test page shows the failure.
    void connectivityTestFailsClearlyAgainstASilentHost() {
        if (geteuid() != 0) QSKIP("needs root (CAP_NET_ADMIN, CAP_NET_RAW) for a network namespace of its own");
        if (unshare(CLONE_NEWNET) != 0) QSKIP(qPrintable(QStringLiteral("unshare: %1").arg(strerror(errno))));
        QString why;
        QVERIFY2(loopbackUp(&why), qPrintable(why));
        User user;
        user.answers = {{"did not answer", "OK"}, {kUnsavedLog, "No"}};
        QString source;
        QStringList pingReports;
        int answeredBefore = -1, answeredAfter = 0;
        DialogHand hand;
        ConnectivityRun run;
        user.steps = {[&](HxDiagMainWindow& w) {
            if (!started(w)) return false;
            source = adapterAddress();
            hand.destination = source;
            auto report = [&](const std::string& t) { pingReports << QString::fromStdString(t); };
            const QByteArray a = source.toLatin1();
            answeredBefore = hx::ping(a.constData(), a.constData(), 1000, report);
            if (!ignoreEchoRequests()) return true;  // answeredAfter stays 0: a failure below
            answeredAfter = hx::ping(a.constData(), a.constData(), 1000, report);
            return true;
        }};
        user.steps += connectivitySteps(run);
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        QVERIFY2(source.startsWith("127."), qPrintable(source));
        QVERIFY2(answeredBefore >= 0, qPrintable("the address answers before it is made silent: " + pingReports.join(", ")));
        QCOMPARE(answeredAfter, int(hx::kPingTimedOut));
        QCOMPARE(run.result, QString("Failed"));
        QVERIFY2(user.boxes.filter("The remote host did not answer").size() == 1, qPrintable(user.boxes.join(" | ")));
        QVERIFY2(run.log.filter("Connectivity test started for").size() == 1, qPrintable(run.log.join(" | ")));
        QVERIFY2(run.log.filter("timed out.").size() == 1, qPrintable(run.log.join('\n')));
        QVERIFY2(run.log.filter("Failed").size() >= 1, qPrintable(run.log.join('\n')));
        QVERIFY2(run.log.filter("Passed").isEmpty(), qPrintable(run.log.join('\n')));
    }
};

QTEST_MAIN(ProgramAdvancedTest)
#include "program_advanced_test.moc"
