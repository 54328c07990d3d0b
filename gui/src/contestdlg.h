// The connectivity test's dialog: the selected adapter's address and subnet
// mask, and four fields for the remote host's address. ConnectivityTestDlg
// is the form (contestdlg.ui) with its own texts and default slot;
// ConTestDlgImpl gives it the program's texts, one IPValidator per field and
// the check that no field is left empty.
#pragma once
#include <QDialog>
#include <QValidator>

#include <functional>

#include "ui_contestdlg.h"

class ConnectivityTestDlg : public QDialog {
    Q_OBJECT
public:
    explicit ConnectivityTestDlg(QWidget* parent = nullptr);
    Ui::ConnectivityTestDlg& form() { return ui; }
public slots:
    virtual void buttonCancel_clicked();
protected slots:
    virtual void languageChange();
protected:
    Ui::ConnectivityTestDlg ui;
};

// One octet field: digits only, at most 255. The third digit decides:
// above "255" it is refused, otherwise the octet is complete.
class IPValidator : public QValidator {
    Q_OBJECT
public:
    IPValidator(QObject* parent, int number) : QValidator(parent), m_number(number) {}
    State validate(QString& text, int& pos) const override;
    int number() const { return m_number; }
private:
    int m_number;
};

class ConTestDlgImpl : public ConnectivityTestDlg {
    Q_OBJECT
public:
    explicit ConTestDlgImpl(QWidget* parent = nullptr);
    QLineEdit* ipEdit(int k) const;  // k = 1..4
    // The critical box of an empty field (tests answer it).
    std::function<void(const QString& text)> critical;
public slots:
    void accept() override;
protected slots:
    void languageChange() override;
};
