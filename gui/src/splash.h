// The splash shown at start for its display time, and the about box (the
// same dialog with no display time and an OK button).
#pragma once
#include <QDialog>
#include <QThread>

class QPushButton;

class HxSplash : public QDialog {
    Q_OBJECT
public:
    // imagePath: the configured splash image; displayMs 0 = about box.
    HxSplash(QWidget* parent, const QString& caption, const QString& imagePath, int displayMs);
    ~HxSplash() override;
    // Returns once the display time has passed, keeping the window painted
    // meanwhile (user input waits).
    void waitDisplayTime();
    bool displayTimeOver() const;
    QPushButton* okButton() const { return ok_; }
private:
    class Sleeper : public QThread {
    public:
        explicit Sleeper(int ms) : ms_(ms) {}
        void run() override { QThread::msleep(ms_); }
    private:
        int ms_;
    };
    QPushButton* ok_;
    Sleeper* sleeper_ = nullptr;
};
