// The wait pointer of a test run. Qt's override cursors stack: every set
// needs exactly one restore, and a run that sets it once per sub-test but
// restores it once at the end leaves the wait pointer stuck for good. So the
// run only says what it wants (a run is active, the pointer rests on an
// exempt control, a message box is open) and this object keeps exactly one
// override cursor while the wait pointer is due, and none otherwise.
#pragma once
#include <QObject>

class QWidget;

namespace hx {

class HxWaitCursor : public QObject {
    Q_OBJECT
public:
    explicit HxWaitCursor(QObject* parent = nullptr);
    ~HxWaitCursor() override;

    // A run is in progress.
    void setActive(bool on);
    // A message box is open: the user needs the normal pointer to answer.
    void setSuspended(bool on);
    // Over these controls (the cancel button, the loop check box) the
    // pointer is normal, so a run can be cancelled or its loop ended.
    void exempt(QWidget* widget);

    bool active() const { return m_active; }
    bool shown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    bool m_active = false;
    bool m_suspended = false;
    int m_hovering = 0;  // exempt controls the pointer is inside
    bool m_shown = false;
};

}  // namespace hx
