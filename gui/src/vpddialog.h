// The VPD menu: the selected adapter's Vital Product Data keywords and
// values in a table, and in advanced mode changing, adding and deleting the
// read-write keywords (those starting with V or Y). One dialog serves the
// three operations; each builds it, runs it and drops it again, so no VPD
// data lives on between two of them.
//
// Values are shown as text when none of their bytes is a control
// character, else byte by byte in hexadecimal ("0x41 0x00 0x42 "). Such a
// value is shown but not offered for editing: written back, the hex text
// would replace the bytes.
#pragma once
#include <QDialog>
#include <QString>
#include <QValidator>
#include <QVector>

#include <functional>

#include "ui_vpddlg.h"

class QResizeEvent;

namespace hx {

class HxPageDialogs;

constexpr int kVpdPairs = 32;
constexpr int kVpdKeysBuffer = 512;
constexpr int kVpdValueBuffer = 256;
constexpr int kVpdKeywordLength = 2;
constexpr int kVpdValueLength = 50;

struct VpdPair {
    QString keyword;
    QString value;
    bool binary = false;  // shown in hexadecimal
};

// The text of a value the engine returned: `length` bytes, of which a
// closing NUL (the engine adds one when it fits) is not part of the value.
QString vpdValueText(const char* bytes, int length, bool* binary = nullptr);
// "V" or "Y" followed by a digit or an upper-case letter, anywhere in it.
bool vpdKeywordWritable(const QString& keyword);

// Up to 32 pairs, "Name" first; empty after the error box of a failed read.
QVector<VpdPair> readAllVpd(HxPageDialogs& dialogs);

// The three operations of the VPD menu.
void vpdView(QWidget* parent, HxPageDialogs& dialogs);
void vpdEdit(QWidget* parent, HxPageDialogs& dialogs);
void vpdDeleteKeywords(QWidget* parent, HxPageDialogs& dialogs);

// The keyword cells: V or Y, then a digit or an upper-case letter; lower
// case is taken as upper case. A wrong character is refused with a box
// (`complain` receives the box's text).
class VPDValidator : public QValidator {
    Q_OBJECT
public:
    VPDValidator(QObject* parent, std::function<void(const QString&)> complain);
    State validate(QString& input, int& pos) const override;

private:
    std::function<void(const QString&)> complain_;
};

class VPDDlgImpl : public QDialog {
    Q_OBJECT
public:
    explicit VPDDlgImpl(QWidget* parent);
    Ui::VitalProductDataDlg& form() { return ui; }
    QTableWidget* table() const { return ui.VPDTable; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    Ui::VitalProductDataDlg ui;
};

}  // namespace hx
