// The window's menu operations beyond the pages: the VPD and flash PROM
// menus, locating the adapter by its LEDs, help and about, the script entry
// of the File menu and the Test menu's entries.
#include <QActionGroup>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidget>

#include "config.h"
#include "dialoghelp.h"
#include "enginecalls.h"
#include "flashprom.h"
#include "mainwindow.h"
#include "messages.h"
#include "pagedialogs.h"
#include "splash.h"
#include "startup.h"
#include "startupcallbacks.h"
#include "vpddialog.h"

void HxDiagMainWindow::setupMenuPages() {
    ownPageDialogs_ = std::make_unique<hx::HxPageWidgetDialogs>(this);
    pageDialogs_ = ownPageDialogs_.get();
    refresh_.locate = [this] { locateTick(); };
    connect(testRun_, &hx::HxTestRun::testActionTriggered, this, [this](int) { testSlot(); });
}

QString HxDiagMainWindow::shortcutOwner(const QKeySequence& shortcut) const {
    for (QAction* top : menuBar()->actions()) {
        if (!top->menu()) continue;
        for (QAction* a : top->menu()->actions())
            if (a->actionGroup() != testActionGroup_ && !a->isSeparator() && a->shortcut() == shortcut)
                return QString(a->text()).remove(QLatin1Char('&'));
    }
    return QString();
}

// ---- VPD

void HxDiagMainWindow::vpdviewSlot() { hx::vpdView(this, *pageDialogs_); }
void HxDiagMainWindow::vpdEditSlot() { hx::vpdEdit(this, *pageDialogs_); }
void HxDiagMainWindow::vpdDelete() { hx::vpdDeleteKeywords(this, *pageDialogs_); }

// ---- flash PROM

hx::HxFlashHost HxDiagMainWindow::flashHost() {
    const CAdapterInfo& config = CAdapterInfo::instance();
    hx::HxFlashHost host;
    host.dialogs = pageDialogs_;
    host.enableControls = [this](bool on) { enableControls(on); };
    host.callbacks = programCallbacks();
    host.callbacks.CellMessage = nullptr;
    host.callbacks.CellPrint = nullptr;
    host.folder = config.underBasePath(config.flashPath());
    host.extensions = config.flashExts().mid(0, CAdapterInfo::kMaxExtensions);
    return host;
}

void HxDiagMainWindow::flashSaveSlot() {
    hx::HxFlashHost host = flashHost();
    hx::flashSave(host);
}
void HxDiagMainWindow::flashLoadSlot() {
    hx::HxFlashHost host = flashHost();
    hx::flashLoad(host);
}
void HxDiagMainWindow::flashClearSlot() {
    hx::HxFlashHost host = flashHost();
    hx::flashErase(host);
}

// ---- locate

bool HxDiagMainWindow::locating() const { return locateTimer_ && locateTimer_->isActive(); }

// The first click starts the blinking and leaves only the button usable,
// so no other adapter can be chosen meanwhile; the second ends it.
void HxDiagMainWindow::locateNIC_Slot() {
    if (!locateTimer_) return;
    if (!locateTimer_->isActive()) {
        enableControls(false);
        engine().LocateNIC(HXDG_LOCATE_START);
        locateTimer_->start(1000);
        ui.locateNIC_Btn->setText(hx::windowText("STOP_LOCATE_NIC"));
        ui.locateNIC_Btn->setEnabled(true);
    } else {
        enableControls(true);
        locateTimer_->stop();
        engine().LocateNIC(HXDG_LOCATE_STOP);
        ui.locateNIC_Btn->setText(hx::windowText("START_LOCATE_NIC"));
    }
    locateState_ = HXDG_LOCATE_NORMAL;
}

// The LEDs alternate every second between the locate pattern and their
// normal state, starting with the pattern.
void HxDiagMainWindow::locateTick() {
    locateState_ = locateState_ == HXDG_LOCATE_NORMAL ? HXDG_LOCATE_PATTERN : HXDG_LOCATE_NORMAL;
    engine().LocateNIC(HxDgLocateMode(locateState_));
}

// Closing the window ends a blinking that is still going on: the engine
// gives back its lock level and the LEDs their normal state.
void HxDiagMainWindow::stopLocating() {
    if (locating()) locateNIC_Slot();
}

// ---- help, about, script

void HxDiagMainWindow::helpContents() {
    HxDiagHelpDlgImpl dialog(CAdapterInfo::instance(), this);
    pageDialogs_->exec(dialog);
}

void HxDiagMainWindow::helpAbout() {
    const CAdapterInfo& config = CAdapterInfo::instance();
    HxSplash about(this, startup::programTitle(), config.underBasePath(config.splashScreen()), 0);
    pageDialogs_->exec(about);
}

void HxDiagMainWindow::fileOpen() { fileOpenScript(); }

// ---- the Test menu

// The entry chosen is the one whose action is on; it is switched off again,
// and its test is selected on the Test page and started.
void HxDiagMainWindow::testSlot() {
    if (testRun_->testRunning()) return;
    int chosen = -1;
    for (int k = 0; k < kTestEntries && chosen < 0; ++k) {
        QAction* a = testRun_->entryAction(k);
        if (a && a->isChecked() && testRun_->entryNumber(k) >= 0 && testRun_->entryItem(k)) chosen = k;
    }
    if (chosen < 0) {
        boxes_->critical(hx::windowText("TESTITEM_NOT_FOUND"));
        return;
    }
    QAction* action = testRun_->entryAction(chosen);
    action->setCheckable(false);
    action->setCheckable(true);
    const TestRecord* test = testInfo(testRun_->entryNumber(chosen));
    if (!test) {
        boxes_->critical(hx::windowText("TESTITEM_NOT_FOUND"));
        return;
    }
    if (test->advanced && !advanced_) return;
    showTestPage();
    QTreeWidgetItem* item = testRun_->entryItem(chosen);
    ui.TestCasesListView->setCurrentItem(item);
    testRun_->showTestCase(testRun_->entryNumber(chosen));
    ui.StartTestButton->setEnabled(true);
    StartTestSlot();
}
