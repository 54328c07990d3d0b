/*
 * Builds the main window's form and routes its menu actions, buttons and lists to virtual slots.
 * Each connection made in the constructor ends in a lambda that calls a slot on this object, so
 * once a derived window is fully constructed its override runs and this class needs no knowledge
 * of it. The slot bodies below are fallbacks that log a warning and return, which makes a slot
 * without an override visible in the log instead of silently dead.
 */
#include "mainwindowbase.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace {
// The signature is passed as an argument to a fixed format, so it is printed as it stands.
// qWarning returns under Qt's default settings, and the calling slot then ends normally.
void notImplemented(const char* signature) {
    qWarning("HxDiagMainWindowBase::%s: Not implemented yet", signature);
}
}  // namespace

HxDiagMainWindowBase::HxDiagMainWindowBase(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags) {
    // Has to come first: it creates the widgets and actions that the size computation and every
    // connect below dereference.
    ui.setupUi(this);
    // expandedTo takes the larger value per dimension, so the form's size grows where the layout
    // needs more room but never shrinks. A size of 800x600 with a hint of 900x500 gives 900x600.
    resize(minimumSizeHint().expandedTo(size()));
    auto& u = ui;
    // The lambda drops the checked flag that triggered carries, and its call is virtual. A signal
    // arriving while this constructor still runs would reach the fallback, because the derived
    // part does not exist yet.
    connect(u.fileNewAction, &QAction::triggered, this, [this] { fileNew(); });
    connect(u.fileOpenAction, &QAction::triggered, this, [this] { fileOpen(); });
    connect(u.fileSaveAction, &QAction::triggered, this, [this] { fileSave(); });
    connect(u.fileSaveAsAction, &QAction::triggered, this, [this] { fileSaveAs(); });
    connect(u.fileExitAction, &QAction::triggered, this, [this] { fileExit(); });
    connect(u.helpAboutAction, &QAction::triggered, this, [this] { helpAbout(); });
    connect(u.flashSaveAction, &QAction::triggered, this, [this] { flashSaveSlot(); });
    connect(u.flashLoadAction, &QAction::triggered, this, [this] { flashLoadSlot(); });
    connect(u.flashClearAction, &QAction::triggered, this, [this] { flashClearSlot(); });
    connect(u.vpdDisplayAction, &QAction::triggered, this, [this] { vpdviewSlot(); });
    connect(u.vpdModifyAction, &QAction::triggered, this, [this] { vpdEditSlot(); });
    connect(u.vpdDeleteKeywordsAction, &QAction::triggered, this, [this] { vpdDelete(); });
    connect(u.helpManualAction, &QAction::triggered, this, [this] { helpContents(); });
    connect(u.fileCurrLog, &QAction::triggered, this, [this] { fileViewLogSlot(); });
    // The same slot also serves allTestBtn below, just as connectivityTestSlot and fileSave each
    // have both an action and a button; a change to one of these slots affects both routes.
    connect(u.allTests, &QAction::triggered, this, [this] { startAllTestsSlot(); });
    connect(u.connectivityTest, &QAction::triggered, this, [this] { connectivityTestSlot(); });
    // Follows keyboard and programmatic changes as well as the mouse. The item is null when the
    // tree loses its current item, for example on clearing, so the slot must accept null.
    connect(u.TestCasesListView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { SelectTestCaseSlot(item); });
    // A click on the item that is already current changes nothing and emits no currentItemChanged,
    // so this connection covers it. A click on another item emits both signals, so the slot has to
    // tolerate being called twice for one click.
    connect(u.TestCasesListView, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { SelectTestCaseSlot(item); });
    // Only a mouse click gets here; moving the current row by keyboard or from code does not call
    // the slot.
    connect(u.AdapterListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { AdapterClickedSlot(item); });
    connect(u.SaveToFileButton, &QPushButton::released, this, [this] { SaveConfigSlot(); });
    connect(u.allTestBtn, &QPushButton::clicked, this, [this] { startAllTestsSlot(); });
    connect(u.ConnectivityTestBtn, &QPushButton::clicked, this, [this] { connectivityTestSlot(); });
    connect(u.saveLogBtn, &QPushButton::clicked, this, [this] { fileSave(); });
    connect(u.locateNIC_Btn, &QPushButton::clicked, this, [this] { locateNIC_Slot(); });
    // Qualified because virtual dispatch cannot reach a derived override during base construction;
    // a derived class has to set its own texts later.
    HxDiagMainWindowBase::languageChange();
}

