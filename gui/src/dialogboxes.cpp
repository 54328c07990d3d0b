#include "dialogboxes.h"

#include <QFileDialog>
#include <QPushButton>

#include "messages.h"

namespace hx {

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
             const QString& buttonText) {
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    box.setEscapeButton(box.addButton(buttonText.isEmpty() ? windowText("OK_TEXT") : buttonText,
                                      QMessageBox::AcceptRole));
    box.exec();
}

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, start, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

}  // namespace hx
