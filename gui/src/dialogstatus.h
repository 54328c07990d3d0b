// The status box form and the busy box built on it, shown while an adapter
// is being selected.
#pragma once
#include <QDialog>

#include "ui_statusbox.h"

class QTimer;

class StatusBox : public QDialog {
    Q_OBJECT
public:
    explicit StatusBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    QString statusText() const;
public slots:
    virtual void setStatusText(const QString&);
protected slots:
    virtual void languageChange();
protected:
    Ui::StatusBox ui;
};

// A top-level status box whose indicator steps 1, 2, ..., 150, 1, ... every
// 2 ms on the window thread while the box exists.
class BusyStatusBox : public StatusBox {
    Q_OBJECT
public:
    explicit BusyStatusBox(QWidget* owner = nullptr);
    ~BusyStatusBox() override;
    int value() const { return value_; }
    void step();
private:
    QTimer* stepper_;
    int value_ = 0;
};
