// The window as a whole: construction, texts, the advanced or normal mode,
// the timers and the ways out (exit action and closing the window).
#include "mainwindow.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "adapterlist.h"
#include "commandline.h"
#include "connectivity.h"
#include "config.h"
#include "dialogboxes.h"
#include "log.h"
#include "logoutput.h"
#include "dialogwidgets.h"
#include "messages.h"
#include "netpages.h"
#include "sensorpage.h"
#include "question.h"
#include "startup.h"

namespace {
// The window is laid out for this size; the form does not shrink below its
// own minimum, so that is what the window starts at.
constexpr int kStartWidth = 635;
constexpr int kStartHeight = 466;

void setKeyText(QLabel* label, const char* key) { label->setText(hx::windowText(key)); }
}  // namespace


// Parent window and title are looked up at each call, so Boxes needs no pointer to the window.
void HxDiagMainWindow::Boxes::critical(const QString& text) {
    hx::showBox(startup::mainWindow(), QMessageBox::Critical, startup::programTitle(), text);
}
void HxDiagMainWindow::Boxes::information(const QString& text) {
    hx::showBox(startup::mainWindow(), QMessageBox::Information, startup::programTitle(), text);
}

// The order of the steps matters. advanced_ is read first because SetupMode chooses pages and menu
// entries by it; the pages and timers must exist before tabChanged is connected; and the texts
// come last, when the widgets they go to have been created.
HxDiagMainWindow::HxDiagMainWindow(QWidget* parent) : HxDiagMainWindowBase(parent) {
    advanced_ = startup::advancedMode();
    setWindowTitle(startup::programTitle());
    std::fill(std::begin(rowTable_), std::end(rowTable_), -1);

    // The monitor page's status table: plain cells on white, no headers.
    auto* table = ui.StateTable;
    table->setColumnCount(2);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    // Both columns share the table's width equally and follow it when the window is resized.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    QPalette white = table->palette();
    white.setColor(QPalette::Base, Qt::white);
    table->setPalette(white);
    ui.MibTable->setPalette(white);
    ui.MibTable->verticalHeader()->hide();

    // The view does not take ownership of a delegate; the list as its parent deletes it.
    ui.AdapterListBox->setItemDelegate(new AdapterListDelegate(ui.AdapterListBox));
    ui.AdapterListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui.AdapterListBox->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The test names keep their width when the page makes room for the
    // sub-tests: the column follows its texts and the list scrolls sideways.
    ui.TestCasesListView->header()->setStretchLastSection(false);
    ui.TestCasesListView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui.TestCasesListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A button group is exclusive by default, so Repeater and Monitor switch each other off, and
    // likewise the two ports. The numbers are the ids by which the group reports the choice: 0 for
    // Repeater and port A, 1 for Monitor and port B.
    modeGroup_ = new QButtonGroup(this);
    modeGroup_->addButton(ui.Repeater, 0);
    modeGroup_->addButton(ui.Monitor, 1);
    portGroup_ = new QButtonGroup(this);
    portGroup_->addButton(ui.PortA, 0);
    portGroup_->addButton(ui.PortB, 1);

    // The seven sub-test rows share one object name, as the test page
    // addresses them by position only. They and the test menu's group are
    // handed to the test run (setupRuns), so they exist before it.
    auto* rows = new QVBoxLayout(ui.BaseTestBox);
    // The loop variable is a reference, so the new rows land in subTests_ itself. A hidden row
    // takes no room in the layout, and the equal stretch of 1 divides the height among the rows
    // that are shown.
    for (auto& row : subTests_) {
        row = new HxTestProgress(ui.BaseTestBox);
        row->setObjectName("HxTestCase[k]");
        row->hide();
        rows->addWidget(row, 1);
    }
    // Exclusive: of the checkable actions in this group at most one is checked at a time.
    testActionGroup_ = new QActionGroup(this);
    testActionGroup_->setExclusive(true);

    SetupMode();
    SetupTimer();
    setupRuns();
    setupPages();
    setupMenuPages();

    // Connected only now because inserting or removing a tab, as SetupMode does, can emit
    // currentChanged, and tabChanged uses the timers without a null check.
    connect(ui.HxDiagDataTab, &QTabWidget::currentChanged, this, &HxDiagMainWindow::tabChanged);
    // pressed acts when the button goes down, not when it is released, so a cancel takes effect at
    // the earliest moment.
    connect(ui.CancelTestButton, &QPushButton::pressed, this, [this] { CancelTestSlot(); });
    connect(ui.MonitorCancelButton, &QPushButton::pressed, this, [this] { CancelTestSlot(); });
    connect(ui.StartTestButton, &QPushButton::pressed, this, [this] { StartTestSlot(); });

    resize(kStartWidth, kStartHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        // Centres the window by its size after the resize. On a 1920 by 1080 screen a window of
        // 635 by 466 goes to x = 960 - 317 = 643 and y = 540 - 233 = 307.
        move(desk.width() / 2 - width() / 2, desk.height() / 2 - height() / 2);
    }

    QFont courier("Courier");
    courier.setPointSizeF(8.5);
    ui.LogfileListBox->setFont(courier);
    QFont arial("Arial");
    arial.setPointSize(7);
    ui.TestCasesListView->setFont(arial);


    // This runs after SetupMode, so in normal mode the loops no longer reach the actions it took
    // out of these menus. The open action is switched off by name below, since its menu may not
    // hold it any more.
    for (QAction* a : ui.flashMenu->actions()) a->setEnabled(false);
    for (QAction* a : ui.vpdMenu->actions()) a->setEnabled(false);
    ui.allTests->setEnabled(false);
    ui.fileOpenAction->setEnabled(false);
    // Only advanced mode has a command line; in normal mode the pointer is null.
    if (advancedLineEdit_) advancedLineEdit_->setEnabled(false);

    applyFonts();
    languageChange();
    // Cleared as the last step, so it tells that the constructor ran to its end.
    constructionFailed_ = false;
}

