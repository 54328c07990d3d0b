// The help browser: the configured help file under the help path, with
// back and forward through its history.
#pragma once
#include <QDialog>

#include "ui_helpdlg.h"

class CAdapterInfo;

class HxDiagHelpDlg : public QDialog {
    Q_OBJECT
public:
    explicit HxDiagHelpDlg(QWidget* parent = nullptr);
protected slots:
    virtual void languageChange();
protected:
    Ui::HxDiagHelpDlg ui;
};

class HxDiagHelpDlgImpl : public HxDiagHelpDlg {
    Q_OBJECT
public:
    HxDiagHelpDlgImpl(const CAdapterInfo& config, QWidget* parent = nullptr);
    bool backwardEnabled() const;
    bool forwardEnabled() const;
protected:
    void resizeEvent(QResizeEvent* e) override;
private slots:
    void backwardButtonStateChange(bool on);
    void forwardButtonStateChange(bool on);
private:
    QSize browserSize_;
};
