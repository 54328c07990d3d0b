// A working session with the whole program on the simulated machine and
// the real engine: all tests of the selected adapter in one run (healthy,
// and with a fault that one test exists to find), the log saved to a file,
// the configuration page's dump appended to a file, and switching from one
// adapter to the next. The scripted user clicks and types as a person would.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <unistd.h>

#include "config.h"
#include "enginecalls.h"
#include "log.h"
#include "messages.h"
#include "scripteduser.h"

using namespace scripted;

namespace {

// The n-th field of a dump line: fields end with ";", a quoted field keeps
// its ";" and doubles its quotes.
QStringList dumpFields(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += c;
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    return fields;
}

// The page's texts in the dump's order, read from the widgets.
QStringList configPageTexts(HxDiagMainWindow& w) {
    auto& u = w.form();
    QStringList texts{w.cardLabelText(), u.VendorIDText->text(), u.DeviceIDText->text(), u.SubVendorIDText->text(),
                      u.SubDeviceIDText->text(), u.IOBaseText->text(), u.MemBaseText->text(), u.IrqText->text(),
                      u.BusClockText->text(), u.SlotText->text(), u.SlotSizeText->text(), u.CLSText->text(),
                      u.LatencyText->text()};
    for (QLabel* l : {u.Misc1Text, u.Misc2Text, u.Misc3Text, u.Misc4Text, u.Misc5Text, u.Misc6Text, u.Misc7Text})
        texts << l->text();
    return texts;
}

QString entryName(int number) {
    const TestRecord* t = CAdapterInfo::instance().testInfo(number);
    return t ? hx::windowText(t->testName.toUtf8().constData()) : QString();
}

// The engine's answers to the program's test runs, in order; the program
// dispatches from its worker thread.
struct Dispatched {
    int number;
    int result;
};
QMutex g_dispatchLock;
QVector<Dispatched> g_dispatched;

int32_t recordingDispatch(int32_t number, const HxDgRunOptions* options, const HxDgCallbacks* callbacks) {
    const int32_t result = realEngine().CoreDispatch(number, options, callbacks);
    QMutexLocker hold(&g_dispatchLock);
    g_dispatched.append({number, result});
    return result;
}

QVector<Dispatched> dispatched() {
    QMutexLocker hold(&g_dispatchLock);
    return g_dispatched;
}

// A box nobody expected is recorded and closed with its first button, so
// the session goes on and the test can say what was asked.
void closeStrays(User& user, QStringList& strays) {
    user.unanswered = [&strays](QMessageBox& box) {
        strays << box.text();
        if (!box.buttons().isEmpty()) box.buttons().first()->click();
    };
}

// The step that waits for the run to end and keeps what it left: the log's
// lines and the results of the shown sub-tests. `allTests`: wait also for
// the whole "All tests" run to end, not only its current entry.
User::Step keepOutcome(QStringList& log, QStringList& results, bool allTests = false) {
    return [&log, &results, allTests](HxDiagMainWindow& w) {
        if (!idle(w) || (allTests && w.testRun().allTestsRunning())) return false;
        log = logLines(w);
        for (int k = 0; k < HxDiagMainWindow::kSubTests; ++k)
            if (w.subTest(k)->isVisible()) results << w.subTest(k)->resultText();
        return true;
    };
}

}  // namespace

class ProgramSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(chdir(NP_RUN_DIR) == 0);
        qputenv("NICPROBE_LANG", "en_US");
        qunsetenv("NICPROBE_ADVANCED");
    }

    // "All tests" runs every entry of the adapter marked for it, each with
    // all its sub-tests; the end is announced in a box. A sub-test that
    // fails ends the whole run there: no later entry starts, no end box.
    // (Each machine boots in a process of its own: the simulated machine
    // lives as long as the process.) The fault is one the chip entry's
    // tests, whose frames stay inside the chip, cannot see and the
    // loopbacks find: the receive DMA writing past each frame's end. So the
    // run passes a whole entry, fails in the next one and starts none of the
    // entries behind it.
    void allTestsRunHealthy() { allTestsRun(QString(), -1); }
    void allTestsRunStopsAtAFailure() { allTestsRun(QStringLiteral("xmac-sx.desc.rx-past-end"), 101); }

    // The configuration page's dump: one line of 20 fields per save, appended
    // (the second save to the same file adds a line), the first configured
    // extension added to a bare name, and a field holding the separator or
    // quotes kept whole.
    void pciDumpSaved() { savePciDump(QString()); }
    void pciDumpKeepsQuotedFieldsWhole() { savePciDump(QStringLiteral("NIC \"Q\"; rev 2")); }

    // A fault the loopback exists to find: the Test page's run of that one
    // entry fails at the sub-test the engine failed, shows it and its mark,
    // logs it once and dispatches nothing after it.
    void singleTestFindsItsFault() {
        QTemporaryDir dir;
        bootChangedMachine(dir, [](QJsonObject& m) { m["faults"] = QJsonObject{{"xmac-sx.desc.rx-corrupt", -1}}; });
        User user;
        user.answers = {{kUnsavedLog, "No"}};
        QStringList strays;
        closeStrays(user, strays);
        QStringList log, results;
        user.steps = {
            started,
            startTest(101),
            keepOutcome(log, results),
            exitFromMenu(),
        };
        const HxEngineCalls saved = engine();
        engine().CoreDispatch = recordingDispatch;
        const int rc = scripted::runProgram();
        engine() = saved;
        QCOMPARE(rc, 0);
        QVERIFY(user.finished());
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join('\n')));
        const QVector<Dispatched> ran = dispatched();
        QVERIFY(!ran.isEmpty());
        const QString joined = log.join('\n');
        // Every sub-test before the last passed; the last one found the fault.
        for (int k = 0; k + 1 < ran.size(); ++k) QCOMPARE(ran[k].result, 0);
        QVERIFY2(ran.last().result > 0, qPrintable(QString::number(ran.last().result)));
        QCOMPARE(log.filter(QRegularExpression("Sub-test .*: Passed$")).size(), ran.size() - 1);
        QCOMPARE(log.filter(QRegularExpression("Sub-test .*: Failed$")).size(), 1);
        QCOMPARE(results.count("Failed"), 1);
        QCOMPARE(results.count("Passed"), ran.size() - 1);
        QVERIFY2(log.last().endsWith("Test " + entryName(101) + " finished."), qPrintable(joined));
    }

