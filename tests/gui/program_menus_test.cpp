// The VPD, flash PROM, locate, help and about entries and the Test menu of
// the whole program, with the real engine on the simulated machine: a flash
// PROM saved, loaded and erased (the machine's state file holds what was
// loaded), a VPD keyword written that a second start of the program still
// shows, every Test-menu entry starting its own test, the menus' shortcuts
// each firing one action, the LEDs blinking until the window closes, and
// pictures of the dialogs in English and German (build*/screenshots/).
#include <QtTest>

#include <QDirIterator>
#include <QFileDialog>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <cstdio>
#include <unistd.h>

#include "config.h"
#include "dialoghelp.h"
#include "enginecalls.h"
#include "messages.h"
#include "scripteduser.h"
#include "vpddialog.h"

using namespace scripted;

namespace {

const char kChildVariable[] = "NP_PAGES_TEST_CHILD";

// The start-up splash is modal too; it closes by itself.
bool startSplash(QDialog& d) {
    auto* splash = qobject_cast<HxSplash*>(&d);
    return splash && !splash->okButton()->isVisible();
}

void closeStrays(User& user, QStringList& strays) {
    user.unanswered = [&strays](QMessageBox& box) {
        strays << box.text();
        if (!box.buttons().isEmpty()) box.buttons().first()->click();
    };
}

// Chooses a menu entry of the window (the action by its object name).
User::Step choose(const char* actionName) {
    return [actionName](HxDiagMainWindow& w) {
        QAction* a = w.findChild<QAction*>(actionName);
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        return true;
    };
}

QStringList vpdRows(QDialog& d) {
    QStringList rows;
    auto* t = d.findChild<QTableWidget*>("VPDTable");
    for (int r = 0; t && r < t->rowCount(); ++r)
        if (t->item(r, 0)) rows << t->item(r, 0)->text() + "=" + t->item(r, 1)->text();
    return rows;
}

// The state files of the machine's flash PROMs.
QStringList flashStateFiles() {
    QStringList files;
    QDirIterator it(qEnvironmentVariable("NICPROBE_STATE_DIR"), {"flash-*.bin"});
    while (it.hasNext()) files << it.next();
    return files;
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The second start of the program in a process of its own: it shows the
// VPD and prints its rows.
int childShowsVpd() {
    qputenv("NICPROBE_LANG", "en_US");
    User user;
    user.answers = {{kUnsavedLog, "No"}};
    QStringList rows;
    user.otherDialog = [&](QDialog& d) {
        if (startSplash(d)) return;
        rows = vpdRows(d);
        d.reject();
    };
    user.steps = {started, choose("vpdDisplayAction"), [&](HxDiagMainWindow&) { return !rows.isEmpty(); },
                  exitFromMenu()};
    const int rc = runProgram();
    for (const QString& r : rows) std::printf("%s\n", qPrintable(r));
    return rc == 0 && user.finished() ? 0 : 1;
}

QMutex g_lock;
QVector<int> g_dispatched;
QVector<int> g_locate;

int32_t recordingDispatch(int32_t number, const HxDgRunOptions* options, const HxDgCallbacks* callbacks) {
    {
        QMutexLocker hold(&g_lock);
        g_dispatched.append(number);
    }
    return realEngine().CoreDispatch(number, options, callbacks);
}
QVector<int> dispatched() {
    QMutexLocker hold(&g_lock);
    return g_dispatched;
}
void recordingLocate(HxDgLocateMode mode) {
    g_locate.append(int(mode));
    realEngine().LocateNIC(mode);
}

}  // namespace

class ProgramMenusTest : public QObject {
    Q_OBJECT

    void dialogPictures(const QByteArray& lang);

private slots:
    void initTestCase() {
        QVERIFY(chdir(NP_RUN_DIR) == 0);
        qputenv("NICPROBE_LANG", "en_US");
        qunsetenv("NICPROBE_ADVANCED");
    }
    void cleanup() { engine() = realEngine(); }

