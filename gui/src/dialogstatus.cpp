#include "dialogstatus.h"

#include <QCoreApplication>
#include <QTimer>

StatusBox::StatusBox(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
    ui.setupUi(this);
    StatusBox::languageChange();
}

// The form's one text a caller gives: what is going on, in the label above
// the indicator.
void StatusBox::setStatusText(const QString& text) { ui.textLabelStatusBox->setText(text); }
QString StatusBox::statusText() const { return ui.textLabelStatusBox->text(); }

void StatusBox::languageChange() {
    setWindowTitle(QString());
    ui.textLabelStatusBox->setText(QCoreApplication::translate("StatusBox", "status text"));
}

// Owned by the window but a window of its own, so it shows while the main
// window's controls are disabled.
BusyStatusBox::BusyStatusBox(QWidget* owner) : StatusBox(owner, Qt::Window), stepper_(new QTimer(this)) {
    ui.busyIndicator->setRange(0, 0);  // busy: no total
    ui.busyIndicator->setValue(0);
    connect(stepper_, &QTimer::timeout, this, &BusyStatusBox::step);
    stepper_->start(2);
}

BusyStatusBox::~BusyStatusBox() { stepper_->stop(); }

void BusyStatusBox::step() {
    value_ = value_ % 150 + 1;
    ui.busyIndicator->setValue(value_);
}
