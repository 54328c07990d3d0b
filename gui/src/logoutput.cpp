/*
 * Feeds text into a QTextEdit: each append sets the view's whole text anew from the old content
 * plus the new text, trimmed, and scrolls to the end.
 */
#include "logoutput.h"

#include <QMutex>
#include <QMutexLocker>
#include <QScrollBar>
#include <QTextEdit>
#include <cstdarg>
#include <cstdio>

namespace hx {

QString trimOutput(QString content) {
    if (content.size() <= kOutputMax) return content;
    const int cut = content.indexOf(QLatin1Char('\n'), kOutputCutFrom);
    // The line feed itself stays: for 10050 characters with that line feed at 130, 130 go and 9920
    // remain.
    if (cut >= 0) content.remove(0, cut);
    return content;
}

void HxOutputView::append(const QString& text) {
    m_view->setPlainText(trimOutput(m_view->toPlainText() + text));
    m_view->moveCursor(QTextCursor::End);
    m_view->ensureCursorVisible();
}

int HxOutputView::appendOutput(const QString& text) {
    if (!m_view) return 1;
    append(text);
    return 0;
}

int HxOutputView::printOutput(const char* format, ...) {
    if (!m_view) return 1;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    QMutexLocker hold(&m_mutex);
    append(QString::fromLatin1(buffer));
    return 0;
}

}  // namespace hx