private:
    // fault: set at boot ("" healthy); failingEntry: the entry it makes
    // fail (-1 none).
    void allTestsRun(const QString& fault, int failingEntry) {
        QTemporaryDir dir;
        if (!fault.isEmpty())
            bootChangedMachine(dir, [&](QJsonObject& m) { m["faults"] = QJsonObject{{fault, -1}}; });

        User user;
        user.answers = {{kUnsavedLog, "No"}, {"LED", "Yes"}, {"All tests finished", "OK"}};
        QStringList strays;
        closeStrays(user, strays);
        QVector<int> entries;  // the entries all tests should run, in order
        // The whole run's log: a run of every entry logs more lines than the
        // log page shows.
        QStringList log, shown, results;
        user.steps = {
            [&](HxDiagMainWindow& w) {
                if (!started(w)) return false;
                recordLog(w, log);
                for (int n : testNumbers(w))
                    if (const TestRecord* t = CAdapterInfo::instance().testInfo(n); t && t->allTests == 1) entries << n;
                w.form().HxDiagDataTab->setCurrentWidget(w.form().TestTab);
                QTest::mouseClick(w.form().allTestBtn, Qt::LeftButton);
                return true;
            },
            keepOutcome(shown, results, true),
            exitFromMenu(),
        };
        const HxEngineCalls saved = engine();
        engine().CoreDispatch = recordingDispatch;
        const int rc = scripted::runProgram();
        engine() = saved;
        QCOMPARE(rc, 0);
        QVERIFY(user.finished());
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join('\n')));
        QVERIFY(entries.size() >= 2);
        const QVector<Dispatched> ran = dispatched();
        QVERIFY(!ran.isEmpty());

        // What the run had to dispatch: every sub-test of every entry in
        // order, up to the first one the engine did not pass.
        const CAdapterInfo& config = CAdapterInfo::instance();
        const QString joined = log.join('\n');
        QVector<int> wanted;
        QStringList passedLabels, startedEntries;
        int stopEntry = -1;
        for (int n : entries) {
            startedEntries << entryName(n);
            for (const SubTestRecord& sub : config.testInfo(n)->subTests) {
                const int k = wanted.size();
                wanted << sub.number;
                if (k >= ran.size()) break;
                if (ran[k].result != 0) {
                    stopEntry = n;
                    break;
                }
                passedLabels << hx::windowText(sub.label.toUtf8().constData());
            }
            if (stopEntry >= 0 || wanted.size() > ran.size()) break;
        }
        QVector<int> numbers;
        for (const Dispatched& d : ran) numbers << d.number;
        QCOMPARE(numbers, wanted);

        // Each entry that ran was announced, each pass logged by name.
        QStringList started;
        for (const QString& line : log)
            if (line.contains(QRegularExpression(" Test .* started\\.$"))) started << line;
        QVERIFY2(started.size() == startedEntries.size(), qPrintable(joined));
        for (int k = 0; k < started.size(); ++k)
            QVERIFY2(started[k].endsWith("Test " + startedEntries[k] + " started."), qPrintable(started[k]));
        const QStringList passed = log.filter(QRegularExpression("Sub-test .*: Passed$"));
        const QStringList failed = log.filter(QRegularExpression("Sub-test .*: Failed$"));
        QCOMPARE(passed.size(), passedLabels.size());
        for (int k = 0; k < passed.size(); ++k)
            QVERIFY2(passed[k].endsWith("Sub-test " + passedLabels[k] + ": Passed"), qPrintable(passed[k]));
        QVERIFY2(log.filter("All tests started for").size() == 1, qPrintable(joined));

        const int last = ran.last().result;
        // A healthy adapter fails no sub-test: the run may only end at a test
        // the engine has no body for (or pass as a whole).
        if (failingEntry < 0)
            for (const Dispatched& d : ran) QVERIFY2(d.result <= 0, qPrintable(QString("test %1 failed with %2").arg(d.number).arg(d.result)));
        if (stopEntry < 0) {
            // Everything passed: the end is logged and announced.
            QCOMPARE(failed.size(), 0);
            QCOMPARE(user.boxes.filter("All tests finished").size(), 1);
            QCOMPARE(log.filter("All tests finished for").size(), 1);
        } else if (last > 0) {
            // A test's error number: that sub-test failed, and the run ended.
            QVERIFY2(failed.size() == 1, qPrintable(joined));
            QVERIFY(log.filter(QRegularExpression("Sub-test .*: (Passed|Failed)$")).last() == failed.first());
            QVERIFY(results.contains("Failed"));
            QCOMPARE(user.boxes.filter("All tests finished").size(), 0);
        } else {
            // The engine refused the test (it has none by that number): the
            // sub-test and the run end as cancelled.
            QCOMPARE(failed.size(), 0);
            QVERIFY(results.contains("Cancelled"));
            QVERIFY2(log.last().endsWith("Test " + entryName(stopEntry) + " cancelled."), qPrintable(joined));
            QCOMPARE(user.boxes.filter("All tests finished").size(), 0);
        }
        // The fault is found by the test that exists to find it, once the
        // run gets that far.
        if (failingEntry >= 0) {
            const int at = entries.indexOf(failingEntry);
            const int stop = stopEntry < 0 ? entries.size() : entries.indexOf(stopEntry);
            // An entry passes before it and at least one would follow it.
            QVERIFY(at > 0 && at + 1 < entries.size());
            QVERIFY2(stop <= at, "the run went past the test that finds the fault");
            QVERIFY2(stop == at, qPrintable(QString("the run ended at entry %1 (result %2), before entry %3")
                                                .arg(entries[stop]).arg(last).arg(failingEntry)));
            QVERIFY(last > 0);
        }
    }

