/*
 * Shows an image as a modal dialog that is either timed or closed by its OK button. With a display
 * time, a helper thread sleeps for that long and its end marks the time as over; waitDisplayTime()
 * joins it in 20 ms slices and handles events in between.
 */
#include "splash.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

HxSplash::HxSplash(QWidget* parent, const QString& caption, const QString& imagePath, int displayMs)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("Test");
    setModal(true);
    setWindowTitle(caption);
    const QPixmap image(imagePath);
    if (!image.isNull()) {
        setFixedSize(image.size());
        QPalette p = palette();
        p.setBrush(QPalette::Window, QBrush(image));
        setPalette(p);
        setAutoFillBackground(true);
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        // Uses the size fixed from the image above: 400x300 on a 1920x1080 desk at the origin
        // lands at (759, 389).
        move(desk.center() - QPoint(width() / 2, height() / 2));
    }
    ok_ = new QPushButton(QCoreApplication::translate("HxSplash", "OK_TEXT"), this);
    if (displayMs > 0) {
        ok_->hide();
        sleeper_ = new Sleeper(displayMs);
        sleeper_->start();
    } else {
        ok_->setGeometry((width() - 100) / 2, height() - 24 - 25, 100, 25);
        connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    }
    show();
}

HxSplash::~HxSplash() {
    accept();
    if (sleeper_) {
        // A QThread must not be destroyed while running, so this blocks for whatever display time
        // is left.
        sleeper_->wait();
        delete sleeper_;
    }
}

bool HxSplash::displayTimeOver() const { return !sleeper_ || sleeper_->isFinished(); }

void HxSplash::waitDisplayTime() {
    if (!sleeper_) return;
    while (!sleeper_->wait(20)) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
