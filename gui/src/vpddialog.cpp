/*
 * Reads the adapter's keywords through the engine and lets the user view, change or delete them in
 * a table dialog. Each of the three operations prepares a VPDDlgImpl, calls readAllVpd, gives up
 * if that comes back empty, and otherwise fills the table and runs the dialog. Editing and
 * deleting go back to the engine row by row once the user accepts, so one failed row does not stop
 * the next. Columns must be sized before fitToTable adds up their widths, and the help label's
 * visibility set in prepare steers the layout in resizeEvent.
 */
#include "vpddialog.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableWidget>

#include "enginecalls.h"
#include "messages.h"
#include "pagedialogs.h"

namespace hx {

namespace {

void statusBox(HxPageDialogs& dialogs, int status) {
    dialogs.box(QMessageBox::Critical, engineStatusText(status), "CANCEL_TEXT");
}

// Takes an unsigned char so that bytes from 128 up count as text; as negative signed values they
// would all be below 32.
bool controlByte(unsigned char c) { return c < 32 || c == 127; }

// The read-only cell of a view or delete table.
QTableWidgetItem* fixedCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Leaving out ItemIsEditable keeps the cell from being typed in; vpdDeleteKeywords depends on
    // it staying selectable.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// What every operation's dialog starts with: its caption, no row numbers.
void prepare(VPDDlgImpl& dialog, const char* captionKey, bool showHelp) {
    dialog.setWindowTitle(windowText(captionKey));
    dialog.form().HelpLabel->setVisible(showHelp);
    dialog.table()->verticalHeader()->hide();
}

// As wide as the columns need (within the dialog's largest size), so
// that values are read whole.
void fitToTable(VPDDlgImpl& dialog) {
    QTableWidget* t = dialog.table();
    // The 40 covers the 20-pixel margins resizeEvent leaves left and right of the table. With a
    // frame width of 1, a 16-pixel scroll bar and columns of 500 in total this gives 40 + 2 + 16 +
    // 500 = 558; a sum under 480 is raised to 480, one over the maximum width is cut to it.
    int width = 40 + 2 * t->frameWidth() + t->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < t->columnCount(); ++c) width += t->columnWidth(c);
    dialog.resize(qBound(480, width, dialog.maximumWidth()), dialog.maximumHeight() - 20);
}

// Null when the cell holds no line edit. vpdEdit uses the result unchecked because it puts one
// into both columns of each row.
QLineEdit* cellEdit(QTableWidget* table, int row, int column) {
    return qobject_cast<QLineEdit*>(table->cellWidget(row, column));
}

}  // namespace

// Drops a single closing NUL, then picks one form for the whole value: one control byte turns all
// of it into hex. The bytes 41 42 00 with length 3 give "AB"; 41 42 00 00 with length 4 still hold
// a NUL after the drop and give "0x41 0x42 0x00 ". A length of 0 gives an empty text that is not
// binary.
QString vpdValueText(const char* bytes, int length, bool* binary) {
    if (length > 0 && bytes[length - 1] == '\0') --length;
    bool control = false;
    for (int i = 0; i < length; ++i) control = control || controlByte(static_cast<unsigned char>(bytes[i]));
    if (binary) *binary = control;
    if (!control) return QString::fromLatin1(bytes, length);
    QString text;
    text.reserve(length * 5);
    for (int i = 0; i < length; ++i) text += QString::asprintf("0x%2.02X ", static_cast<unsigned char>(bytes[i]));
    return text;
}

bool vpdKeywordWritable(const QString& keyword) {
    static const QRegularExpression writable(QStringLiteral("[VY]{1,1}([0-9]|[A-Z]){1,1}"));
    return writable.match(keyword).hasMatch();
}

