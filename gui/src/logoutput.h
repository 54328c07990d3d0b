// The output view of the advanced page: the engine's text output, shown as
// it comes. It keeps only the last 10000 characters or so; without an output
// view (normal mode) the text is dropped.
#pragma once
#include <QString>

class QMutex;
class QTextEdit;

namespace hx {

constexpr int kOutputMax = 10000;
constexpr int kOutputCutFrom = 100;

// Content over kOutputMax characters loses everything before the first
// line feed at or after kOutputCutFrom (all of it is kept when there is
// none).
QString trimOutput(QString content);

class HxOutputView {
public:
    // `view` is "AdvancedTextEdit", null in normal mode; `mutex` the log mutex.
    HxOutputView(QTextEdit* view, QMutex& mutex) : m_view(view), m_mutex(mutex) {}
    void setView(QTextEdit* view) { m_view = view; }
    bool exists() const { return m_view != nullptr; }

    // Both return 1 when there is no output view, else 0.
    int appendOutput(const QString& text);
    // printf into a 512-byte buffer (511 characters at most), then append
    // under the log mutex.
    int printOutput(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    void append(const QString& text);

    QTextEdit* m_view;
    QMutex& m_mutex;
};

}  // namespace hx