    // Saved, loaded, erased: the loaded image is what the machine keeps
    // for the flash, and after the erase the flash holds only 0xFF.
    void flashSaveLoadEraseRoundTrip() {
        qputenv("NICPROBE_ADVANCED", "1");
        QTemporaryDir dir;
        User user;
        QStringList strays;
        closeStrays(user, strays);
        user.answers = {{kUnsavedLog, "No"},          {"was saved to", "OK"},      {"Load the", "Yes"},
                        {"was loaded from", "OK"},   {"Erase the flash PROM?", "Yes"},
                        {"before erasing", "No"},     {"was erased", "OK"}};
        user.fileNames = QStringList{dir.filePath("saved"), dir.filePath("image.bin")};
        QByteArray saved, image, afterLoad, afterErase;
        QString stateFile;
        user.steps = {
            started,
            choose("flashSaveAction"),
            [&](HxDiagMainWindow&) {
                saved = contents(dir.filePath("saved.bin"));
                if (saved.isEmpty()) return false;
                image = saved;
                for (int i = 0; i < image.size(); ++i) image[i] = char(i * 13 + (i >> 9));
                QFile f(dir.filePath("image.bin"));
                return f.open(QIODevice::WriteOnly) && f.write(image) == image.size();
            },
            choose("flashLoadAction"),
            [&](HxDiagMainWindow&) {
                if (!user.boxes.filter("was loaded from").size()) return false;
                for (const QString& f : flashStateFiles())
                    if (contents(f) == image) stateFile = f;
                afterLoad = contents(stateFile);
                return true;
            },
            choose("flashClearAction"),
            [&](HxDiagMainWindow&) { return user.boxes.filter("was erased").size() > 0; },
            exitFromMenu(),
        };
        QCOMPARE(runProgram(), 0);
        // An erase reaches the state file once the program lets go of the
        // adapter (a load, which programs after its erase, at its verify).
        afterErase = contents(stateFile);
        qunsetenv("NICPROBE_ADVANCED");
        QVERIFY2(user.finished(), qPrintable(QString("stopped at step %1; boxes: %2; strays: %3")
                                                 .arg(user.step).arg(user.boxes.join(" | "), strays.join(" | "))));
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join('\n')));
        QVERIFY(saved.size() >= 131072);
        QCOMPARE(user.fileDialogs, 2);
        QVERIFY2(!stateFile.isEmpty(), "no flash state file holds the loaded image");
        QCOMPARE(afterLoad, image);
        QCOMPARE(afterErase, QByteArray(image.size(), char(0xFF)));
    }

    // A keyword typed into an empty row of the edit dialog is in the
    // adapter's VPD when the program starts again in another process.
    void vpdEditPersistsOverARestart() {
        qputenv("NICPROBE_ADVANCED", "1");
        User user;
        QStringList strays;
        closeStrays(user, strays);
        user.answers = {{kUnsavedLog, "No"}};
        QStringList offered;
        bool edited = false;
        user.otherDialog = [&](QDialog& d) {
            if (startSplash(d)) return;
            auto* t = d.findChild<QTableWidget*>("VPDTable");
            if (!t) return d.reject();
            int row = 0;
            for (; row < t->rowCount(); ++row) {
                auto* keyword = qobject_cast<QLineEdit*>(t->cellWidget(row, 0));
                if (keyword->text().isEmpty()) break;
                offered << keyword->text();
            }
            QTest::keyClicks(t->cellWidget(row, 0), "v7");
            QTest::keyClicks(t->cellWidget(row, 1), "kept over a restart");
            edited = true;
            QTest::mouseClick(d.findChild<QPushButton*>("buttonOk"), Qt::LeftButton);
        };
        user.steps = {started, choose("vpdModifyAction"), [&](HxDiagMainWindow&) { return edited; }, exitFromMenu()};
        QCOMPARE(runProgram(), 0);
        qunsetenv("NICPROBE_ADVANCED");
        QVERIFY(user.finished());
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join('\n')));
        QVERIFY(!offered.contains("V7"));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, "vpd");
        env.insert("NICPROBE_SHM_PREFIX", env.value("NICPROBE_SHM_PREFIX", "nicprobe") + "-restart");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(out.split('\n').contains("V7=kept over a restart"), qPrintable(out));
        QVERIFY2(out.startsWith("Name="), qPrintable(out));
    }

    // Each entry of the Test menu selects its test on the Test page and
    // starts it: the engine is asked for one of that test's sub-tests.
    void testMenuEntriesStartTheirTests() {
        engine().CoreDispatch = recordingDispatch;
        User user;
        QStringList strays;
        closeStrays(user, strays);
        user.answers = {{kUnsavedLog, "No"}};
        struct Seen {
            QString entry;
            int number = -1;
            int selected = -1;
            bool testPage = false;
            int firstDispatch = -1;
        };
        QVector<Seen> seen;
        int k = 0, stage = 0, before = 0;
        QList<QAction*> entries;
        user.steps = {
            started,
            [&](HxDiagMainWindow& w) {
                entries = w.testActionGroup()->actions();
                return true;
            },
            [&](HxDiagMainWindow& w) {
                if (k >= entries.size()) return true;
                hx::HxTestRun& run = w.testRun();
                if (stage == 0) {
                    // The cancel pressed once ends even a test that runs
                    // until cancelled (1401-1408), also when it was pressed
                    // while the dispatch was only starting.
                    if (!idle(w)) return false;
                    w.form().HxDiagDataTab->setCurrentWidget(w.form().AdapterTab);
                    before = dispatched().size();
                    Seen s;
                    s.entry = entries[k]->text();
                    for (int e = 0; e < HxDiagMainWindow::kTestEntries; ++e)
                        if (run.entryAction(e) == entries[k]) s.number = run.entryNumber(e);
                    seen << s;
                    entries[k]->trigger();
                    seen.last().testPage = w.form().HxDiagDataTab->currentWidget() == w.form().TestTab;
                    QTreeWidgetItem* item = w.form().TestCasesListView->currentItem();
                    seen.last().selected = item ? item->data(0, Qt::UserRole).toInt() : -1;
                    stage = 1;
                    return false;
                }
                if (dispatched().size() == before && run.testRunning()) return false;
                if (dispatched().size() > before) seen.last().firstDispatch = dispatched()[before];
                if (run.testRunning()) w.CancelTestSlot();
                stage = 0;
                ++k;
                return false;
            },
            [](HxDiagMainWindow& w) { return idle(w); },
            exitFromMenu(),
        };
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        QVERIFY(seen.size() >= 5);
        for (const Seen& s : seen) {
            const TestRecord* test = CAdapterInfo::instance().testInfo(s.number);
            QVERIFY2(test, qPrintable(s.entry));
            QVERIFY2(s.testPage, qPrintable(s.entry));
            QCOMPARE(s.selected, s.number);
            QVector<int> subTests;
            for (const SubTestRecord& sub : test->subTests) subTests << sub.number;
            QVERIFY2(subTests.contains(s.firstDispatch),
                     qPrintable(QString("%1: dispatched %2").arg(s.entry).arg(s.firstDispatch)));
        }
    }

    // A shortcut belongs to one action only, the menus' own entries first;
    // a test whose accelerator is taken has none and the log says so once,
    // also after the adapter was selected again. The shortcut fires its
    // action, and no entry shows its accelerator twice.
    void shortcutsFireOneActionEach() {
        User user;
        QStringList strays;
        closeStrays(user, strays);
        user.answers = {{kUnsavedLog, "No"}};
        QMap<QString, QStringList> owners;  // shortcut -> actions
        QStringList texts, takenLines;
        bool viewOpened = false;
        user.otherDialog = [&](QDialog& d) {
            if (startSplash(d)) return;
            viewOpened = viewOpened || d.windowTitle() == "View VPD";
            d.reject();
        };
        user.steps = {
            started,
            [&](HxDiagMainWindow& w) {
                for (QAction* top : w.menuBar()->actions())
                    for (QAction* a : top->menu() ? top->menu()->actions() : QList<QAction*>()) {
                        texts << a->text();
                        if (!a->shortcut().isEmpty()) owners[a->shortcut().toString()] << a->text();
                    }
                // The same adapter listed and its tests built again.
                w.testRun().setupTestList(w.cardKey(w.selectedInfo()));
                w.activateWindow();
                QApplication::setActiveWindow(&w);
                QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
                return true;
            },
            [&](HxDiagMainWindow& w) {
                takenLines = logLines(w).filter(" belongs to ");
                return viewOpened;
            },
            exitFromMenu(),
        };
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        for (auto it = owners.cbegin(); it != owners.cend(); ++it)
            QVERIFY2(it.value().size() == 1, qPrintable(it.key() + ": " + it.value().join(", ")));
        QCOMPARE(owners.value("Ctrl+Shift+V"), QStringList{"&View VPD..."});
        for (const QString& t : texts) QVERIFY2(!t.contains("(Ctrl"), qPrintable(t));
        QVERIFY2(!takenLines.isEmpty(), "no test lost its accelerator");
        QVERIFY2(!takenLines.filter("Ctrl+Shift+V").isEmpty(), qPrintable(takenLines.join('\n')));
        QStringList unique = takenLines;
        for (QString& l : unique) l = l.section(' ', 5);  // without the time stamp
        unique.removeDuplicates();
        QCOMPARE(unique.size(), takenLines.size());
    }

    // Locating blinks the LEDs (start, then pattern and normal in turn
    // every second) with every other control off, and closing the window
    // ends it.
    void locateBlinksUntilTheWindowCloses() {
        engine().LocateNIC = recordingLocate;
        User user;
        user.answers = {{kUnsavedLog, "No"}};
        bool listOff = false, buttonOn = false;
        QString buttonText;
        user.steps = {
            started,
            [](HxDiagMainWindow& w) {
                QTest::mouseClick(w.form().locateNIC_Btn, Qt::LeftButton);
                return true;
            },
            [&](HxDiagMainWindow& w) {
                if (g_locate.size() < 4) return false;
                listOff = !w.form().AdapterListBox->isEnabled();
                buttonOn = w.form().locateNIC_Btn->isEnabled();
                buttonText = w.form().locateNIC_Btn->text();
                w.close();
                return true;
            },
        };
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        QVERIFY(listOff);
        QVERIFY(buttonOn);
        QCOMPARE(buttonText, QString("Stop locating"));
        QVERIFY(g_locate.size() >= 5);
        QCOMPARE(g_locate.mid(0, 4), (QVector<int>{1, 2, 3, 2}));
        QCOMPARE(g_locate.last(), 0);
        QCOMPARE(g_locate.count(0), 1);
    }

    // Help shows the help pages in the help browser, About the about box.
    void helpAndAbout() {
        User user;
        user.answers = {{kUnsavedLog, "No"}};
        QString helpText;
        bool about = false;
        user.otherDialog = [&](QDialog& d) {
            if (startSplash(d)) return;
            if (auto* help = qobject_cast<HxDiagHelpDlgImpl*>(&d)) {
                helpText = help->findChild<QTextBrowser*>("HelpTextBrowser")->toPlainText();
                d.accept();
            } else if (auto* box = qobject_cast<HxSplash*>(&d)) {
                about = true;
                QTest::mouseClick(box->okButton(), Qt::LeftButton);
            }
        };
        user.steps = {started, choose("helpManualAction"), [&](HxDiagMainWindow&) { return !helpText.isEmpty(); },
                      choose("helpAboutAction"), [&](HxDiagMainWindow&) { return about; }, exitFromMenu()};
        QCOMPARE(runProgram(), 0);
        QVERIFY(user.finished());
        QVERIFY2(helpText.contains("Getting started"), qPrintable(helpText.left(200)));
    }

    void dialogPicturesEnglish() { dialogPictures("en_US"); }
    void dialogPicturesGerman() { dialogPictures("de_DE"); }
};

