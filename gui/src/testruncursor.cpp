/*
 * Reduces three conditions, kept by the setters and the event filter, to one yes or no. Each of
 * them updates its own condition and calls apply(), which changes Qt's cursor stack only when the
 * answer differs from m_shown.
 */
#include "testruncursor.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace hx {

HxWaitCursor::HxWaitCursor(QObject* parent) : QObject(parent) {}

HxWaitCursor::~HxWaitCursor() {
    if (m_shown) QApplication::restoreOverrideCursor();
}

void HxWaitCursor::setActive(bool on) {
    m_active = on;
    apply();
}

void HxWaitCursor::setSuspended(bool on) {
    m_suspended = on;
    apply();
}

void HxWaitCursor::exempt(QWidget* widget) {
    if (!widget) return;
    widget->installEventFilter(this);
    // A pointer already inside at registration brings no Enter event, so it is counted here.
    if (widget->underMouse()) ++m_hovering;
    apply();
}

bool HxWaitCursor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        ++m_hovering;
        apply();
    } else if (event->type() == QEvent::Leave && m_hovering > 0) {
        --m_hovering;
        apply();
    }
    return QObject::eventFilter(watched, event);
}

void HxWaitCursor::apply() {
    const bool want = m_active && !m_suspended && m_hovering == 0;
    if (want == m_shown) return;
    if (want)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    m_shown = want;
}

}  // namespace hx
