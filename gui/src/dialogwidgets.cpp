/*
 * Implements the sub-test row and the small widgets that turn keys into signals. A row keeps its
 * state in its child widgets, apart from the case number and the fitted name size, so its getters
 * and setters mostly forward to them. Fonts are chosen by measuring: a result text gets its size
 * at once, while a name's size is stored until someone applies one through setTestNameFontSize().
 */
#include "dialogwidgets.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>

// Tries sizes from large to small, so the first fit is the largest. For 12 down to 5 with nothing
// fitting, the result is 4, which callers can tell from a real fit.
int fittedPointSize(const QFont& font, const QString& text, const QSize& box, int from, int to) {
    for (int points = from; points >= to; --points) {
        QFont f(font);
        f.setPointSize(points);
        // The 10000 pixel height leaves room to wrap, so the result shows the height the text
        // really needs. Width is checked too, since a single word longer than the line cannot
        // wrap.
        const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, box.width(), 10000),
                                                        Qt::TextWordWrap | Qt::AlignLeft, text);
        if (need.width() <= box.width() && need.height() <= box.height()) return points;
    }
    return to - 1;
}

HxTestProgress::HxTestProgress(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    check_ = new QCheckBox(this);
    check_->setObjectName("test_checkbox");
    check_->setFixedSize(30, 25);
    name_ = new QLabel(this);
    name_->setObjectName("test_testName");
    name_->setMinimumSize(140, 30);
    name_->setMaximumHeight(30);
    name_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    name_->setWordWrap(true);
    name_->setTextFormat(Qt::RichText);
    bar_ = new QProgressBar(this);
    bar_->setObjectName("test_progressbar");
    bar_->setMinimumSize(130, 25);
    bar_->setMaximumHeight(25);
    result_ = new QLabel(this);
    result_->setObjectName("test_resulttext");
    result_->setMinimumSize(80, 25);
    result_->setMaximumHeight(25);
    result_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    result_->setWordWrap(true);
    result_->setTextFormat(Qt::RichText);
    mark_ = new QLabel(this);
    mark_->setObjectName("test_resultpixmap");
    mark_->setFixedSize(25, 25);
    // Stretches a pixmap of another size to the fixed 25 x 25 label.
    mark_->setScaledContents(true);
    for (QWidget* w : {static_cast<QWidget*>(check_), static_cast<QWidget*>(name_),
                       static_cast<QWidget*>(bar_), static_cast<QWidget*>(result_),
                       static_cast<QWidget*>(mark_)})
        row->addWidget(w);
    // clicked, unlike toggled, is not emitted by setChecked(), so changing the box from code sends
    // no testChecked.
    connect(check_, &QCheckBox::clicked, this, &HxTestProgress::checkTest);
}

QString HxTestProgress::testName() const {
    QString t = name_->text();
    // Removes the opening and closing qt tags that mark rich text, so "<qt>Memory</qt>" reads back
    // as "Memory"; other markup stays.
    t.remove(QRegularExpression("</{0,1}qt>"));
    return t;
}
bool HxTestProgress::isChecked() const { return check_->isChecked(); }
int HxTestProgress::totalSteps() const { return bar_->maximum(); }
int HxTestProgress::progress() const { return bar_->value(); }
QPixmap HxTestProgress::resultPixmap() const { return mark_->pixmap(Qt::ReturnByValue); }
QString HxTestProgress::resultText() const { return result_->text(); }

void HxTestProgress::setCheckEnabled(bool on) { check_->setEnabled(on); }
void HxTestProgress::setResultImage(const QString& path) { setResultPixmap(QPixmap(path)); }

// The name is fitted but the size is only remembered: the window gives all
// shown rows the smallest one, so the names line up in one size.
void HxTestProgress::setTestName(const QString& text) {
    // Before the first layout the label may be smaller than its minimum, so the text is measured
    // against at least 140 x 30.
    nameFontSize_ = fittedPointSize(name_->font(), text, name_->size().expandedTo(name_->minimumSize()), 12, 5);
    name_->setText(text);
}

void HxTestProgress::setResultText(const QString& text) {
    QFont f = result_->font();
    // Tries 12 down to 9; a text that fits at none of them is shown at 8.
    const int points = fittedPointSize(f, text, result_->size().expandedTo(result_->minimumSize()), 12, 9);
    f.setPointSize(qMax(points, 1));
    result_->setFont(f);
    result_->setText(text);
}

void HxTestProgress::setResultPixmap(const QPixmap& pixmap) { mark_->setPixmap(pixmap); }
void HxTestProgress::setProgress(const int value) { bar_->setValue(value); }
void HxTestProgress::setTotalSteps(const int steps) { bar_->setRange(0, steps); }
void HxTestProgress::setTestCase(const int number) { testCase_ = number; }
void HxTestProgress::checkTest() { emit testChecked(check_->isChecked()); }
void HxTestProgress::setChecked(bool on) { check_->setChecked(on); }

void HxTestProgress::setTestNameFontSize(const int points) {
    QFont f = name_->font();
    // setPointSize() accepts only positive values, so zero or less becomes 1.
    f.setPointSize(qMax(points, 1));
    name_->setFont(f);
}

TestCaseListItem::TestCaseListItem(QTreeWidget* list, int number) : QTreeWidgetItem(list) {
    // Column and role must stay the same as in number(), which reads the value back.
    setData(0, Qt::UserRole, number);
}

void HxLineEdit::keyPressEvent(QKeyEvent* e) {
    // Tested as a bit, so Ctrl+Shift+X counts as well. The two handled keys return before the base
    // class sees them, which keeps its cut and copy from running; other combinations such as
    // Ctrl+V still reach it.
    if (e->modifiers() & Qt::ControlModifier) {
        if (e->key() == Qt::Key_X) {
            emit fileExitSignal();
            return;
        }
        if (e->key() == Qt::Key_C) {
            emit testCancelSignal();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void HxPushButton::keyPressEvent(QKeyEvent* e) {
    // Return and the keypad's Enter are separate key codes. The base handler is not called, so
    // Space does not click the button from the keyboard.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) emit ButtonPressed();
}
