// The general, statistics and sensor pages of the whole program on the
// simulated machine with the real engine: what the network driver and the
// sensors of the selected adapter answer reaches the pages whole, the
// statistics counters grow with the frames a loopback test sends, a sensor
// outside its limits is shown in its alarm colour, and a machine that cannot
// be brought up is reported in a box before the process ends with its status.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include "gauges.h"
#include "messages.h"
#include "netpages.h"
#include "scripteduser.h"

using namespace scripted;

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

// The run directory's machine with `change` applied to its first adapter
// (the one the program selects at start), booted by the program.
void bootChangedFirstAdapter(const QTemporaryDir& dir, const std::function<void(QJsonObject&)>& change) {
    bootChangedMachine(dir, [&](QJsonObject& machine) {
        QJsonArray adapters = machine["adapters"].toArray();
        QJsonObject first = adapters[0].toObject();
        change(first);
        adapters[0] = first;
        machine["adapters"] = adapters;
    });
}

QColor background(QLabel* l) { return l->palette().color(QPalette::Window); }

}  // namespace

class ProgramPagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(chdir(NP_RUN_DIR) == 0);
        qputenv("NICPROBE_LANG", "en_US");
        qunsetenv("NICPROBE_ADVANCED");
    }

    // The driver's name, description, version and date as the driver
    // gives them, the link columns in texts of the catalogue, and the 57
    // statistics rows with a value per port.
    void generalAndStatisticsPages() {
        QTemporaryDir dir;
        bootChangedFirstAdapter(dir, [](QJsonObject& a) {
            a["netdrv"] = QJsonObject{{"name", "tdrv"}, {"description", "Test Adapter Driver"},
                                      {"version", "7.21.7.3"}, {"date", "2005-07-26"}};
        });
        User user;
        user.answers = {{kUnsavedLog, "No"}};
        QStringList texts, speeds;
        int rows = 0, columns = 0;
        QString heading, firstCounter;
        bool portBShown = false;
        user.steps = {
            started,
            [](HxDiagMainWindow& w) {
                w.form().HxDiagDataTab->setCurrentWidget(w.form().GeneralTab);
                return true;
            },
            [&](HxDiagMainWindow& w) {
                auto& f = w.form();
                texts = QStringList{f.NetDrvNameText->text(), f.NetDrvDescText->text(), f.NetDrvVersionText->text(),
                                    f.NetDrvRelDateText->text(), f.NetDrvCopyrightText->text()};
                speeds = QStringList{f.SpeedModeText->text(), f.DuplexModeText->text()};
                portBShown = !f.SpeedModeTextB->isHidden();
                f.HxDiagDataTab->setCurrentWidget(f.MibTab);
                return true;
            },
            [&](HxDiagMainWindow& w) {
                auto* t = w.form().MibTable;
                rows = t->rowCount();
                columns = t->columnCount();
                heading = t->item(0, 0)->text();
                firstCounter = t->item(1, 1)->text();
                return true;
            },
            exitFromMenu(),
        };
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        QCOMPARE(texts.mid(0, 4), QStringList({"tdrv", "Test Adapter Driver", "7.21.7.3", "2005-07-26"}));
        QVERIFY2(texts[4].contains("2005"), qPrintable(texts[4]));
        for (const QString& s : speeds) QVERIFY2(!s.contains('_') && s != "n/a", qPrintable(s));
        QVERIFY(portBShown);  // the first adapter has two ports
        QCOMPARE(rows, hx::kStatisticsRows);
        QCOMPARE(columns, 3);
        QCOMPARE(heading, QString("RECEIVE PATH OID's"));
        bool number = false;
        firstCounter.trimmed().toULongLong(&number);
        QVERIFY2(firstCounter.endsWith(' ') && number, qPrintable(firstCounter));
    }

    // The loopback test moves frames through the first adapter: the
    // statistics page, read before the run and again when it is shown after
    // it (its ticks are skipped while the run goes on), shows the frame and
    // octet counters of both directions grown, the adapter's and port A's.
    void statisticsCountersMoveWithALoopbackTest() {
        User user;
        user.answers = {{kUnsavedLog, "No"}};
        QStringList strays;
        user.unanswered = [&strays](QMessageBox& box) {
            strays << box.text();
            if (!box.buttons().isEmpty()) box.buttons().first()->click();
        };
        // The counters by row text, in column 1 (the adapter's, or port A's).
        const QStringList rows = {"Frames Xmitted OK", "Frames Received OK", "Octets Transmitted OK",
                                  "Octets Received OK", "Broadcast Frames Xmitted OK"};
        QVector<quint64> before, after;
        QStringList log;
        auto shown = [&rows](HxDiagMainWindow& w, QVector<quint64>& into) {
            QTableWidget* t = w.form().MibTable;
            into.clear();
            for (const QString& text : rows)
                for (int r = 0; r < t->rowCount(); ++r)
                    if (t->item(r, 0) && t->item(r, 0)->text() == text && t->item(r, 1))
                        into << t->item(r, 1)->text().trimmed().toULongLong();
        };
        auto showStatistics = [](HxDiagMainWindow& w) {
            w.form().HxDiagDataTab->setCurrentWidget(w.form().MibTab);
            return true;
        };
        user.steps = {
            started,
            showStatistics,
            [&](HxDiagMainWindow& w) {
                shown(w, before);
                return true;
            },
            startTest(101),
            [&](HxDiagMainWindow& w) {
                if (!idle(w)) return false;
                log = logLines(w);
                return true;
            },
            showStatistics,
            [&](HxDiagMainWindow& w) {
                shown(w, after);
                return true;
            },
            exitFromMenu(),
        };
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join('\n')));
        QVERIFY2(log.filter(QRegularExpression("Sub-test .*: Failed$")).isEmpty(), qPrintable(log.join('\n')));
        QVERIFY2(!log.filter(QRegularExpression("Sub-test .*: Passed$")).isEmpty(), qPrintable(log.join('\n')));
        QCOMPARE(before.size(), rows.size());
        QCOMPARE(after.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i)
            QVERIFY2(after[i] > before[i],
                     qPrintable(QStringLiteral("%1: %2 -> %3").arg(rows[i]).arg(before[i]).arg(after[i])));
    }

    // One voltage below its lower limit and the temperature above its upper
    // one: their values are on red, every other gauge on green.
    void sensorOutOfItsLimitsInAlarmColour() {
        QTemporaryDir dir;
        bootChangedFirstAdapter(dir, [](QJsonObject& a) {
            QJsonArray sensors = a["sensors"].toArray();
            for (int i = 0; i < sensors.size(); ++i) {
                QJsonObject s = sensors[i].toObject();
                if (s["name"] == "Voltage PCI") s["value"] = s["errLow"].toInt() - 300;
                if (s["name"] == "Temperature") s["value"] = s["errHigh"].toInt() + 100;
                sensors[i] = s;
            }
            a["sensors"] = sensors;
        });
        User user;
        user.answers = {{kUnsavedLog, "No"}};
        QMap<QString, QColor> colours;
        QString temperatureText;
        bool enabled = false;
        user.steps = {
            started,
            [](HxDiagMainWindow& w) {
                w.form().HxDiagDataTab->setCurrentWidget(w.form().SensorTab);
                return true;
            },
            [&](HxDiagMainWindow& w) {
                for (auto* m : w.form().SensorTab->findChildren<hx::HxMeter*>()) {
                    colours[m->labelText()] = background(m->output());
                    enabled = m->isEnabled() || enabled;
                }
                for (auto* t : w.form().SensorTab->findChildren<hx::HxThermometer*>()) {
                    colours["thermometer"] = background(t->output());
                    temperatureText = t->output()->text();
                }
                return true;
            },
            exitFromMenu(),
        };
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        QCOMPARE(colours.size(), 5);
        QVERIFY(enabled);
        for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
            const bool alarm = it.key() == "PCI" || it.key() == "thermometer";
            QVERIFY2(it.value() == (alarm ? kRed : kGreen), qPrintable(it.key() + " " + it.value().name()));
        }
        QVERIFY2(temperatureText.contains("75.00"), qPrintable(temperatureText));
    }

    // No machine behind the libraries: a box with the message, then the
    // process ends with status 2, as without the box. The program runs in a
    // child process, which the failure ends.
    void missingMachineDescriptionIsShownInABox() {
        int pipeFd[2];
        QVERIFY(pipe(pipeFd) == 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(pipeFd[0]);
            qputenv("NICPROBE_MACHINE", "/nonexistent/machine.json");
            User user;
            user.unanswered = [&](QMessageBox& box) {
                const QByteArray text = box.text().toUtf8() + '\n' + box.windowTitle().toUtf8();
                if (write(pipeFd[1], text.constData(), size_t(text.size())) < 0) _exit(9);
                box.buttons().first()->click();
            };
            runProgram();
            _exit(8);  // not reached: the failure ends the process
        }
        ::close(pipeFd[1]);
        QByteArray shown;
        char buf[512];
        for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) shown.append(buf, int(n));
        ::close(pipeFd[0]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 2);
        QVERIFY2(shown.contains("/nonexistent/machine.json"), shown.constData());
    }
};

QTEST_MAIN(ProgramPagesTest)
#include "program_pages_test.moc"
