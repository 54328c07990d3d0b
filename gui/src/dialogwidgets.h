// The small widgets of the window: the sub-test row of the test page, the
// test list's item, and the line edit and push button of the advanced page
// that turn keys into signals.
#pragma once
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QWidget>

#include "testrun.h"

class QCheckBox;
class QLabel;
class QProgressBar;

// One sub-test of the test page: check box, name, progress bar, result text
// and result mark.
class HxTestProgress : public QWidget, public hx::HxSubTestView {
    Q_OBJECT
    Q_PROPERTY(int testNameFontSize READ fittedNameFontSize WRITE setTestNameFontSize)
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked)
    Q_PROPERTY(int TotalSteps READ totalSteps WRITE setTotalSteps)
    Q_PROPERTY(int TestCase READ testCase WRITE setTestCase)
    Q_PROPERTY(QString TestName READ testName WRITE setTestName)
    Q_PROPERTY(QPixmap ResultPixmap READ resultPixmap WRITE setResultPixmap)
    Q_PROPERTY(QString ResultText READ resultText WRITE setResultText)

public:
    explicit HxTestProgress(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(405, 30); }

    QString testName() const override;
    int testCase() const override { return testCase_; }
    bool isChecked() const override;
    int totalSteps() const;
    int progress() const;
    QPixmap resultPixmap() const;
    QString resultText() const override;
    int fittedNameFontSize() const override { return nameFontSize_; }

    // hx::HxSubTestView
    void setCheckEnabled(bool on) override;
    void setResultImage(const QString& path) override;
    void setShown(bool on) override { setVisible(on); }
    bool isShown() const override { return !isHidden(); }

signals:
    void testChecked(bool on);

public slots:
    void setResultText(const QString& text) override;
    void setTestName(const QString& text) override;
    void setResultPixmap(const QPixmap& pixmap);
    void setProgress(const int value) override;
    void setTotalSteps(const int steps) override;
    void setTestCase(const int number) override;
    void checkTest();
    void setChecked(bool on) override;
    void setTestNameFontSize(const int points) override;

private:
    QCheckBox* check_;
    QLabel* name_;
    QProgressBar* bar_;
    QLabel* result_;
    QLabel* mark_;
    int testCase_ = 0;
    int nameFontSize_ = 4;
};

// Largest point size from `from` down to `to` at which `text`, wrapped,
// fits in `box`; `to - 1` when none does.
int fittedPointSize(const QFont& font, const QString& text, const QSize& box, int from, int to);

// An item of the test list carrying its entry number (data(0, Qt::UserRole)).
class TestCaseListItem : public QTreeWidgetItem {
public:
    TestCaseListItem(QTreeWidget* list, int number);
    int number() const { return data(0, Qt::UserRole).toInt(); }
};

// The advanced command line: Ctrl+X leaves the program, Ctrl+C cancels the
// running job instead of copying text.
class HxLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
signals:
    void fileExitSignal();
    void testCancelSignal();
protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// The advanced cancel button: Return or Enter press it; other keys do nothing.
class HxPushButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
signals:
    void ButtonPressed();
protected:
    void keyPressEvent(QKeyEvent* e) override;
};