// The test run goes first: it removes its menu actions from the window's
// action group and holds the log and the output view, all of which the
// window's members and children take with them.
HxDiagMainWindow::~HxDiagMainWindow() {
    stopLocating();
    delete commandLine_;  // waits for a script thread
    commandLine_ = nullptr;
    delete testRun_;
    // Nulled because jobRunning tests this pointer and must not follow it to a deleted object
    // during the rest of the teardown.
    testRun_ = nullptr;
}

void HxDiagMainWindow::resizeEvent(QResizeEvent* e) {
    HxDiagMainWindowBase::resizeEvent(e);
    // The null check covers a resize at a time when there are no net pages.
    if (netPages_) netPages_->setColumnWidths();
}

// Label fonts of the configuration and general pages.
void HxDiagMainWindow::applyFonts() {
    for (QGroupBox* box : {ui.Pci_ID_Box, ui.PCIDataBox, ui.MiscellaneousBox}) {
        for (QLabel* l : box->findChildren<QLabel*>()) {
            QFont f = l->font();
            f.setPointSize(10);
            l->setFont(f);
            // The object name decides the alignment: captions such as IrqLabel end in "Label" and
            // stand at the right, next to their values, and the other labels are centred. A new
            // label on these boxes must follow that naming.
            const bool name = l->objectName().endsWith("Label");
            l->setAlignment((name ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter);
        }
    }
    for (QGroupBox* box : {ui.DiagInfoBox, ui.NetDrvInfoBox, ui.NetAdapterSettingBox}) {
        QFont title("Arial", 9, QFont::Bold);
        // Children inherit a box's font, so this makes the labels bold too. That is why the loop
        // below gives each label its own size and takes the bold off again; the box font has to be
        // set before it.
        box->setFont(title);
        for (QLabel* l : box->findChildren<QLabel*>()) {
            QFont f = l->font();
            f.setPointSize(8);
            f.setBold(false);
            l->setFont(f);
            // A row never gets less than its text's height: the page's
            // margins give way instead of the texts.
            l->setMinimumHeight(QFontMetrics(f).height());
        }
        // The search also finds the box's own layout, not only the nested ones. The line after the
        // loop then gives that one 2 pixels above and below, so it has to stay behind the loop.
        for (QLayout* grid : box->findChildren<QLayout*>()) {
            grid->setContentsMargins(4, 0, 4, 0);
            grid->setSpacing(1);
        }
        if (box->layout()) box->layout()->setContentsMargins(4, 2, 4, 2);
    }
    if (QLayout* general = ui.GeneralTab->layout()) {
        general->setContentsMargins(6, 2, 6, 2);
        general->setSpacing(2);
    }
}

// Finds a page by its object name. The advanced page is answered from its pointer, the others by a
// search through all descendants of the tab widget; the result is null when nothing has that name.
QWidget* HxDiagMainWindow::page(const char* objectName) const {
    if (advancedTab_ && qstrcmp(objectName, "AdvancedTab") == 0) return advancedTab_;
    return ui.HxDiagDataTab->findChild<QWidget*>(objectName);
}

// A run is busy from its start to its end, also between two sub-tests and
// in the pause between loop passes, when the worker is not in the engine.
bool HxDiagMainWindow::jobRunning() const {
    // The second condition covers engine work that does not belong to a test run.
    return (testRun_ && testRun_->testRunning()) || state_.engineBusy;
}

// Sets the fixed texts from the catalogue, once at the end of the constructor. The function also
// resets several value labels, so calling it later wipes the driver and link data shown, which
// then have to be filled in again.
void HxDiagMainWindow::languageChange() {
    ui.AdapterListBox->setToolTip(hx::windowText("INSTALLED_ADAPTERS %1").arg(QStringLiteral("Tarrow")));
    ui.allTestBtn->setText(hx::windowText("PERFORM_ALL_TESTS"));
    ui.allTestBtn->setToolTip(hx::windowText("START_ALL_TESTS_FOR_SEL_ADAPTER"));
    ui.ConnectivityTestBtn->setText(hx::windowText("CONNECTIVITY_TEST"));
    ui.ConnectivityTestBtn->setToolTip(hx::windowText("START_CONNECTIVITY_TEST_FOR_SEL_ADAPTER"));
    auto* tabs = ui.HxDiagDataTab;
    const struct { QWidget* page; const char* key; } tabKeys[] = {
        {ui.AdapterTab, "ADAPTERS"},       {ui.TestTab, "TESTS"},       {ui.MonTab, "REPEATER_MONITOR"},
        {ui.ConfigTab, "CONFIGURATION"},   {ui.SensorTab, "SENSORS"},   {ui.LogfileTab, "LOGFILE"},
        {ui.GeneralTab, "GENERAL"},        {ui.MibTab, "STATISTIC_COUNTER"}, {advancedTab_, "ADVANCED"},
    };
    for (const auto& t : tabKeys) {
        // Two cases are skipped with -1: the advanced page, whose pointer is null in normal mode,
        // and the monitor page, which SetupMode has taken out of the tabs there.
        const int i = t.page ? tabs->indexOf(t.page) : -1;
        if (i >= 0) tabs->setTabText(i, hx::windowText(t.key));
    }
    ui.LoopInfiniteTests->setText(hx::windowText("LOOP_INFINITE"));
    ui.LoopInfiniteTests->setToolTip(hx::windowText("LOOP_INFINITE_TOOLTIP"));
    setKeyText(ui.loopCountLabel, "LOOP_COUNT");
    ui.StartTestButton->setText(hx::windowText("START_TESTS"));
    ui.CancelTestButton->setText(hx::windowText("CANCEL_TESTS"));
    ui.locateNIC_Btn->setText(hx::windowText("START_LOCATE_NIC"));
    ui.saveLogBtn->setText(hx::windowText("SAVE_LOGFILE"));
    ui.MonitorStartButton->setText(hx::windowText("TEST_CASE_START"));
    ui.MonitorCancelButton->setText(hx::windowText("CANCEL_TEXT"));
    ui.ModeButtonGroup->setTitle(hx::windowText("MODE"));
    ui.PortButtonGroup->setTitle(hx::windowText("PORT"));
    ui.Repeater->setText(hx::windowText("REPEATER"));
    ui.Monitor->setText(hx::windowText("MONITOR"));
    ui.PortA->setText(QString());
    ui.PortB->setText(hx::windowText("PORT_B"));
    const struct { QGroupBox* box; const char* key; } groups[] = {
        {ui.Pci_ID_Box, "PCI_IDS"},          {ui.PCIDataBox, "PCI_DATA"},
        {ui.MiscellaneousBox, "MISCELLANEOUS"}, {ui.DiagInfoBox, "DIAG_PROGRAM_INFO"},
        {ui.NetDrvInfoBox, "DRIVER_INFO"},   {ui.NetAdapterSettingBox, "NETWORK_STATUS"},
    };
    for (const auto& g : groups) g.box->setTitle(hx::windowText(g.key));
    const struct { QLabel* label; const char* key; } labels[] = {
        {ui.DeviceIDLabel, "DEVICE_ID"},     {ui.SubDeviceIDLabel, "SUBSYSTEM_ID"},
        {ui.VendorIDLabel, "VENDOR_ID"},     {ui.SubVendorIDLabel, "SUBVENDOR_ID"},
        {ui.IOBaseLabel, "IOBASE"},          {ui.SlotLabel, "SLOT"},
        {ui.MemBaseLabel, "MEMBASE"},        {ui.SlotSizeLabel, "SLOTSIZE"},
        {ui.IrqLabel, "IRQ"},                {ui.CLSLabel, "CACHE_LINE_SIZE"},
        {ui.BusClockLabel, "BUS_CLOCK"},     {ui.LatencyLabel, "LATENCY"},
        {ui.DiagVersionLabel, "VERSION_LABEL"}, {ui.DiagRelDateLabel, "RELEASE_DATE"},
        {ui.NetDrvNameLabel, "NAME_LABEL"},  {ui.NetDrvDescLabel, "DESCRIPTION"},
        {ui.NetDrvCopyrightLabel, "COPYRIGHT"}, {ui.NetDrvVersionLabel, "VERSION_LABEL"},
        {ui.NetDrvRelDateLabel, "RELEASE_DATE"}, {ui.IpAddrLabel, "IP_ADDRESS"},
        {ui.SubnetMaskLabel, "SUBNET_MASK"}, {ui.PortBLabel, "PORT_B"},
        {ui.LinkStatusLabel, "LINK_LABEL"},  {ui.ActivityLabel, "ACTIVITY_LABEL"},
        {ui.SpeedModeLabel, "LINK_SPEED"},   {ui.DuplexModeLabel, "DUPLEX"},
    };
    for (const auto& l : labels) setKeyText(l.label, l.key);
    ui.SaveToFileButton->setText(hx::windowText("SAVE_PCI_CONFIG_TO_FILE"));
    ui.SaveToFileButton->setToolTip(hx::windowText("SAVE_PCI_CONFIG_TO_FILE_TOOLTIP"));
    ui.MibTable->setHorizontalHeaderLabels({hx::windowText("STATISTIC_COUNTER_DESCRIPTION"), hx::windowText("STATISTIC_COUNTER_VALUE")});
    setVersionTexts();
    // These are values, not captions: they read as not available until real data is filled in.
    for (QLabel* l : {ui.NetDrvNameText, ui.NetDrvDescText, ui.NetDrvCopyrightText, ui.NetDrvVersionText,
                      ui.NetDrvRelDateText, ui.SpeedModeText, ui.SpeedModeTextB, ui.DuplexModeText,
                      ui.DuplexModeTextB})
        setKeyText(l, "NOT_AVAILABLE");

    // Action texts: text, menu text, accelerator (the catalogue decides the
    // shortcut). Qt keeps one text per action; the menu text wins.
    const struct { QAction* action; const char* text; const char* menu; const char* accel; } actions[] = {
        {ui.fileNewAction, "NEW_LOGFILE_TXT", "NEW_LOGFILE_MENU", "NEW_LOGFILE_ACCEL"},
        {ui.fileOpenAction, "OPEN_SCRIPT_TXT", "OPEN_SCRIPT_MENU", "OPEN_SCRIPT_ACCEL"},
        {ui.fileSaveAction, "SAVE_LOGFILE_TXT", "SAVE_LOGFILE_MENU", "SAVE_LOGFILE_ACCEL"},
        {ui.fileSaveAsAction, "SAVE_AS_TXT", "SAVE_AS_MENU", "SAVE_AS_ACCEL"},
        {ui.fileExitAction, "EXIT_TXT", "EXIT_MENU", "EXIT_ACCEL"},
        {ui.helpAboutAction, "ABOUT_TXT", "ABOUT_MENU", "ABOUT_ACCEL"},
        {ui.flashSaveAction, "SAVE_FPROM_TXT", "SAVE_FPROM_MENU", "SAVE_FPROM_ACCEL"},
        {ui.flashLoadAction, "LOAD_FPROM_TXT", "LOAD_FPROM_MENU", "LOAD_FPROM_ACCEL"},
        {ui.flashClearAction, "CLEAR_FPROM_TXT", "CLEAR_FPROM_MENU", "CLEAR_FPROM_ACCEL"},
        {ui.vpdDisplayAction, "VIEW_VPD_TXT", "VIEW_VPD_MENU", "VIEW_VPD_ACCEL"},
        {ui.vpdModifyAction, "EDIT_VPD_TXT", "EDIT_VPD_MENU", "EDIT_VPD_ACCEL"},
        {ui.vpdDeleteKeywordsAction, "DELETE_VPD_TXT", "DELETE_VPD_MENU", "DELETE_VPD_ACCEL"},
        {ui.helpManualAction, "HELP_TXT", nullptr, "HELP_ACCEL"},
        {ui.fileCurrLog, "VIEW_LOGFILE_TXT", "VIEW_LOGFILE_MENU", "VIEW_LOGFILE_ACCEL"},
        {ui.allTests, "ALL_TESTS_TXT", nullptr, nullptr},
        {ui.connectivityTest, "CONNECTIVITY_TEST", nullptr, nullptr},
    };
    for (const auto& a : actions) {
        a.action->setIconText(hx::windowText(a.text));
        // Without a menu key the plain text is used for both, so helpManualAction gets HELP_TXT
        // twice. Without an accelerator key, as for allTests, the shortcut stays as it was.
        a.action->setText(hx::windowText(a.menu ? a.menu : a.text));
        if (a.accel) a.action->setShortcut(QKeySequence(hx::windowText(a.accel)));
    }
    ui.allTests->setToolTip(hx::windowText("ALL_TESTS_TOOLTIP"));
    ui.allTests->setStatusTip(hx::windowText("ALL_TESTS_STATUSTIP"));
    // The repeater action and the advanced page's cancel button exist only in advanced mode.
    if (repeaterAction_) {
        repeaterAction_->setText(hx::windowText("REPEATER_MODE"));
        repeaterAction_->setToolTip(hx::windowText("REPEATER_MODE_TOOLTIP"));
        repeaterAction_->setStatusTip(hx::windowText("REPEATER_MODE_STATUSTIP"));
        // The last argument of translate is a disambiguation text, which tells this catalogue
        // entry from others with the same key.
        repeaterAction_->setShortcut(
            QKeySequence(QCoreApplication::translate("HxDiagMainWindow", "CTRL_M", "Tests|Repeater")));
    }
    if (advancedCancelBtn_) advancedCancelBtn_->setText(hx::windowText("CANCEL_TESTS"));
    const struct { QMenu* menu; const char* key; } menus[] = {
        {ui.fileMenu, "FILE_MENU"}, {ui.testMenu, "TEST_MENU"}, {ui.flashMenu, "FPROM_MENU"},
        {ui.vpdMenu, "VPD_MENU"},   {ui.helpMenu, "HELP_MENU"},
    };
    for (const auto& m : menus) m.menu->setTitle(hx::windowText(m.key));
}

void HxDiagMainWindow::setVersionTexts() {
    ui.DiagVersionText->setText(QStringLiteral("v") + QLatin1String(startup::kVersion));
    ui.DiagRelDateText->setText(QLatin1String(startup::kReleaseDate));
}

// Fits the window to its mode. Advanced mode adds a page with output view, command line and cancel
// button, plus a repeater action, and returns; the rest of the function is normal mode, which
// takes away the monitor page and some menu entries. It must run once, before the code that uses
// the advanced widgets or walks through the menus.
void HxDiagMainWindow::SetupMode() {
    auto* tabs = ui.HxDiagDataTab;
    if (advanced_) {
        advancedTab_ = new QWidget(tabs);
        advancedTab_->setObjectName("AdvancedTab");
        auto* layout = new QVBoxLayout(advancedTab_);
        layout->setObjectName("LayoutAdvanced");
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(6);
        advancedTextEdit_ = new QTextEdit(advancedTab_);
        advancedTextEdit_->setObjectName("AdvancedTextEdit");
        advancedTextEdit_->setReadOnly(true);
        // The output view never takes the focus, so the keyboard stays with the command line below
        // it.
        advancedTextEdit_->setFocusPolicy(Qt::NoFocus);
        QPalette p = advancedTextEdit_->palette();
        p.setColor(QPalette::Text, QColor(0, 255, 0));
        p.setColor(QPalette::Base, Qt::black);
        advancedTextEdit_->setPalette(p);
        QFont courier("Courier");
        courier.setPointSizeF(8.5);
        advancedTextEdit_->setFont(courier);
        layout->addWidget(advancedTextEdit_);
        advancedLineEdit_ = new HxLineEdit(advancedTab_);
        advancedLineEdit_->setObjectName("AdvancedLineEdit");
        layout->addWidget(advancedLineEdit_);
        advancedCancelBtn_ = new HxPushButton(advancedTab_);
        advancedCancelBtn_->setObjectName("AdvancedCancelBtn");
        advancedCancelBtn_->setEnabled(false);
        layout->addWidget(advancedCancelBtn_);
        // The page goes in before the last tab: with eight tabs it gets index 7 and the former
        // last one moves to 8.
        tabs->insertTab(tabs->count() - 1, advancedTab_, hx::windowText("ADVANCED"));
        advancedLineEdit_->setFocus();
        connect(advancedLineEdit_, &HxLineEdit::fileExitSignal, this, &HxDiagMainWindow::fileExitSlot);
        connect(advancedLineEdit_, &HxLineEdit::testCancelSignal, this, [this] { CancelTestSlot(); });
        connect(advancedCancelBtn_, &HxPushButton::ButtonPressed, this, [this] { CancelTestSlot(); });
        connect(advancedCancelBtn_, &QPushButton::pressed, this, [this] { CancelTestSlot(); });
        repeaterAction_ = new QAction(this);
        repeaterAction_->setObjectName("Repeater");
        ui.testMenu->addAction(repeaterAction_);
        repeaterAction_->setEnabled(true);
        return;
    }
    // removeTab takes the page out of the tabs but does not delete it, so ui.MonTab and its
    // widgets stay valid for the code that still sets their texts.
    tabs->removeTab(tabs->indexOf(ui.MonTab));
    for (QAction* a : {ui.flashLoadAction, ui.flashClearAction}) {
        ui.flashMenu->removeAction(a);
        // The action object lives on outside the menu, so its link to the window is cut too. This
        // drops only the connections that exist now; one made after SetupMode would stay.
        disconnect(a, &QAction::triggered, this, nullptr);
    }
    for (QAction* a : {ui.vpdModifyAction, ui.vpdDeleteKeywordsAction}) {
        ui.vpdMenu->removeAction(a);
        disconnect(a, &QAction::triggered, this, nullptr);
    }
    ui.fileMenu->removeAction(ui.fileOpenAction);
    const QList<QAction*> left = ui.fileMenu->actions();
    // With the open action gone, a separator may be left at the top of the menu.
    if (!left.isEmpty() && left.first()->isSeparator()) ui.fileMenu->removeAction(left.first());
    disconnect(ui.fileOpenAction, &QAction::triggered, this, nullptr);
}

// Creates the timers as children of the window, which deletes them. Only the adapter timer starts
// here; tabChanged starts the three page timers when their page is shown. The two configured
// intervals are read once, so a later change in the configuration does not reach a timer by
// itself.
void HxDiagMainWindow::SetupTimer() {
    const CAdapterInfo& config = CAdapterInfo::instance();
    auto make = [this](int interval, void (HxDiagMainWindow::*slot)()) {
        auto* t = new QTimer(this);
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    sensorTimer_ = make(config.pollInterval(), &HxDiagMainWindow::sensorTimerExpired);
    // Intervals are in milliseconds: the adapter timer ticks every five seconds, the locate and
    // general timers every second.
    adapterTimer_ = make(5000, &HxDiagMainWindow::adapterTimerExpired);
    adapterTimer_->start();
    locateTimer_ = make(1000, &HxDiagMainWindow::locateNICTimerExpired);
    generalInfoTimer_ = make(1000, &HxDiagMainWindow::generalInfoTimerExpired);
    mibTimer_ = make(config.statisticInterval(), &HxDiagMainWindow::mibTimerExpired);
}

// The page timers call the engine, which must not overlap a running job:
// their ticks are skipped, not delayed.
void HxDiagMainWindow::sensorTimerExpired() {
    // An unset callback makes the tick do nothing.
    if (!jobRunning() && refresh_.sensors) refresh_.sensors();
}
void HxDiagMainWindow::generalInfoTimerExpired() {
    if (!jobRunning() && refresh_.generalInfo) refresh_.generalInfo();
}
void HxDiagMainWindow::mibTimerExpired() {
    if (!jobRunning() && refresh_.statistics) refresh_.statistics();
}
void HxDiagMainWindow::locateNICTimerExpired() {
    // Unlike the page timers, this tick is not held back by a running job.
    if (refresh_.locate) refresh_.locate();
}

// The three page timers are stopped first, so at most one of them runs, and only for the page in
// front. Switching from the sensor page to the statistics therefore stops sensorTimer_ and starts
// mibTimer_.
void HxDiagMainWindow::tabChanged(int index) {
    QWidget* w = ui.HxDiagDataTab->widget(index);
    sensorTimer_->stop();
    generalInfoTimer_->stop();
    mibTimer_->stop();
    // A disabled widget cannot take the focus, so the second one gets it when the first is
    // disabled, for example Cancel in place of Start.
    auto focusFirstEnabled = [](QWidget* a, QWidget* b) { (a->isEnabled() ? a : b)->setFocus(); };
    // The test of w is needed: in normal mode advancedTab_ is null, and an index of -1 gives a
    // null page, which would match it.
    if (w && w == advancedTab_) {
        focusFirstEnabled(advancedLineEdit_, advancedCancelBtn_);
    } else if (w == ui.MonTab) {
        focusFirstEnabled(ui.MonitorStartButton, ui.MonitorCancelButton);
    } else if (w == ui.TestTab) {
        focusFirstEnabled(ui.StartTestButton, ui.CancelTestButton);
    } else if (w == ui.ConfigTab) {
        ui.SaveToFileButton->setFocus();
    } else if (w == ui.SensorTab) {
        // Refreshed at once, because the timer's first tick comes only after a full interval. The
        // same holds for the two pages below.
        sensorTimerExpired();
        sensorTimer_->start();
    } else if (w == ui.GeneralTab) {
        generalInfoTimerExpired();
        generalInfoTimer_->start();
    } else if (w == ui.MibTab) {
        netPages_->setColumnWidths();
        mibTimerExpired();
        mibTimer_->start();
    }
}

// The timers stay owned by the window. A value outside the enumeration gives null.
QTimer* HxDiagMainWindow::timer(Timer which) const {
    switch (which) {
    case Timer::Sensor: return sensorTimer_;
    case Timer::Adapter: return adapterTimer_;
    case Timer::Locate: return locateTimer_;
    case Timer::GeneralInfo: return generalInfoTimer_;
    case Timer::Statistics: return mibTimer_;
    }
    return nullptr;
}

// ---- ways out

// A run is stopped as the cancel button stops it: the engine is cancelled
// when it is inside a test, and a run waiting between two sub-tests or loop
// passes starts nothing more (the engine-busy flag alone misses those).
void HxDiagMainWindow::fileExit() {
    if (jobRunning()) testRun_->CancelTestSlot();
    // The run is cancelled and the jobs are cleared before the question about the log, so a user
    // who then decides to stay keeps the window but not the run.
    if (exitHooks_.clearJobs) exitHooks_.clearJobs();
    const bool unsaved = exitHooks_.unsavedLog && exitHooks_.unsavedLog();
    // Leaves without a question when a script is running or asked to leave, or when nothing is
    // unsaved. Otherwise only the answer 1 leaves; in HxLog::askSaveLog that means saved or
    // deliberately not saved, and 0 means stop.
    if (state_.scriptRunning || leavingFromScript_ || !unsaved ||
        (exitHooks_.askSaveLog && exitHooks_.askSaveLog() == 1)) {
        // quit only tells the event loop to end, so code after it still runs; the flag makes the
        // decision visible at once.
        quitRequested_ = true;
        QCoreApplication::quit();
    }
}

void HxDiagMainWindow::fileExitSlot() { fileExit(); }

// Closing asks before it stops a run, while the exit action stops it without a question. Any
// answer but Yes leaves the run going and the window open.
void HxDiagMainWindow::closeEvent(QCloseEvent* e) {
    if (jobRunning()) {
        hx::HxDiagQuestionData q{QStringLiteral("TEST_STILL_RUNNING"), HXDG_BTN_YES, HXDG_BTN_NO, 0};
        if (askQuestion(q) != HXDG_BTN_YES) {
            e->ignore();
            return;
        }
        testRun_->CancelTestSlot();
    }
    const bool unsaved = exitHooks_.unsavedLog && exitHooks_.unsavedLog();
    // Only the answer 0 keeps the window open. A run confirmed above has already been cancelled by
    // then and does not resume.
    if (unsaved && exitHooks_.askSaveLog && exitHooks_.askSaveLog() == 0) {
        e->ignore();
        return;
    }
    // Locating stops only when the window really closes; an ignored close leaves it going.
    stopLocating();
    e->accept();
}

// A hook that is set answers in place of the real box, so it has to return the same button codes,
// such as HXDG_BTN_YES.
int HxDiagMainWindow::askQuestion(const hx::HxDiagQuestionData& q) {
    if (exitHooks_.ask) return exitHooks_.ask(q);
    return hx::askEngineQuestion(this, startup::programTitle(), &q);
}
