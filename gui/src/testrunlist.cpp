// The test page's list: the selected adapter's test entries, their menu
// actions, and the sub-test widgets of the chosen entry.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "config.h"
#include "log.h"
#include "messages.h"
#include "testrun.h"

namespace hx {

// The actions are children of the action group and would stay there, so each one is deleted here.
// The list items are only forgotten: the tree widget owns them, and setupTestList() clears it
// afterwards.
void HxTestRun::clearEntries() {
    for (Entry& e : m_entries) {
        if (e.action) {
            if (m_w.testMenu) m_w.testMenu->removeAction(e.action);
            if (m_w.testActions) m_w.testActions->removeAction(e.action);
            delete e.action;
        }
        e = Entry{};
    }
}

// Without a predecessor the item goes to the end of the list, otherwise directly below it. The
// number stored under Qt::UserRole is what SelectTestCaseSlot() reads back.
QTreeWidgetItem* HxTestRun::addListItem(int number, const TestRecord& test, QTreeWidgetItem* after) {
    auto* item = after ? new QTreeWidgetItem(m_w.list, after) : new QTreeWidgetItem(m_w.list);
    item->setText(0, windowText(test.testName.toUtf8().constData()));
    item->setIcon(0, QIcon(m_host.underBasePath(test.pixmap)));
    item->setData(0, Qt::UserRole, number);
    return item;
}

// A shortcut belongs to one action: Qt fires none of two actions that share
// one. The window's own menu entries keep theirs, and of two tests with one
// accelerator the first in the list keeps it. The menu shows the shortcut
// beside the entry itself, so the text does not repeat it.
QAction* HxTestRun::addMenuAction(const TestRecord& test, QVector<QPair<QKeySequence, QString>>& taken) {
    const QString entry = windowText(test.menuEntry.toUtf8().constData());
    const QKeySequence accel(windowText(test.accel.toUtf8().constData()));
    auto* action = new QAction(m_w.testActions);
    action->setCheckable(true);
    action->setIconText(entry);
    // This text also names the test in the taken list and in the log.
    action->setText(QString(entry).remove(QLatin1Char('&')));
    if (!accel.isEmpty()) {
        QString owner = m_host.shortcutOwner(accel);
        // The owner is looked up here only while it is empty, so a window entry found above wins
        // over an earlier test.
        for (const auto& [sequence, holder] : taken)
            if (owner.isEmpty() && sequence == accel) owner = holder;
        if (owner.isEmpty()) {
            action->setShortcut(accel);
            taken.append({accel, action->text()});
        } else {
            logTakenAccelerator(action->text(), accel, owner);
        }
    }
    if (m_w.testMenu) m_w.testMenu->addAction(action);
    return action;
}

// Once per test and accelerator for the whole session, not at every
// selection of an adapter.
void HxTestRun::logTakenAccelerator(const QString& test, const QKeySequence& accel, const QString& owner) {
    const QString shortcut = accel.toString(QKeySequence::NativeText);
    const QString mark = shortcut + QLatin1Char('\n') + test;
    if (m_takenReported.contains(mark)) return;
    m_takenReported.insert(mark);
    // Logging is switched on for this one message, then put back to its former state.
    const bool was = m_log.logging();
    m_log.setLogging(true);
    m_log.logMessage(windowText("TEST_ACCEL_TAKEN %1 %2 %3").arg(shortcut, test, owner));
    m_log.setLogging(was);
}

void HxTestRun::setupTestList(const QString& adapterKey) {
    clearEntries();
    for (HxSubTestView* w : m_w.subTests)
        if (w) w->setShown(false);
    if (m_w.baseBox) m_w.baseBox->setTitle(QString());
    // Clearing the list deletes its items. A new item could get the old one's address, and
    // SelectTestCaseSlot() would then take it for the one already shown.
    m_lastSelected = nullptr;
    m_w.list->clear();

    const std::optional<QVector<int>> numbers = m_host.adapterTests(adapterKey);
    if (!numbers) {
        m_host.critical(windowText("TESTCASE_LIST_FAILED"));
        return;
    }
    QTreeWidgetItem* last = nullptr;
    QTreeWidgetItem* allTestsItem = nullptr;
    QVector<QPair<QKeySequence, QString>> taken;  // accelerators the list gave out, and to whom
    // These two entries lead the list. They get neither a menu action nor a slot in m_entries.
    for (int special : {kAllTestsEntry, kConnectivityEntry})
        if (const TestRecord* t = describedTest(special)) {
            last = addListItem(special, *t, last);
            if (special == kAllTestsEntry) allTestsItem = last;
        }

    // m_entries has room for 32 tests, so numbers beyond that are dropped.
    const int count = std::min<int>(numbers->size(), kTestEntries);
    // k is the position in the adapter's numbers, not the row in the list. A skipped test leaves
    // its slot empty: with 101, 102, 103 and no ASF support, slot 1 keeps number -1 and slot 2
    // holds 103.
    for (int k = 0; k < count; ++k) {
        const int number = (*numbers)[k];
        // The ASF loopback needs the firmware only ASF-capable chips carry.
        if (number == 102 && !m_host.selectedCardAsfCapable()) continue;
        const TestRecord* test = describedTest(number);
        if (!test) {
            m_host.critical(windowText("TESTITEM_NOT_FOUND"));
            // An unknown number ends the list, but the entries added before it stay usable.
            break;
        }
        if (test->advanced && !m_host.advancedMode()) continue;
        last = addListItem(number, *test, last);
        QAction* action = addMenuAction(*test, taken);
        connect(action, &QAction::triggered, this, [this, number] { emit testActionTriggered(number); });
        m_entries[k] = Entry{number, action, last};
    }
    if (allTestsItem) m_w.list->setCurrentItem(allTestsItem);
    m_w.list->setEnabled(true);
}

void HxTestRun::showTestCase(int testNumber) {
    const TestRecord* test = describedTest(testNumber);
    if (!test) return;
    // With nine sub-tests the box appears and only the first seven are filled in, since there are
    // no more widgets.
    int subTests = test->subTests.size();
    if (subTests > kSubTestWidgets) {
        m_host.critical(windowText("TOO_MANY_SUBTEST_CASES"));
        subTests = kSubTestWidgets;
    }
    if (m_w.baseBox) m_w.baseBox->setTitle(windowText(test->testName.toUtf8().constData()));
    // All rows are reset first, so that going from a test with seven sub-tests to one with three
    // leaves the last four hidden and unchecked.
    for (HxSubTestView* w : m_w.subTests) {
        if (!w) continue;
        w->setResultImage(imagePath(kEmptyImage));
        w->setResultText(QString());
        w->setProgress(0);
        w->setChecked(false);
        w->setShown(false);
    }
    // All visible names share the smallest fitted size; 0 means none seen yet. Fitted sizes of 12,
    // 9 and 10 give 12, 9, 9, so every row gets 9.
    int fontSize = 0;
    for (int k = 0; k < subTests; ++k) {
        HxSubTestView* w = m_w.subTests[k];
        if (!w) continue;
        const SubTestRecord& sub = test->subTests[k];
        // The name has to be set before the fitted size is read below, because setTestName() is
        // what determines that size.
        w->setTestName(windowText(sub.label.toUtf8().constData()));
        w->setTestCase(sub.number);
        w->setTotalSteps(100);
        w->setChecked(true);
        w->setShown(true);
        fontSize = fontSize == 0 ? w->fittedNameFontSize() : std::min(fontSize, w->fittedNameFontSize());
    }
    // This needs a second pass, as the smallest size is known only once every name has been set.
    for (HxSubTestView* w : m_w.subTests)
        if (w && w->isShown()) w->setTestNameFontSize(fontSize);
}

void HxTestRun::SelectTestCaseSlot(QTreeWidgetItem* item) {
    // Choosing the same item again must not reach showTestCase(), which would wipe the result
    // marks and check all sub-tests again.
    if (!item || item == m_lastSelected) return;
    m_lastSelected = item;
    const int number = item->data(0, Qt::UserRole).toInt();
    showTestCase(number);
    if (m_w.startButton) m_w.startButton->setEnabled(true);
    const TestRecord* test = describedTest(number);
    // The loop controls are enabled only for a described test whose allowLoop is exactly 1. The
    // check box keeps its state even when disabled.
    const bool loop = test && test->allowLoop == 1;
    for (QWidget* w : {static_cast<QWidget*>(m_w.loopInfinite), static_cast<QWidget*>(m_w.loopCountLabel),
                       static_cast<QWidget*>(m_w.loopCountValue)})
        if (w) w->setEnabled(loop);
}

}  // namespace hx