private slots:
    // File > Save asks for a name the first time (the extension is added),
    // then appends to that file: each save writes the lines since the last
    // one as a block with a heading and a closing rule, and a saved log is
    // not offered again at the exit.
    void saveLog() {
        QTemporaryDir dir;
        User user;
        user.answers = {{kUnsavedLog, "No"}};
        QStringList strays;
        closeStrays(user, strays);
        user.fileNames = QStringList{dir.filePath("session")};
        QStringList firstLines, secondLines;
        int firstCount = 0;
        QString savedTo;
        auto save = [](HxDiagMainWindow& w) {
            w.form().fileSaveAction->trigger();
            return true;
        };
        user.steps = {
            started,
            startTest(1901),
            idle,
            [&](HxDiagMainWindow& w) {
                firstLines = logLines(w);
                firstCount = firstLines.size();
                return true;
            },
            save,
            startTest(1901),
            idle,
            [&](HxDiagMainWindow& w) {
                secondLines = logLines(w).mid(firstCount);
                return true;
            },
            save,
            [&](HxDiagMainWindow& w) {
                savedTo = w.log().fileName();
                return true;
            },
            exitFromMenu(),
        };
        QCOMPARE(scripted::runProgram(), 0);
        QVERIFY(user.finished());
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join('\n')));
        QCOMPARE(user.fileDialogs, 1);
        QCOMPARE(user.boxes.filter(kUnsavedLog).size(), 0);
        QVERIFY(firstLines.filter("Passed").size() >= 1);
        QVERIFY(!secondLines.isEmpty());

        QCOMPARE(savedTo, dir.filePath("session.log"));
        QFile file(savedTo);
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
        const QStringList lines = QString::fromLatin1(file.readAll()).split('\n');
        // Blocks: heading, the lines, the closing rule of 43 "=".
        QVector<QStringList> blocks;
        QStringList* block = nullptr;
        for (const QString& line : lines) {
            if (line.startsWith("Log saved ")) {
                blocks.append(QStringList());
                block = &blocks.last();
            } else if (line == QString(43, '=')) {
                block = nullptr;
            } else if (block && !line.isEmpty()) {
                *block << line;
            }
        }
        QVERIFY2(blocks.size() == 2, qPrintable(lines.join(QLatin1Char(0x0a))));
        QCOMPARE(blocks[0], firstLines);
        QCOMPARE(blocks[1], secondLines);
    }

private:
    void savePciDump(const QString& vpdName) {
        QTemporaryDir dir;
        if (!vpdName.isEmpty())
            bootChangedMachine(dir, [&](QJsonObject& m) {
                QJsonArray adapters = m["adapters"].toArray();
                QJsonObject first = adapters[0].toObject();
                QJsonObject vpd = first["vpd"].toObject();
                vpd["name"] = vpdName;
                first["vpd"] = vpd;
                adapters[0] = first;
                m["adapters"] = adapters;
            });
        User user;
        user.answers = {{kUnsavedLog, "No"}};
        QStringList strays;
        closeStrays(user, strays);
        user.fileNames = QStringList{dir.filePath("dump"), dir.filePath("dump.csv")};
        QStringList page;
        auto saveDump = [](HxDiagMainWindow& w) {
            w.form().HxDiagDataTab->setCurrentWidget(w.form().ConfigTab);
            QTest::mouseClick(w.form().SaveToFileButton, Qt::LeftButton);
            return true;
        };
        user.steps = {
            started,
            [&](HxDiagMainWindow& w) {
                page = configPageTexts(w);
                return true;
            },
            saveDump,
            saveDump,
            exitFromMenu(),
        };
        QCOMPARE(scripted::runProgram(), 0);
        QVERIFY(user.finished());
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join('\n')));
        QCOMPARE(user.fileDialogs, 2);
        if (!vpdName.isEmpty()) QCOMPARE(page.first(), vpdName);
        QVERIFY(!page.first().isEmpty());

        QFile file(dir.filePath("dump.csv"));
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines) {
            QVERIFY2(line.endsWith(';'), qPrintable(line));
            const QStringList fields = dumpFields(line);
            QCOMPARE(fields.size(), 20);
            QCOMPARE(fields, page);
        }
    }