// An empty result means either that a call failed, with its box already shown, or that the engine
// listed no keywords, with no box. The callers just return in both cases.
QVector<VpdPair> readAllVpd(HxPageDialogs& dialogs) {
    QVector<VpdPair> pairs;
    char keys[kVpdKeysBuffer] = {};
    // Goes in as the buffer's size and comes back as the number of bytes used; valueLength below
    // works the same way.
    int32_t length = sizeof keys;
    uint32_t count = 0;
    if (const int rc = engine().VpdKeys(keys, &length, &count); rc != 0) {
        statusBox(dialogs, rc);
        return {};
    }
    // The names come back blank-separated and without a terminator: only
    // the returned length is text.
    length = qBound(0, int(length), int(sizeof keys));
    const QStringList names =
        QString::fromLatin1(keys, length).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (pairs.size() >= int(count) || pairs.size() >= kVpdPairs) break;
        char value[kVpdValueBuffer] = {};
        int32_t valueLength = sizeof value;
        if (const int rc = engine().VpdRead(name.toLatin1().constData(), value, &valueLength); rc != 0) {
            statusBox(dialogs, rc);
            // The pairs read so far are dropped, so a failed read does not pass for a shorter
            // list.
            return {};
        }
        VpdPair pair;
        pair.keyword = name;
        pair.value = vpdValueText(value, qBound(0, int(valueLength), int(sizeof value)), &pair.binary);
        pairs.append(pair);
    }
    return pairs;
}

void vpdView(QWidget* parent, HxPageDialogs& dialogs) {
    VPDDlgImpl dialog(parent);
    prepare(dialog, "VIEW_VPD", false);
    const QVector<VpdPair> pairs = readAllVpd(dialogs);
    if (pairs.isEmpty()) return;
    QTableWidget* table = dialog.table();
    table->setRowCount(pairs.size());
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < pairs.size(); ++row) {
        table->setItem(row, 0, fixedCell(pairs[row].keyword));
        table->setItem(row, 1, fixedCell(pairs[row].value));
    }
    table->resizeColumnsToContents();
    fitToTable(dialog);
    dialogs.exec(dialog);
}

void vpdEdit(QWidget* parent, HxPageDialogs& dialogs) {
    VPDDlgImpl dialog(parent);
    prepare(dialog, "EDIT_VPD", true);
    const QVector<VpdPair> pairs = readAllVpd(dialogs);
    if (pairs.isEmpty()) return;
    QTableWidget* table = dialog.table();
    // All the rows exist however few keywords were loaded; the blank ones after them are where the
    // user adds new keywords.
    table->setRowCount(kVpdPairs);
    // One validator serves all keyword cells and is deleted with the dialog, its parent. It holds
    // dialogs by reference, which is the caller's object and outlives this dialog.
    auto* validator = new VPDValidator(&dialog, [&dialogs](const QString& text) {
        dialogs.box(QMessageBox::Critical, text, "CANCEL_TEXT");
    });
    struct Filled {
        QString keyword, value;
        bool binary = false;
    };
    // What each row held at the start, by row number. After the dialog is accepted the cells are
    // compared with it to find the rows to write.
    QVector<Filled> filled(kVpdPairs);
    int row = 0;
    for (int k = 0; k < pairs.size() && row < kVpdPairs; ++k) {
        if (!vpdKeywordWritable(pairs[k].keyword)) continue;
        filled[row++] = {pairs[k].keyword, pairs[k].value, pairs[k].binary};
    }
    for (int r = 0; r < kVpdPairs; ++r) {
        auto* keyword = new QLineEdit(filled[r].keyword);
        keyword->setFrame(false);
        keyword->setMaxLength(kVpdKeywordLength);
        keyword->setValidator(validator);
        auto* value = new QLineEdit(filled[r].value);
        value->setFrame(false);
        // A binary value keeps its bytes: its hex text is for reading only.
        if (filled[r].binary) {
            keyword->setReadOnly(true);
            value->setReadOnly(true);
            value->setToolTip(windowText("VPD_BINARY_VALUE"));
        } else {
            // Hex text gets no such limit: at five characters a byte, 11 bytes already make 55,
            // and the cut text would differ from filled[r].value below.
            value->setMaxLength(kVpdValueLength);
        }
        table->setCellWidget(r, 0, keyword);
        table->setCellWidget(r, 1, value);
    }
    table->resizeColumnsToContents();
    table->setColumnWidth(0, qMax(table->columnWidth(0), table->fontMetrics().horizontalAdvance(QStringLiteral("MMMMM"))));
    fitToTable(dialog);
    if (QWidget* first = table->cellWidget(0, 0)) first->setFocus();
    if (dialogs.exec(dialog) != QDialog::Accepted) return;

    for (int r = 0; r < kVpdPairs; ++r) {
        const QString keyword = cellEdit(table, r, 0)->text();
        const QString value = cellEdit(table, r, 1)->text();
        // An empty keyword skips the row, so clearing one deletes nothing on the adapter. Changing
        // one writes the new keyword and leaves the old one in place.
        if (keyword.isEmpty() || (keyword == filled[r].keyword && value == filled[r].value)) continue;
        // The validator rates a lone V or Y as Intermediate, so a one-character keyword can still
        // arrive here. The pattern is not anchored; it is the length test that makes it cover the
        // whole keyword.
        if (keyword.size() != kVpdKeywordLength || !vpdKeywordWritable(keyword)) {
            dialogs.box(QMessageBox::Critical, windowText("VPD_KEY_READONLY %1").arg(keyword), "CANCEL_TEXT");
            continue;
        }
        const int rc = engine().VpdWrite(keyword.toLatin1().constData(), value.toLatin1().constData());
        if (rc != 0) statusBox(dialogs, rc);
    }
}

