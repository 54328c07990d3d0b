// The main window's form: mainwindowbase.ui builds every fixed widget, the
// actions and the menus; this class makes the form's own connections and
// declares the window's slots, each of which only warns until the window
// class fills it.
#pragma once
#include <QMainWindow>

#include "ui_mainwindowbase.h"

class QListWidgetItem;
class QTreeWidgetItem;

class HxDiagMainWindowBase : public QMainWindow {
    Q_OBJECT

public:
    explicit HxDiagMainWindowBase(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

public slots:
    virtual void AdapterClickedSlot(QListWidgetItem*);
    virtual void CancelTestSlot();
    virtual void fileExit();
    virtual void fileNew();
    virtual void fileOpen();
    virtual void fileOpenScript();
    virtual void filePrint();
    virtual void fileSave();
    virtual void fileSaveAs();
    virtual void fileViewLogSlot();
    virtual void flashClearSlot();
    virtual void flashSaveSlot();
    virtual void helpAbout();
    virtual void helpContents();
    virtual void helpIndex();
    virtual void selectLanguageSlot();
    virtual void SaveConfigSlot();
    virtual void SelectTestCaseSlot(QTreeWidgetItem*);
    virtual void startAllTestsSlot();
    virtual void StartTestSlot();
    virtual void TestTabSelectedSlot();
    virtual void vpdDelete();
    virtual void vpdEditSlot();
    virtual void vpdviewSlot();
    virtual void connectivityTestSlot();
    virtual void clicked();
    virtual void flashLoadSlot();
    virtual void locateNIC_Slot();

protected slots:
    virtual void languageChange();

protected:
    Ui::HxDiagMainWindowBase ui;
};