private slots:
    // Clicking another adapter selects it behind the busy box: the card
    // label shows its name, the configuration page its ids, the Test page
    // its own tests, and the log marks the change. A row that cannot be
    // selected changes nothing.
    void switchAdapters() {
        User user;
        // An adapter whose network driver does not answer says so once.
        user.answers = {{kUnsavedLog, "No"}, {"network driver does not answer", "OK"}};
        QStringList strays;
        closeStrays(user, strays);
        struct Seen {
            QString key, where, label, vpdName, vendorText, deviceText;
            QVector<int> tests;
            int busyBoxes;
            bool logged;
            bool selectable;
        };
        QVector<Seen> seen;
        int rows = 0;
        QString first;
        auto where = [](HxDiagMainWindow& w) {
            return QStringLiteral("%1:%2").arg(w.selectedInfo().Bus).arg(w.selectedInfo().Device);
        };
        auto click = [&](int row) {
            return [row](HxDiagMainWindow& w) {
                QListWidget* list = w.form().AdapterListBox;
                if (row >= list->count()) return true;
                w.form().HxDiagDataTab->setCurrentWidget(w.form().AdapterTab);
                list->scrollToItem(list->item(row));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
                return true;
            };
        };
        auto record = [&](int row) {
            return [&, row](HxDiagMainWindow& w) {
                if (row >= w.form().AdapterListBox->count()) return true;
                const bool selectable = w.form().AdapterListBox->item(row)->flags() & Qt::ItemIsSelectable;
                const QStringList log = logLines(w);
                const int sep = log.lastIndexOf(QRegularExpression(".* =+$"));
                seen << Seen{w.cardKey(w.selectedInfo()), where(w), w.cardLabelText(),
                             QString::fromLatin1(w.selectedInfo().VpdName), w.form().VendorIDText->text(),
                             w.form().DeviceIDText->text(), testNumbers(w), user.busyTexts.size(),
                             sep >= 0 && sep + 1 < log.size() && log[sep + 1].endsWith(w.cardLabelText()), selectable};
                return true;
            };
        };
        user.steps = {[&](HxDiagMainWindow& w) {
            if (!started(w)) return false;
            rows = w.form().AdapterListBox->count();
            first = where(w);
            return true;
        }};
        constexpr int kRows = 12;  // more than the machine lists
        for (int row = 0; row < kRows; ++row) user.steps << click(row) << record(row);
        user.steps << exitFromMenu();

        QCOMPARE(scripted::runProgram(), 0);
        QVERIFY(user.finished());
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join('\n')));
        QVERIFY(rows >= 3);
        QCOMPARE(seen.size(), rows);

        const CAdapterInfo& config = CAdapterInfo::instance();
        QString previous = first;
        int busy = 0, switches = 0;
        for (int row = 0; row < rows; ++row) {
            const Seen& s = seen[row];
            const QString what = QStringLiteral("row %1 (%2)").arg(row).arg(s.key);
            const bool changed = s.where != previous;
            if (changed) {
                ++switches;
                ++busy;
                QVERIFY2(s.selectable, qPrintable(what));
            }
            QVERIFY2(s.busyBoxes == busy, qPrintable(what));
            QVERIFY2(!s.vpdName.isEmpty() && s.label == s.vpdName, qPrintable(what + ": " + s.label));
            QVERIFY2(s.logged, qPrintable(what));
            QCOMPARE(s.vendorText, s.key.section(':', 0, 0));
            QCOMPARE(s.deviceText, s.key.section(':', 1, 1));
            // The Test page: the two special entries, then the adapter's own
            // entries in the data file's order (the normal mode leaves out
            // the advanced ones; the ASF loopback needs ASF firmware).
            QVector<int> own = s.tests.mid(2);
            QCOMPARE(s.tests.mid(0, 2), (QVector<int>{hx::kAllTestsEntry, hx::kConnectivityEntry}));
            QVector<int> wanted;
            for (int n : config.adapterTests(s.key))
                if (!config.testInfo(n)->advanced && (n != 102 || own.contains(102))) wanted << n;
            QVERIFY2(own == wanted, qPrintable(what));
            previous = s.where;
        }
        QVERIFY2(switches >= 2, "the machine lists at least three usable adapters");
        for (const QString& t : user.busyTexts) QCOMPARE(t, QString("Selecting the adapter ..."));
    }
};

QTEST_MAIN(ProgramSessionTest)
#include "program_session_test.moc"
