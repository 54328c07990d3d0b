/*
 * Builds a modal one-button message box and wraps the toolkit's save and open dialogs, returning
 * the chosen path as the dialog gives it.
 */
#include "dialogboxes.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QPushButton>

#include "messages.h"

namespace hx {

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
             const QString& buttonText) {
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    // The only button is also the escape button, so Esc and the title bar's close control end
    // exec() as a click does.
    box.setEscapeButton(box.addButton(buttonText.isEmpty() ? windowText("OK_TEXT") : buttonText,
                                      QMessageBox::AcceptRole));
    box.exec();
}

QString proposedFile(const QString& folder, const QString& name, const QString& filter) {
    // Captures dot and extension after an asterisk, up to a semicolon, space or closing
    // parenthesis: "Logs (*.log *.txt)" yields ".log". A filter of "All (*)" does not match and
    // leaves the name bare.
    static const QRegularExpression firstExtension(QStringLiteral("\\*(\\.[^;) ]+)"));
    const QRegularExpressionMatch m = firstExtension.match(filter);
    return QDir(folder).filePath(name + (m.hasMatch() ? m.captured(1) : QString()));
}

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                        const QString& proposedName) {
    const QString begin = proposedName.isEmpty() ? start : proposedFile(start, proposedName, filter);
    return QFileDialog::getSaveFileName(parent, caption, begin, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

}  // namespace hx