// Each dialog of the VPD, flash, help and about entries as a picture:
// build*/screenshots/dialog-<language>-<name>.png.
void ProgramMenusTest::dialogPictures(const QByteArray& lang) {
    qputenv("NICPROBE_LANG", lang);
    qputenv("NICPROBE_ADVANCED", "1");
    const QString out = QDir(NP_RUN_DIR "/..").absoluteFilePath("screenshots");
    QVERIFY(QDir().mkpath(out));
    const bool german = lang.startsWith("de");
    User user;
    user.answers = {{german ? "ungespeicherte" : kUnsavedLog, german ? "Nein" : "No"},
                    {german ? "Flash-PROM löschen?" : "Erase the flash PROM?", german ? "Nein" : "No"}};
    QStringList strays;
    QStringList written;
    QString name;
    auto picture = [&](QWidget& w, const QString& what) {
        const QString file = QString("%1/dialog-%2-%3.png").arg(out, QString::fromLatin1(lang.left(2)), what);
        if (w.grab().save(file)) written << file;
    };
    user.seen = [&](QWidget& w) {
        if (auto* d = qobject_cast<QDialog*>(&w); d && startSplash(*d)) return;
        if (qobject_cast<QMessageBox*>(&w)) {
            if (!static_cast<QMessageBox&>(w).text().contains(german ? "Flash-PROM löschen" : "Erase the flash"))
                return;
            picture(w, "flash-erase-confirm");
        } else {
            picture(w, name);
        }
    };
    // The edit adds a keyword, so that the delete has one to offer.
    user.otherDialog = [&](QDialog& d) {
        if (startSplash(d)) return;
        auto* table = d.findChild<QTableWidget*>("VPDTable");
        if (auto* about = qobject_cast<HxSplash*>(&d)) {
            QTest::mouseClick(about->okButton(), Qt::LeftButton);
        } else if (name == "vpd-edit" && table) {
            int row = 0;
            while (!qobject_cast<QLineEdit*>(table->cellWidget(row, 0))->text().isEmpty()) ++row;
            QTest::keyClicks(table->cellWidget(row, 0), "v7");
            qobject_cast<QLineEdit*>(table->cellWidget(row, 1))->setText(german ? "Zuletzt geprüft" : "Last checked");
            QTest::mouseClick(d.findChild<QPushButton*>("buttonOk"), Qt::LeftButton);
        } else {
            d.reject();
        }
    };
    closeStrays(user, strays);
    auto open = [&](const char* action, const char* what) {
        return User::Step([&name, action, what](HxDiagMainWindow& w) {
            name = QString::fromLatin1(what);
            return choose(action)(w);
        });
    };
    user.steps = {started,
                  open("vpdModifyAction", "vpd-edit"),
                  open("vpdDisplayAction", "vpd-view"),
                  open("vpdDeleteKeywordsAction", "vpd-delete"),
                  open("flashSaveAction", "flash-save-file"),
                  open("flashClearAction", "flash-erase"),
                  open("helpManualAction", "help"),
                  open("helpAboutAction", "about"),
                  exitFromMenu()};
    QCOMPARE(runProgram(), 0);
    qunsetenv("NICPROBE_ADVANCED");
    qputenv("NICPROBE_LANG", "en_US");
    QVERIFY(user.finished());
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join('\n')));
    QCOMPARE(written.size(), 7);
    for (const QString& f : written) QVERIFY(QFileInfo(f).size() > 0);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("vpd")) {
        if (chdir(NP_RUN_DIR) != 0) return 2;
        return childShowsVpd();
    }
    ProgramMenusTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "program_menus_test.moc"
