/*
 * Shows the message boxes, questions and file choosers that the pages ask for, as modal Qt dialogs
 * on one parent window. Callers pass button codes or text keys and get back a code, a path or a
 * dialog result, so they handle no widgets of their own for this. A cancelled file dialog is
 * reported as an empty string.
 */
#include "pagedialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QPushButton>

#include <utility>
#include <vector>

#include "dialogboxes.h"
#include "messages.h"
#include "startup.h"

namespace hx {

// Here buttonKey is the parameter, a text key, and hides the function of that name that ask uses.
void HxPageWidgetDialogs::box(QMessageBox::Icon icon, const QString& text, const char* buttonKey) {
    showBox(parent_, icon, startup::programTitle(), text, windowText(buttonKey));
}

// Codes without a key add no button: 3, 4, 0 offers Yes and No and returns 3 or 4.
int HxPageWidgetDialogs::ask(QMessageBox::Icon icon, const QString& text, int button1, int button2, int button3) {
    QMessageBox box(icon, startup::programTitle(), text, QMessageBox::NoButton, parent_);
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (int code : {button1, button2, button3})
        if (const char* key = buttonKey(code))
            buttons.emplace_back(box.addButton(windowText(key), QMessageBox::ActionRole), code);
    // The first button that was really added becomes the default. The cast holds because addButton
    // with a text returns a QPushButton.
    if (!buttons.empty()) box.setDefaultButton(static_cast<QPushButton*>(buttons.front().first));
    box.exec();
    for (const auto& [button, code] : buttons)
        if (box.clickedButton() == button) return code;
    // Reached when no listed button was clicked, for example when no code had a key and Qt
    // supplied its own OK button.
    return 0;
}

// The toolkit's dialogs, named so that a user's script or a test can find
// them. Replacing is asked by the caller itself, with its own text.
QString HxPageWidgetDialogs::saveFileName(const QString& objectName, const QString& caption, const QString& start,
                                          const QString& filter) {
    QFileDialog dialog(parent_, caption, start, filter);
    dialog.setObjectName(objectName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

QString HxPageWidgetDialogs::openFileName(const QString& objectName, const QString& caption, const QString& start,
                                          const QString& filter) {
    QFileDialog dialog(parent_, caption, start, filter);
    dialog.setObjectName(objectName);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Limits the choice to a single file that exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

int HxPageWidgetDialogs::exec(QDialog& dialog) { return dialog.exec(); }

}  // namespace hx
