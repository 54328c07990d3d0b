// The boxes and dialogs of the VPD and flash PROM operations, behind one
// small interface so that tests can answer them. The real ones are parented
// to the window and captioned with the program title.
#pragma once
#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

namespace hx {

class HxPageDialogs {
public:
    virtual ~HxPageDialogs() = default;
    // A box with one button of the key `buttonKey` ("OK_TEXT", "CANCEL_TEXT").
    virtual void box(QMessageBox::Icon icon, const QString& text, const char* buttonKey) = 0;
    // A box with the buttons of the engine's button codes in order; the
    // code of the one clicked (0 when closed without one).
    virtual int ask(QMessageBox::Icon icon, const QString& text, int button1, int button2, int button3 = 0) = 0;
    // File dialogs; empty when cancelled. `start` may name a file to propose.
    virtual QString saveFileName(const QString& objectName, const QString& caption, const QString& start,
                                 const QString& filter) = 0;
    virtual QString openFileName(const QString& objectName, const QString& caption, const QString& start,
                                 const QString& filter) = 0;
    // Runs a prepared dialog modally: QDialog::Accepted or Rejected.
    virtual int exec(QDialog& dialog) = 0;
};

class HxPageWidgetDialogs : public HxPageDialogs {
public:
    explicit HxPageWidgetDialogs(QWidget* parent) : parent_(parent) {}
    void box(QMessageBox::Icon icon, const QString& text, const char* buttonKey) override;
    int ask(QMessageBox::Icon icon, const QString& text, int button1, int button2, int button3) override;
    QString saveFileName(const QString& objectName, const QString& caption, const QString& start,
                         const QString& filter) override;
    QString openFileName(const QString& objectName, const QString& caption, const QString& start,
                         const QString& filter) override;
    int exec(QDialog& dialog) override;

private:
    QWidget* parent_;
};

}  // namespace hx