void vpdDeleteKeywords(QWidget* parent, HxPageDialogs& dialogs) {
    VPDDlgImpl dialog(parent);
    prepare(dialog, "DELETE_VPD", false);
    const QVector<VpdPair> pairs = readAllVpd(dialogs);
    if (pairs.isEmpty()) return;
    QTableWidget* table = dialog.table();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each click toggles a whole row, so testing the cell in column 0 is enough later to tell
    // whether the row was chosen.
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    int rows = 0;
    table->setRowCount(0);
    for (const VpdPair& p : pairs) {
        if (!vpdKeywordWritable(p.keyword)) continue;
        table->setRowCount(rows + 1);
        table->setItem(rows, 0, fixedCell(p.keyword));
        table->setItem(rows, 1, fixedCell(p.value));
        ++rows;
    }
    if (rows == 0) {
        dialogs.box(QMessageBox::Critical, windowText("NO_DELETABLE_VPD_KEY"), "CANCEL_TEXT");
        return;
    }
    table->resizeColumnToContents(0);
    table->resizeColumnToContents(1);
    fitToTable(dialog);
    if (dialogs.exec(dialog) != QDialog::Accepted) return;
    // Counts successes, not selections: with three rows chosen and one refused by the engine, an
    // error box appears for that one and the closing box says 2. With nothing chosen it says 0.
    int deleted = 0;
    for (int r = 0; r < rows; ++r) {
        if (!table->item(r, 0)->isSelected()) continue;
        const int rc = engine().VpdDelete(table->item(r, 0)->text().toLatin1().constData());
        if (rc == 0)
            ++deleted;
        else
            statusBox(dialogs, rc);
    }
    dialogs.box(QMessageBox::Information, windowText("VPD_KEY_DELETED %1").arg(deleted), "OK_TEXT");
}

// ---- the keyword validator

VPDValidator::VPDValidator(QObject* parent, std::function<void(const QString&)> complain)
    : QValidator(parent), complain_(std::move(complain)) {}

