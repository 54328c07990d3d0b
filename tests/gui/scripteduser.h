// A scripted user for the program-level tests: it drives the real start-up
// flow with the real engine on the simulated machine, answers every message
// box by clicking one of its buttons and every file dialog by choosing a
// name, as a person would, and steps through a list of actions between them.
#pragma once
#include <QtTest>

#include <QApplication>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QJsonDocument>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

#include "dialogstatus.h"
#include "dialogwidgets.h"
#include "mainwindow.h"
#include "splash.h"
#include "startup.h"
#include "testrun.h"

namespace scripted {

// Writes the run directory's machine with `change` applied into `dir` and
// makes the program boot it.
inline void bootChangedMachine(const QTemporaryDir& dir, const std::function<void(QJsonObject&)>& change) {
    QFile in(QStringLiteral(NP_RUN_DIR "/machine.json"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QJsonObject machine = QJsonDocument::fromJson(in.readAll()).object();
    QVERIFY(!machine.isEmpty());
    change(machine);
    const QString path = dir.filePath(QStringLiteral("machine.json"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(machine).toJson());
    qputenv("NICPROBE_MACHINE", QFile::encodeName(path));
    // A fresh state directory: what an earlier boot of this process wrote
    // (the VPD EEPROM, the flash) would outlive the changed description.
    qputenv("NICPROBE_STATE_DIR", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("state"))));
}


// The user's answer to a box whose text contains `text`: the button to click.
struct Answer {
    QString text;
    QString button;
};

// Steps through `steps` while the program runs (inside its event loop and
// the loops of its boxes); every tick first answers an open message box or
// file dialog.
class User : public QObject {
public:
    using Step = std::function<bool(HxDiagMainWindow&)>;  // true: done, go on
    QVector<Answer> answers;
    QVector<Step> steps;
    QStringList boxes;  // the text of every box answered, in order
    std::function<void(QMessageBox&)> unanswered;
    // The names chosen in file dialogs, one per dialog in order; a dialog
    // beyond them is cancelled.
    QStringList fileNames;
    int fileDialogs = 0;  // dialogs seen
    // The status text of every busy box that was shown.
    QStringList busyTexts;
    // Every modal window once, when it is first seen (to read or picture it).
    std::function<void(QWidget&)> seen;
    // A modal dialog that is neither a message box nor a file dialog: the
    // user's part in it, which ends by closing it.
    std::function<void(QDialog&)> otherDialog;
    int step = 0;

    // Two timers: a step that opens a box runs inside its timer's slot, and
    // the toolkit does not fire a timer again from within its own slot.
    User() {
        connect(&boxTimer_, &QTimer::timeout, this, [this] { answerDialog(); });
        connect(&stepTimer_, &QTimer::timeout, this, [this] { nextStep(); });
        boxTimer_.start(20);
        stepTimer_.start(20);
        qApp->installEventFilter(this);
    }
    ~User() override { qApp->removeEventFilter(this); }
    bool finished() const { return step >= steps.size(); }

protected:
    // A busy box lives only while a selection runs on the window thread,
    // so it is seen when it shows, not by a later tick.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* busy = qobject_cast<BusyStatusBox*>(watched)) busyTexts << busy->statusText();
        return false;
    }

private:
    QTimer boxTimer_, stepTimer_;

    QVector<QPointer<QWidget>> seenWindows_;

    void answerDialog() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && seen &&
            std::none_of(seenWindows_.begin(), seenWindows_.end(), [&](const QPointer<QWidget>& p) { return p == modal; })) {
            seenWindows_.append(modal);
            seen(*modal);
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (!dialog->isVisible()) return;
            const int k = fileDialogs++;
            if (k >= fileNames.size()) {
                dialog->reject();
                return;
            }
            // Typed into the name field, then Save (or Open), as a person does.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name)
                name->setText(fileNames[k]);
            else
                dialog->selectFile(fileNames[k]);
            QMetaObject::invokeMethod(dialog, "accept");
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            if (auto* other = qobject_cast<QDialog*>(modal); other && other->isVisible() && otherDialog) otherDialog(*other);
            return;
        }
        if (!box->isVisible()) return;
        const QString text = box->text();
        QString wanted;
        for (const Answer& a : answers)
            if (text.contains(a.text)) {
                wanted = a.button;
                break;
            }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == wanted) {
                boxes << text;
                b->click();
                return;
            }
        // A box this user has no answer for stays open.
        if (unanswered) unanswered(*box);
    }

    void nextStep() {
        HxDiagMainWindow* window = startup::mainWindow();
        if (!window || finished() || QApplication::activeModalWidget()) return;
        if (steps[step](*window)) ++step;
    }
};

inline int runProgram() {
    return startup::runInApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
}

inline QTreeWidgetItem* testItem(HxDiagMainWindow& w, int number) {
    QTreeWidget* list = w.form().TestCasesListView;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == number) return list->topLevelItem(i);
    return nullptr;
}

// The entry numbers of the Test page's list, in order.
inline QVector<int> testNumbers(HxDiagMainWindow& w) {
    QVector<int> numbers;
    QTreeWidget* list = w.form().TestCasesListView;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        numbers << list->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    return numbers;
}

inline QStringList logLines(HxDiagMainWindow& w) {
    QStringList lines;
    for (int i = 0; i < w.form().LogfileListBox->count(); ++i) lines << w.form().LogfileListBox->item(i)->text();
    return lines;
}

// From now on every line the window logs goes to `lines` as well, also the
// ones the log page's list (which keeps the last 100) drops again.
inline void recordLog(HxDiagMainWindow& w, QStringList& lines) {
    QListWidget* list = w.form().LogfileListBox;
    lines = logLines(w);
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                     [list, &lines](const QModelIndex&, int first, int last) {
                         for (int r = first; r <= last; ++r) lines << (list->item(r) ? list->item(r)->text() : QString());
                     });
}

// The start-up is over: the splash is gone and an adapter is selected.
inline bool started(HxDiagMainWindow& w) { return !w.findChild<HxSplash*>() && w.selectedCardIndex() >= 0; }

// Chooses a test on the Test page and presses Start.
inline User::Step startTest(int number, bool loop = false) {
    return [number, loop](HxDiagMainWindow& w) {
        w.form().HxDiagDataTab->setCurrentWidget(w.form().TestTab);
        QTreeWidgetItem* item = testItem(w, number);
        if (!item) return false;
        w.form().TestCasesListView->setCurrentItem(item);
        w.form().LoopInfiniteTests->setChecked(loop);
        QTest::mouseClick(w.form().StartTestButton, Qt::LeftButton);
        return true;
    };
}

// No job is queued or runs and the run has ended (its last result shown).
inline bool idle(HxDiagMainWindow& w) { return !w.jobRunning() && !w.testRun().testRunning(); }

inline User::Step exitFromMenu() {
    return [](HxDiagMainWindow& w) {
        w.form().fileExitAction->trigger();
        return true;
    };
}

const QString kUnsavedLog = QStringLiteral("The log has unsaved lines");
const QString kStillRunning = QStringLiteral("A test is still running");

}  // namespace scripted
