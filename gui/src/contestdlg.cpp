/*
 * Builds the address dialog in two layers: the base form blanks its texts, then the derived
 * constructor attaches validators and fills in the translated ones. Typing is filtered per field
 * by the validator, while accept() looks only for empty fields, so a short octet such as "7"
 * passes. The caller fills the fields before running the dialog and reads them back afterwards.
 */
#include "contestdlg.h"

#include <QCoreApplication>

#include "dialogboxes.h"
#include "startup.h"

ConnectivityTestDlg::ConnectivityTestDlg(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    ConnectivityTestDlg::languageChange();
}

void ConnectivityTestDlg::buttonCancel_clicked() {
    qWarning("ConnectivityTestDlg::buttonCancel_clicked(): Not implemented yet");
}

void ConnectivityTestDlg::languageChange() {
    setWindowTitle(QCoreApplication::translate("ConnectivityTestDlg", "ConnectivityTestDlg"));
    for (QLabel* l : findChildren<QLabel*>()) l->setText(QString());
    ui.buttonOk->setText(QString());
    ui.buttonCancel->setText(QString());
}

QValidator::State IPValidator::validate(QString& text, int& pos) const {
    auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (text.isNull() || pos == 0 || text.size() < pos) return Intermediate;
    if (!digit(text.at(pos - 1))) return Invalid;
    // The whole field too: a digit typed in front of others must not make
    // an octet of 999.
    for (QChar c : text)
        if (!digit(c)) return Invalid;
    // Both strings hold three digits here, so text order equals number order: "256" is refused,
    // "192" goes on. "25" skips this test and stays Intermediate.
    if (text.size() == 3 && text > QLatin1String("255")) return Invalid;
    if (pos != 3) return Intermediate;
    return Acceptable;
}

namespace {
QString dialogText(const char* key) { return QCoreApplication::translate("ConTestDlgImpl", key); }
}  // namespace

ConTestDlgImpl::ConTestDlgImpl(QWidget* parent) : ConnectivityTestDlg(parent) {
    for (int k = 1; k <= 4; ++k) ipEdit(k)->setValidator(new IPValidator(ipEdit(k), k));
    critical = [this](const QString& text) {
        hx::showBox(this, QMessageBox::Critical, startup::programTitle(), text, dialogText("CANCEL_TEXT"));
    };
    ConTestDlgImpl::languageChange();
}

QLineEdit* ConTestDlgImpl::ipEdit(int k) const {
    QLineEdit* edits[] = {ui.IP1_Edit, ui.IP2_Edit, ui.IP3_Edit, ui.IP4_Edit};
    return edits[k - 1];
}

void ConTestDlgImpl::languageChange() {
    // The base version is not called: it would blank every label, including the address and mask
    // the caller filled in.
    setWindowTitle(dialogText("NETWORK_CONNECTIVITY_TEST"));
    ui.textLabel1->setText(dialogText("SELECTED_ADAPTER"));
    ui.textLabel2->setText(dialogText("IP_ADDRESS"));
    ui.textLabel4->setText(dialogText("SUBNET_MASK"));
    ui.textLabel3->setText(dialogText("REMOTE_IP_PROMPT"));
    ui.buttonOk->setText(dialogText("OK_TEXT"));
    ui.buttonCancel->setText(dialogText("CANCEL_TEXT"));
}

void ConTestDlgImpl::accept() {
    for (int k = 1; k <= 4; ++k) {
        if (ipEdit(k)->text().isEmpty()) {
            if (critical) critical(dialogText("IP_FIELD_MUST_NOT_EMPTY %1").arg(k));
            // Returning without QDialog::accept() keeps the dialog open, so exec() goes on until
            // the field is filled or the user cancels.
            return;
        }
    }
    QDialog::accept();
}
