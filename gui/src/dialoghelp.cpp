/*
 * Shows a help page in a text browser inside a dialog whose size is kept within fixed limits. The
 * base constructor builds the form and gives it default texts; the derived one then loads the page
 * and replaces the title and the button text. From there the browser's history signals switch the
 * two arrow buttons, and resizeEvent places the widgets by hand, measured against the browser size
 * recorded at construction.
 */
#include "dialoghelp.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QStyle>

#include "config.h"

HxDiagHelpDlg::HxDiagHelpDlg(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    HxDiagHelpDlg::languageChange();
}

void HxDiagHelpDlg::languageChange() {
    setWindowTitle(QCoreApplication::translate("HxDiagHelpDlg", "HX-Diag HelpBrowser"));
    ui.buttonOk->setText(QCoreApplication::translate("HxDiagHelpDlg", "OK"));
}

HxDiagHelpDlgImpl::HxDiagHelpDlgImpl(const CAdapterInfo& config, QWidget* parent) : HxDiagHelpDlg(parent) {
    // Set before the source, because setSource() loads at once and looks up a relative file name
    // in these paths.
    ui.HelpTextBrowser->setSearchPaths({config.underBasePath(config.helpPath())});
    ui.HelpTextBrowser->setSource(QUrl(config.helpFile()));
    setSizeGripEnabled(false);
    setMinimumSize(555, 460);
    setMaximumSize(640, 480);
    // The threshold for resizeEvent, which leaves the form's own geometry alone until the dialog
    // outgrows this size.
    browserSize_ = ui.HelpTextBrowser->size();
    setWindowTitle(QCoreApplication::translate("HxDiagHelpDlgImpl", "HELP_BROWSER %1").arg(config.name()));
    ui.buttonOk->setText(QCoreApplication::translate("HxDiagHelpDlgImpl", "OK_TEXT"));
    ui.BackwardBtn->setText(QString());
    ui.ForwardBtn->setText(QString());
    // Without an icon theme the arrows come from the style, so the two
    // buttons never show blank.
    if (ui.BackwardBtn->icon().isNull()) ui.BackwardBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    if (ui.ForwardBtn->icon().isNull()) ui.ForwardBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    connect(ui.ForwardBtn, &QPushButton::clicked, ui.HelpTextBrowser, &QTextBrowser::forward);
    connect(ui.BackwardBtn, &QPushButton::clicked, ui.HelpTextBrowser, &QTextBrowser::backward);
    connect(ui.HelpTextBrowser, &QTextBrowser::backwardAvailable, this, &HxDiagHelpDlgImpl::backwardButtonStateChange);
    connect(ui.HelpTextBrowser, &QTextBrowser::forwardAvailable, this, &HxDiagHelpDlgImpl::forwardButtonStateChange);
    // The signals report only changes, and the page was loaded before they were connected, so the
    // initial states are read here.
    ui.BackwardBtn->setEnabled(ui.HelpTextBrowser->isBackwardAvailable());
    ui.ForwardBtn->setEnabled(ui.HelpTextBrowser->isForwardAvailable());
}

bool HxDiagHelpDlgImpl::backwardEnabled() const { return ui.BackwardBtn->isEnabled(); }
bool HxDiagHelpDlgImpl::forwardEnabled() const { return ui.ForwardBtn->isEnabled(); }
void HxDiagHelpDlgImpl::backwardButtonStateChange(bool on) { ui.BackwardBtn->setEnabled(on); }
void HxDiagHelpDlgImpl::forwardButtonStateChange(bool on) { ui.ForwardBtn->setEnabled(on); }

// The browser fills the dialog but for a margin of 20 pixels on each side
// and a row of buttons 5 pixels below it.
void HxDiagHelpDlgImpl::resizeEvent(QResizeEvent* e) {
    HxDiagHelpDlg::resizeEvent(e);
    const QSize s = e->size();
    // Both dimensions must exceed the limit: with a recorded browser of 500 x 380, a dialog of 540
    // x 430 is left alone and one of 541 x 431 is laid out.
    if (s.width() <= browserSize_.width() + 40 || s.height() <= browserSize_.height() + 50) return;
    auto* b = ui.HelpTextBrowser;
    b->setGeometry(20, 20, s.width() - 40, s.height() - 50 - 20);
    // QRect::bottom() is the last row inside the rectangle. A 640 x 480 dialog gives a browser of
    // 600 x 410 at (20, 20), so bottom() is 429 and the buttons start at 434.
    const int y = b->geometry().bottom() + 5;
    ui.BackwardBtn->move(b->x(), y);
    ui.buttonOk->move(b->x() + (b->width() - ui.buttonOk->width()) / 2, y);
    // right() is likewise the last column inside, hence the + 1 that makes both right edges meet:
    // 619 - 80 + 1 = 540 for a button 80 wide.
    ui.ForwardBtn->move(b->geometry().right() - ui.ForwardBtn->width() + 1, y);
}
