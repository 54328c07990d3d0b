// The configuration page: PCI identity and resources of the selected
// adapter, its adapter-specific values, and the dump to a file.
#include "pciconfig.h"

#include <QFile>
#include <QFontMetrics>
#include <QTextStream>

#include "adapterlist.h"
#include "config.h"
#include "dialogboxes.h"
#include "mainwindow.h"
#include "messages.h"
#include "startup.h"

// Puts a text into a form that stays one column of the dump. For example, a;"b" is written as
// "a;""b""", while a text without a separator or quote gets no quotes around it.
QString pciDumpField(const QString& text) {
    QString f = text;
    // The pair goes first, so that CR LF gives one blank; the two single replacements would
    // otherwise turn it into two.
    f.replace(QLatin1String("\r\n"), QLatin1String(" "));
    f.replace(QLatin1Char('\r'), QLatin1Char(' '));
    f.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (f.contains(QLatin1Char(';')) || f.contains(QLatin1Char('"'))) {
        // Inner quotes are doubled before the outer ones are put on, or the outer ones would be
        // doubled too.
        f.replace(QLatin1String("\""), QLatin1String("\"\""));
        f = QLatin1Char('"') + f + QLatin1Char('"');
    }
    return f;
}

// An empty field still writes its separator, so later columns keep their place: the fields A,
// empty and B give "A;;B;" and the line end.
QString pciDumpLine(const QStringList& fields) {
    QString line;
    for (const QString& f : fields) line += pciDumpField(f) + QLatin1Char(';');
    return line + QLatin1Char('\n');
}