// An empty cell is allowed: it is how a user leaves a row unused.
QValidator::State VPDValidator::validate(QString& input, int& pos) const {
    if (input.isNull() || pos > input.size() || input.isEmpty()) return Intermediate;
    // Changed in place, so that the line edit takes over the upper-case text: "v" becomes "V" and
    // is Intermediate, "vx" becomes "VX" and is Acceptable.
    input = input.toUpper();
    // Here keep is the number of leading characters that were fine: 0 when the first is wrong, 1
    // when the second is. For "V-" with the cursor at 2 the box names "-", pos becomes 1 and input
    // "V".
    auto refuse = [&](const char* key, QChar c, int keep) {
        if (complain_) complain_(windowText(key).arg(c));
        pos = qMax(0, pos - 1);
        input.truncate(keep);
        return Invalid;
    };
    const QChar first = input[0];
    if (first != QLatin1Char('V') && first != QLatin1Char('Y')) return refuse("INVALID_FIRST_VPD_KEY_CHAR %1", first, 0);
    if (input.size() == 1) return Intermediate;
    if (input.size() > kVpdKeywordLength) {
        pos = qMax(0, pos - 1);
        input.truncate(kVpdKeywordLength);
        return Invalid;
    }
    const QChar second = input[1];
    // Compared as plain ranges because QChar's own letter test would also accept accented and
    // non-Latin letters.
    const bool ok = (second >= QLatin1Char('0') && second <= QLatin1Char('9')) ||
                    (second >= QLatin1Char('A') && second <= QLatin1Char('Z'));
    if (!ok) return refuse("INVALID_SECOND_VPD_KEY_CHAR %1", second, 1);
    return Acceptable;
}

// ---- the dialog

VPDDlgImpl::VPDDlgImpl(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    setMinimumSize(320, 310);
    // fitToTable takes its upper width and its height from this maximum, so a change here also
    // changes the size the operations open with.
    setMaximumSize(640, 460);
    setWindowTitle(windowText("VPD_DIALOG"));
    ui.HelpLabel->setText(windowText("VPD_HELP_TEXT"));
    ui.buttonOk->setText(windowText("OK_TEXT"));
    ui.buttonCancel->setText(windowText("CANCEL_TEXT"));
    ui.VPDTable->setHorizontalHeaderLabels({windowText("VPD_KEYWORD"), windowText("VPD_DATA")});
    ui.VPDTable->horizontalHeader()->setStretchLastSection(true);
}

// The table takes the dialog's width less 40 pixels and the height that
// leaves room for the help label and the buttons below it.
void VPDDlgImpl::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    const QSize s = e->size();
    const QSize least = ui.VPDTable->minimumSize();
    // Below this size the widgets keep their last geometry instead of being squeezed.
    if (s.width() <= least.width() + 40 || s.height() <= least.height() + 50) return;
    QTableWidget* t = ui.VPDTable;
    QLabel* help = ui.HelpLabel;
    const int buttons = ui.buttonOk->height() + 5 + 15;
    // Uses isHidden, not isVisible: before the dialog is on screen isVisible is false even for a
    // label that will be shown, and no room would be left for it. The 5 is the gap above the
    // label.
    const int helpHeight = !help->isHidden() ? help->heightForWidth(s.width() - 40) + 5 : 0;
    // With a height of 440, a 25-pixel button and 60 pixels of help text, buttons is 45 and
    // helpHeight 65, which leaves the table 440 - 20 - 65 - 45 = 310.
    t->setGeometry(20, 20, s.width() - 40, qMax(40, s.height() - 20 - helpHeight - buttons));
    help->setGeometry(t->x(), t->geometry().bottom() + 5, t->width(), qMax(0, helpHeight - 5));
    const int y = (!help->isHidden() ? help->geometry().bottom() : t->geometry().bottom()) + 5;
    ui.buttonOk->move(t->x(), y);
    // QRect's right() is the last pixel inside, hence the 1: a table from 20 to 579 and an
    // 80-pixel button give x = 500, and both end at 579.
    ui.buttonCancel->move(t->geometry().right() - ui.buttonCancel->width() + 1, y);
}

}  // namespace hx