// The form's own texts: the caption only. The window class sets the rest.
void HxDiagMainWindowBase::languageChange() {
    setWindowTitle(QCoreApplication::translate("HxDiagMainWindowBase", "HxDiagMainWindowBase"));
}

void HxDiagMainWindowBase::AdapterClickedSlot(QListWidgetItem*) { notImplemented("AdapterClickedSlot(QListWidgetItem*)"); }
void HxDiagMainWindowBase::CancelTestSlot() { notImplemented("CancelTestSlot()"); }
void HxDiagMainWindowBase::fileExit() { notImplemented("fileExit()"); }
void HxDiagMainWindowBase::fileNew() { notImplemented("fileNew()"); }
void HxDiagMainWindowBase::fileOpen() { notImplemented("fileOpen()"); }
void HxDiagMainWindowBase::fileOpenScript() { notImplemented("fileOpenScript()"); }
// HxDiagMainWindow does not override this one, so a call on that window still ends in the warning.
void HxDiagMainWindowBase::filePrint() { notImplemented("filePrint()"); }
void HxDiagMainWindowBase::fileSave() { notImplemented("fileSave()"); }
void HxDiagMainWindowBase::fileSaveAs() { notImplemented("fileSaveAs()"); }
void HxDiagMainWindowBase::fileViewLogSlot() { notImplemented("fileViewLogSlot()"); }
void HxDiagMainWindowBase::flashClearSlot() { notImplemented("flashClearSlot()"); }
void HxDiagMainWindowBase::flashSaveSlot() { notImplemented("flashSaveSlot()"); }
void HxDiagMainWindowBase::helpAbout() { notImplemented("helpAbout()"); }
void HxDiagMainWindowBase::helpContents() { notImplemented("helpContents()"); }
void HxDiagMainWindowBase::helpIndex() { notImplemented("helpIndex()"); }
void HxDiagMainWindowBase::selectLanguageSlot() { notImplemented("selectLanguageSlot()"); }
void HxDiagMainWindowBase::SaveConfigSlot() { notImplemented("SaveConfigSlot()"); }
void HxDiagMainWindowBase::SelectTestCaseSlot(QTreeWidgetItem*) { notImplemented("SelectTestCaseSlot(QTreeWidgetItem*)"); }
void HxDiagMainWindowBase::startAllTestsSlot() { notImplemented("startAllTestsSlot()"); }
void HxDiagMainWindowBase::StartTestSlot() { notImplemented("StartTestSlot()"); }
void HxDiagMainWindowBase::TestTabSelectedSlot() { notImplemented("TestTabSelectedSlot()"); }
void HxDiagMainWindowBase::vpdDelete() { notImplemented("vpdDelete()"); }
void HxDiagMainWindowBase::vpdEditSlot() { notImplemented("vpdEditSlot()"); }
void HxDiagMainWindowBase::vpdviewSlot() { notImplemented("vpdviewSlot()"); }
void HxDiagMainWindowBase::connectivityTestSlot() { notImplemented("connectivityTestSlot()"); }
void HxDiagMainWindowBase::clicked() { notImplemented("clicked()"); }
void HxDiagMainWindowBase::flashLoadSlot() { notImplemented("flashLoadSlot()"); }
void HxDiagMainWindowBase::locateNIC_Slot() { notImplemented("locateNIC_Slot()"); }