// The star is put directly before each extension, so an extension has to bring its own dot:
// "Files" with .txt and .csv gives "Files (*.txt *.csv)". Extensions past kMaxExtensions are left
// out.
QString pciDumpFilter(const QString& filesText, const QStringList& extensions) {
    QStringList patterns;
    for (const QString& e : extensions.mid(0, CAdapterInfo::kMaxExtensions)) patterns << QLatin1Char('*') + e;
    return filesText + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// An extension counts wherever it stands in the chosen name, and case matters: with .txt,
// "card.txt.old" is kept and "card" becomes "card.txt".
QString pciDumpFileName(const QString& chosen, const QStringList& extensions) {
    for (const QString& e : extensions)
        if (!e.isEmpty() && chosen.lastIndexOf(e) >= 0) return chosen;
    // The empty list is tested first because first() needs at least one element.
    return extensions.isEmpty() ? chosen : chosen + extensions.first();
}

// ---- the window's side

QLabel* HxDiagMainWindow::miscLabel(int k) const {
    // The index is not checked, so callers keep k below kMiscRows. Row k here, in miscText() and
    // in miscValue() belongs together; a change of order has to be made in all three.
    QLabel* const labels[kMiscRows] = {ui.Misc1Label, ui.Misc2Label, ui.Misc3Label, ui.Misc4Label,
                                       ui.Misc5Label, ui.Misc6Label, ui.Misc7Label};
    return labels[k];
}
QLabel* HxDiagMainWindow::miscText(int k) const {
    QLabel* const texts[kMiscRows] = {ui.Misc1Text, ui.Misc2Text, ui.Misc3Text, ui.Misc4Text,
                                      ui.Misc5Text, ui.Misc6Text, ui.Misc7Text};
    return texts[k];
}

// The card's k-th text of the configuration page (pmd, connector, ports,
// MAC, RAM, revision, ROM base).
static QString miscValue(const HxDgCardInfo& card, int k) {
    // The row number alone picks the value, not the item configured for that row. The order of an
    // adapter record's items therefore has to follow this order, or a label would stand beside
    // another value.
    switch (k) {
    case 0: return cardText(card.PmdText);
    case 1: return cardText(card.ConnectorText);
    case 2: return cardText(card.PortCountText);
    case 3: return cardText(card.MacText);
    case 4: return cardText(card.RamSizeText);
    case 5: return cardText(card.ChipRevText);
    default: return cardText(card.RomBaseText);
    }
}

// Looks for one point size at which the label of every configured row fits, and gives it to the
// whole group so that the rows look alike. An unknown item ends the search before any font has
// been changed.
void HxDiagMainWindow::fitMiscLabelFont(const QVector<int>& items) {
    const CAdapterInfo& config = CAdapterInfo::instance();
    int smallest = 12;
    for (int k = 0; k < items.size() && k < kMiscRows; ++k) {
        const InfoItem* item = config.informationItem(items[k]);
        if (!item) {
            boxes_->critical(hx::windowText("MISC_ITEM_NOT_FOUND"));
            return;
        }
        QLabel* l = miscLabel(k);
        // A tenth of each side is kept free as a margin: a label of 100 by 20 pixels offers 90 by
        // 18 to its text.
        const QSize box(l->width() * 9 / 10, l->height() * 9 / 10);
        int fit = 6;
        // Sizes are tried from large to small, so the first that fits is the largest. When even 7
        // points are too wide or too high, fit keeps its starting value of 6.
        for (int points = 12; points >= 7; --points) {
            QFont f = l->font();
            f.setPointSize(points);
            const QSize need = QFontMetrics(f).size(0, hx::windowText(item->label.toUtf8().constData()));
            if (need.width() <= box.width() && need.height() <= box.height()) {
                fit = points;
                break;
            }
        }
        smallest = qMin(smallest, fit);
    }
    QFont f = ui.VendorIDLabel->font();
    // The current size is the upper limit, so this step only shrinks: at 9 points a result of 12
    // changes nothing, while a result of 8 sets the vendor label and all the rows to 8.
    if (smallest < f.pointSize()) {
        f.setPointSize(smallest);
        ui.VendorIDLabel->setFont(f);
        for (int k = 0; k < kMiscRows; ++k) miscLabel(k)->setFont(f);
    }
}

// Fills the page from the card. The fixed PCI fields need no adapter record and are set even when
// none is found; the rows after them take their labels and units from the record.
void HxDiagMainWindow::showPciConfig(const HxDgCardInfo& card) {
    const CAdapterInfo& config = CAdapterInfo::instance();
    const QString key = cardKey(card);
    const AdapterRecord* record = config.findAdapter(key);
    if (!record)
        boxes_->critical(hx::windowText("MISC_CONFIG_LIST_NOT_FOUND"));
    else
        fitMiscLabelFont(record->items);

    // Pads to four digits but does not cut: 0x1F shows as 001F and 0x12345 as 12345.
    auto hex4 = [](uint32_t v) { return QString::asprintf("%4.4X", v); };
    ui.VendorIDText->setText(hex4(card.VendorId));
    ui.DeviceIDText->setText(hex4(card.DeviceId));
    ui.SubVendorIDText->setText(hex4(card.SubVendorId));
    ui.SubDeviceIDText->setText(hex4(card.SubsystemId));
    ui.IOBaseText->setText(hex4(card.IoBase));
    ui.MemBaseText->setText(QString::asprintf("%8.8X", card.MemBase));
    ui.IrqText->setText(QString::number(card.IrqLine));
    // Zero stands for no known clock here. Both branches set the label as well as the text,
    // because the page may still show the previous card's.
    if (card.BusClock == 0) {
        ui.BusClockLabel->setText(QStringLiteral("---"));
        ui.BusClockText->setText(QStringLiteral("---"));
    } else {
        ui.BusClockLabel->setText(hx::windowText("BUS_CLOCK"));
        ui.BusClockText->setText(QString::number(card.BusClock));
    }
    ui.SlotText->setText(card.SlotNumber == -1 ? hx::windowText("---") : QString::number(card.SlotNumber));
    // A width of zero selects the PCI-Express wording; any other width is shown as a number.
    if (card.BusWidth == 0) {
        ui.SlotSizeLabel->setText(QStringLiteral("Bus :"));
        ui.SlotSizeText->setText(QStringLiteral("PCI-Express"));
    } else {
        ui.SlotSizeLabel->setText(hx::windowText("SLOTSIZE"));
        ui.SlotSizeText->setText(QString::number(card.BusWidth));
    }
    ui.CLSText->setText(QString::number(card.CacheLineSize));
    ui.LatencyText->setText(QString::number(card.LatencyTimer));

    if (!record) {
        boxes_->critical(hx::windowText("MISC_CONFIG_LIST_NOT_FOUND"));
        return;
    }
    // The row limit keeps a record with more items than the page has rows from indexing past the
    // label arrays.
    for (int k = 0; k < record->items.size() && k < kMiscRows; ++k) {
        const InfoItem* item = config.informationItem(record->items[k]);
        if (!item) {
            boxes_->critical(hx::windowText("MISC_ITEM_NOT_FOUND"));
            return;
        }
        miscLabel(k)->setText(hx::windowText(item->label.toUtf8().constData()));
        miscText(k)->setText(miscValue(card, k) + QLatin1Char(' ') + item->unit);
    }
}

QString HxDiagMainWindow::Boxes::saveFileName(QWidget* parent, const QString& start, const QString& filter) {
    // The dump is appended to the file chosen; nothing is replaced.
    return hx::askSaveFileName(parent, QString(), start, filter, QStringLiteral("pciconfig"));
}

// Takes the texts from the page and not from the card, so the dump holds what the user sees,
// dashes included. The order is the file's column order; since lines are appended to existing
// files, a change would mix two layouts in one file.
QStringList HxDiagMainWindow::pciDumpFields() const {
    QStringList fields{cardLabelText(),       ui.VendorIDText->text(), ui.DeviceIDText->text(),
                       ui.SubVendorIDText->text(), ui.SubDeviceIDText->text(), ui.IOBaseText->text(),
                       ui.MemBaseText->text(), ui.IrqText->text(),    ui.BusClockText->text(),
                       ui.SlotText->text(),    ui.SlotSizeText->text(), ui.CLSText->text(),
                       ui.LatencyText->text()};
    for (int k = 0; k < kMiscRows; ++k) fields << miscText(k)->text();
    return fields;
}

void HxDiagMainWindow::SaveConfigSlot() {
    const CAdapterInfo& config = CAdapterInfo::instance();
    // The same shortened list serves the filter and the file name, so an extension that was not
    // offered is not recognised either.
    const QStringList exts = config.pciConfExts().mid(0, CAdapterInfo::kMaxExtensions);
    const QString chosen = boxes_->saveFileName(this, config.underBasePath(config.pciConfPath()),
                                                pciDumpFilter(hx::windowText("PCI_CONFIG_FILES"), exts));
    if (chosen.isEmpty()) return;
    QFile file(pciDumpFileName(chosen, exts));
    // Append mode creates a missing file and keeps the lines of earlier dumps.
    if (!file.open(QIODevice::Append | QIODevice::Text)) return;
    file.write(pciDumpLine(pciDumpFields()).toUtf8());
}
