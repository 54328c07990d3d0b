// The program's standard boxes and file dialogs, built in one place so that
// every caller gets the same buttons and the same file-name rules.
#pragma once
#include <QMessageBox>
#include <QString>

class QWidget;

namespace hx {

// A message box of `icon` with one button labelled `buttonText` (the
// translated "OK_TEXT" unless the caller names another); returns when the
// user has closed it.
void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
             const QString& buttonText = QString());

// The save dialog of the log and the configuration dump. Both append to the
// chosen file, so choosing an existing one is not met with the toolkit's
// question about replacing it. Empty when cancelled. `start` is a folder;
// the dialog proposes `proposedName` in it, with the filter's first
// extension.
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                        const QString& proposedName = QString());
// folder + "/" + name + the first "*.ext" of the filter (name alone without one).
QString proposedFile(const QString& folder, const QString& name, const QString& filter);
// The open dialog; empty when cancelled.
QString askOpenFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter);

}  // namespace hx
