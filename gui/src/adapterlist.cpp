// The adapter list, the selection of an adapter and what it refills.
#include "adapterlist.h"

#include <QApplication>
#include <QButtonGroup>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>

#include <cstring>

#include "config.h"
#include "dialogstatus.h"
#include "dialogwidgets.h"
#include "events.h"
#include <QTimer>
#include "enginecalls.h"
#include "mainwindow.h"
#include "messages.h"
#include "startup.h"

namespace {
// The delegate sees only a model index, so the item stores its picture and lines under these two
// roles and sizeHint and paint read them back.
constexpr int kPixmapRole = Qt::UserRole + 1;
constexpr int kLinesRole = Qt::UserRole + 2;
constexpr uint32_t kDiagStateOid = 0xFF020204;

// The listing ends at the first record whose location and ids are all zero.
bool isEndRecord(const HxDgCardInfo& c) {
    // All four must be zero: a card at bus 0, device 0 with a nonzero vendor id is still an
    // ordinary record.
    return c.Bus == 0 && c.Device == 0 && c.VendorId == 0 && c.DeviceId == 0;
}

// RAII mark of a running selection: the adapter timer leaves the card array
// alone while message boxes of the selection spin their own event loops.
struct SelectingGuard {
    bool& flag;
    // The earlier value is put back rather than false, so that guards can nest: adapterSelected
    // sets its own inside selectFirstAdapter and AdapterClickedSlot, and its end must not release
    // the outer one.
    bool was;
    explicit SelectingGuard(bool& f) : flag(f), was(f) { flag = true; }
    ~SelectingGuard() { flag = was; }
};
}  // namespace

// Lines after the third are dropped. The size hint set here is not read by
// AdapterListDelegate::sizeHint, which works from the two roles, so a change of row size belongs
// there.
AdapterListItem::AdapterListItem(const QPixmap& pixmap, const QStringList& lines, bool selectable)
    : pixmap_(pixmap), lines_(lines.mid(0, 3)) {
    setData(kPixmapRole, pixmap_);
    setData(kLinesRole, lines_);
    setSizeHint(itemSize());
    setText(lines_.value(0));
    // A line wider than the list can still be read whole.
    setToolTip(lines_.join(QLatin1Char('\n')));
    if (!selectable) setFlags(flags() & ~Qt::ItemIsSelectable);
}

// The picture's height + 5, and never less than the lines need: a missing
// picture would otherwise stack every row's text onto the next. At least
// 500 wide, and as wide as the longest line, so that the list scrolls
// sideways instead of cutting a line at its right edge.
QSize AdapterListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QPixmap p = index.data(kPixmapRole).value<QPixmap>();
    const QStringList lines = index.data(kLinesRole).toStringList();
    const QFontMetrics fm(option.font);
    int widest = 0;
    for (const QString& l : lines) widest = qMax(widest, fm.horizontalAdvance(l));
    // With a picture of 32 by 32, two lines, a font height of 16 and a longest line of 520, the
    // width is 32 + 5 + 520 + 5 = 562 and the height is the larger of 37 and 2 * 21 + 10 = 52.
    return QSize(qMax(500, p.width() + 5 + widest + 5), qMax(p.height() + 5, lines.size() * (fm.height() + 5) + 10));
}

void AdapterListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    painter->save();
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) painter->fillRect(r, option.palette.highlight());
    const QPixmap p = index.data(kPixmapRole).value<QPixmap>();
    // A missing picture has width 0; the lines then start 5 pixels from the left edge.
    if (p.width() > 0) painter->drawPixmap(r.x() + 3, r.y() + (r.height() - p.height()) / 2, p);
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    const QFontMetrics fm(option.font);
    // This is a baseline, not a top edge. With a font height of 16 the lines of a row at y = 0
    // stand at 26 and 47, which fits the 52 that sizeHint asks for; the two calculations must
    // change together.
    int y = r.y() + fm.height() + 10;
    for (const QString& line : index.data(kLinesRole).toStringList()) {
        // A null line is not drawn but still takes its space, so the lines after it keep their
        // places.
        if (!line.isNull()) painter->drawText(r.x() + p.width() + 5, y, line);
        y += fm.height() + 5;
    }
    painter->restore();
}

// ---- the window's side

QString HxDiagMainWindow::cardKey(const HxDgCardInfo& card) const {
    // The ids are cut to 16 bits here, so records that differ only in higher bits get the same
    // key.
    return CAdapterInfo::adapterKey(quint16(card.VendorId), quint16(card.DeviceId), quint16(card.SubVendorId),
                                    quint16(card.SubsystemId));
}

// The pointer leads into the engine's array and is good only until the next listAdapters call. It
// is null when the last listing failed or nothing is selected.
HxDgCardInfo* HxDiagMainWindow::selectedCard() const {
    return (cards_ && selectedCard_ >= 0) ? &cards_[selectedCard_] : nullptr;
}

QString HxDiagMainWindow::cardLabelText() const { return ui.HxDiagCardLabel->text(); }

// Finds the list row of a record by searching rowTable_ up to its -1 mark. The two numberings
// differ because invalid records get no row. A record without a row, or the index -1, gives -1,
// which selectRow takes as "select nothing".
int HxDiagMainWindow::cardRow(int cardIndex) const {
    for (int row = 0; row < kMaxRows && rowTable_[row] != -1; ++row)
        if (rowTable_[row] == cardIndex) return row;
    return -1;
}

void HxDiagMainWindow::showNoAdapter() {
    ui.HxDiagCardLabel->setText(hx::windowText("NO_ADAPTER_SELECTED"));
}

// Asks the engine for a new card array, finds the selected card in it again and rebuilds the rows.
// Returns 1 if there is no array; with firstUsable_ unset, 3 if some row is unusable and 2 if none
// is; otherwise 0. selectFirstAdapter uses these numbers to choose its message.
int HxDiagMainWindow::listAdapters() {
    const CAdapterInfo& config = CAdapterInfo::instance();
    QVector<HxDgPciIdPair> ids;
    for (const IdPair& p : config.idPairs()) ids.append({p.vendor, p.device});
    const bool none = ids.isEmpty();
    // The zero pair ends the id list. With no configured ids the engine gets a null pointer
    // instead of a list that holds only this end mark.
    ids.append({0, 0});
    HxDgCardInfo* list = engine().ListCards(none ? nullptr : ids.data());
    // Stored even when null, so that selectedCard and AdapterClickedSlot see that there are no
    // records and do not use the old array.
    cards_ = list;
    // The engine let go of the previous array before it scanned again, so
    // the rows on show have no records behind them until a listing succeeds.
    if (!list) return 1;

    auto* box = ui.AdapterListBox;
    // The relisting every few seconds must not move the list under the
    // user's pointer: the scroll position is put back after the refill.
    const int vScroll = box->verticalScrollBar()->value();
    const int hScroll = box->horizontalScrollBar()->value();
    box->clear();
    // The selection survives the relisting through its bus and device.
    int count = 0;
    int found = -1;
    for (; !isEndRecord(cards_[count]); ++count)
        if (int(cards_[count].Bus) == selectedBus_ && int(cards_[count].Device) == selectedDevice_) found = count;
    if (selectedCard_ >= 0) {
        // The selected adapter is gone or no longer valid. The engine is handed its new record if
        // there is one, otherwise a copy of the remembered one marked invalid, because the old
        // array cannot be used any more.
        if (found < 0 || !cards_[found].Valid) {
            HxDgCardInfo gone = selectedInfo_;
            gone.Valid = 0;
            engine().DeselectCard(found >= 0 ? &cards_[found] : &gone);
            selectedCard_ = firstUsable_ = -1;
            selectedBus_ = selectedDevice_ = -1;
        } else {
            // The index may have moved: if an earlier record disappears, a card selected at index
            // 2 is found at 1.
            selectedCard_ = found;
        }
    }
    // Indexed by record like cards_, not by list row, and sized before the loop that fills it.
    inUse_.resize(count);
    bool anyUnusable = false;
    int rows = 0;
    // Invalid records are skipped without using up a row: if records 0 and 2 are valid and 1 is
    // not, rowTable_ becomes 0, 2, -1.
    for (int i = 0; i < count && rows < kMaxRows; ++i) {
        const HxDgCardInfo& card = cards_[i];
        inUse_[i] = card.InUse != 0;
        if (!card.Valid) continue;
        const QString key = cardKey(card);
        const bool known = config.isKnownAdapter(key);
        const bool isSelected = i == selectedCard_;
        QString status;
        bool usable = false;
        // The card selected in this window may be marked in use as well; it must stay usable,
        // hence the test for isSelected. An unknown card gets the unknown status even when it is
        // in use.
        if (known && card.InUse && !isSelected) {
            status = hx::windowText("ALREADY_DIAGNOSED");
        } else if (!known) {
            status = hx::windowText("ADAPTER_UNKNOWN");
        } else {
            usable = true;
            if (firstUsable_ < 0) firstUsable_ = i;
        }
        anyUnusable = anyUnusable || !usable;

        QPixmap pixmap;
        // Tries the adapter's own picture, then the generic one. If neither loads, the row is
        // shown without a picture. A card that is not usable gets its picture in black and white.
        if (known) pixmap.load(config.underBasePath(config.adapterPixmap(key)));
        if (pixmap.isNull()) pixmap.load(config.underBasePath(QStringLiteral("images/generic.bmp")));
        if (!usable && !pixmap.isNull())
            pixmap = QPixmap::fromImage(pixmap.toImage().convertToFormat(QImage::Format_Mono, Qt::MonoOnly));

        QString name = cardText(card.VpdName);
        if (name.isEmpty()) name = config.adapterName(key);
        // Slot number -1 stands for no known slot; the text then gives device and bus instead.
        const QString where = card.SlotNumber == -1
                                  ? hx::windowText("DEVICE_ON_BUS %1 %2 %3").arg(name).arg(card.Device).arg(card.Bus)
                                  : hx::windowText("IN_SLOT %1 %2").arg(name).arg(card.SlotNumber);
        const QString ids2 = QString::asprintf("Vendor-ID:%4.4X Device-ID:%4.4X Subvendor-ID:%4.4X Subsystem-ID:%4.4X",
                                               card.VendorId, card.DeviceId, card.SubVendorId, card.SubsystemId);
        const QString line1 = status.isEmpty() ? where : status + QLatin1Char(' ') + where;
        // Comes to the same answer as usable above; a change to one condition has to be made in
        // both.
        const bool selectable = known && !(card.InUse && !isSelected);
        auto* item = new AdapterListItem(pixmap, {line1, ids2}, selectable);
        box->addItem(item);
        // This has to follow addItem, because an item that is in no list cannot be selected.
        if (int(card.Bus) == selectedBus_ && int(card.Device) == selectedDevice_) item->setSelected(true);
        rowTable_[rows++] = i;
    }
    // cardRow stops at this mark. With kMaxRows rows it is written at index kMaxRows, so the table
    // needs one entry more than there can be rows.
    rowTable_[rows] = -1;
    if (selectedCard_ < 0) {
        box->clearSelection();
        showNoAdapter();
    }
    // The view lays out its items late, and a scroll bar limits a value to its present range.
    // Without the forced layout the old position would be cut to the range of the emptied list.
    const auto restoreScroll = [box, vScroll, hScroll] {
        box->doItemsLayout();
        box->verticalScrollBar()->setValue(vScroll);
        box->horizontalScrollBar()->setValue(hScroll);
    };
    if (firstUsable_ < 0) {
        restoreScroll();
        return anyUnusable ? 3 : 2;
    }
    if (box->selectedItems().isEmpty() && selectedCard_ >= 0) selectRow(cardRow(firstUsable_));
    restoreScroll();
    return 0;
}

// Moves only the highlight and makes no engine call, so it can be used to put the display back
// after a refused click. A row outside the list leaves nothing highlighted.
void HxDiagMainWindow::selectRow(int row) {
    auto* box = ui.AdapterListBox;
    box->clearSelection();
    if (row >= 0 && row < box->count()) {
        box->item(row)->setSelected(true);
        // NoUpdate moves the keyboard position without touching the selection made in the line
        // before.
        box->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    }
}

void HxDiagMainWindow::adapterTimerExpired() {
    // A relisting replaces the engine's card array: never under a selection
    // in progress (its message boxes run nested event loops) or a job.
    if (selecting_ || jobRunning()) return;
    listAdapters();
}

// Lists the adapters, reports a failed listing, then tries the valid, known cards in array order
// until the engine accepts one. Returns true with that card fully set up by adapterSelected, or
// false with only the adapter list left to work with.
bool HxDiagMainWindow::selectFirstAdapter() {
    SelectingGuard guard(selecting_);
    enableControls(false);
    const int listed = listAdapters();
    static const char* const kListFailures[] = {nullptr, "ADAPTER_LIST_FAILED", "ADAPTER_NOT_FOUND",
                                                "ALL_ADAPTER_DIAGNOSED"};
    if (listed >= 1 && listed <= 3) boxes_->critical(hx::windowText(kListFailures[listed]));
    if (afterListing_) {
        // Taken out and cleared before the call, so that it runs once even if the call leads back
        // here.
        auto done = std::move(afterListing_);
        afterListing_ = nullptr;
        done();
    }
    ui.AdapterListBox->clearSelection();
    const CAdapterInfo& config = CAdapterInfo::instance();
    if (listed == 0) {
        for (int i = 0; !isEndRecord(cards_[i]); ++i) {
            // The reference points into cards_, which adapterSelected replaces through its own
            // listing. The loop must therefore return after that call and not go on with this
            // array.
            HxDgCardInfo& card = cards_[i];
            // A function the device installer does not know cannot be attached.
            if (!card.Valid || !config.isKnownAdapter(cardKey(card))) continue;
            // A refusal is passed over without a message, as a later card may still be accepted.
            if (engine().SelectCard(&card) != 0) continue;
            selectRow(cardRow(i));
            adapterSelected(i);
            enableControls(true);
            return true;
        }
    }
    if (selectedCard_ < 0) {
        // Leave nothing attached by a refused selection. Without any listed
        // record there is nothing to hand back.
        if (cards_ && !isEndRecord(cards_[0])) {
            // The first record is known to be real, so looking one ahead stays within the array:
            // the end record is met at the latest. With three cards, last becomes 2.
            int last = 0;
            while (!isEndRecord(cards_[last + 1])) ++last;
            engine().DeselectCard(&cards_[last]);
        }
        ui.AdapterListBox->clearSelection();
        showNoAdapter();
    }
    disablePagesButAdapters();
    return false;
}

void HxDiagMainWindow::disablePagesButAdapters() {
    // The list stays usable so that the user can pick another adapter from here.
    ui.AdapterListBox->setEnabled(true);
    for (QWidget* p : {ui.TestTab, ui.ConfigTab, ui.SensorTab, ui.LogfileTab, ui.GeneralTab, ui.MibTab})
        setPageEnabled(p, false);
    if (advanced_) {
        setPageEnabled(ui.MonTab, false);
        setPageEnabled(advancedTab_, false);
    }
}

void HxDiagMainWindow::setPageEnabled(QWidget* p, bool on) {
    // A null page, or one that is not in the tab widget, gives -1 and is ignored.
    const int i = p ? ui.HxDiagDataTab->indexOf(p) : -1;
    if (i >= 0) ui.HxDiagDataTab->setTabEnabled(i, on);
}

// Changes to the clicked adapter. If the engine refuses it, the previous one is selected again; if
// that fails too, the window is left without a selection. Each way out has to set the highlight
// and the controls itself, since both were changed before the engine was asked.
void HxDiagMainWindow::AdapterClickedSlot(QListWidgetItem* item) {
    if (!item || !cards_) return;
    const int row = ui.AdapterListBox->row(item);
    const int index = row >= 0 && row < kMaxRows ? rowTable_[row] : -1;
    if (!(item->flags() & Qt::ItemIsSelectable) || index < 0) {
        // Puts the highlight back on the current adapter. With none selected, cardRow(-1) gives -1
        // and the highlight is simply cleared.
        selectRow(cardRow(selectedCard_));
        return;
    }
    if (index == selectedCard_) return;

    SelectingGuard guard(selecting_);
    enableControls(false);
    // Declared after the guard and so destroyed before it: the timer is still held off while the
    // box goes away.
    BusyStatusBox busy(this);
    busy.setStatusText(hx::windowText("ADAPTER_CHANGE_STATUS_TEXT"));
    busy.show();
    const int previous = selectedCard_;
    // The guard keeps the timer from replacing the array, so this pointer and the previous index
    // stay good up to adapterSelected, which lists anew. Neither may be used after that call.
    HxDgCardInfo* card = &cards_[index];
    // Decided from the last listing, before SelectCard is called, so the adapter selected before
    // is still attached and needs no new selection.
    if (card->InUse) {
        boxes_->critical(hx::windowText("ADAPTER_ALREADY_DIAGNOSED"));
        selectRow(cardRow(previous));
        enableControls(true);
        return;
    }
    const int rc = engine().SelectCard(card);
    if (rc == 0) {
        adapterSelected(index);
        enableControls(true);
        return;
    }
    showSelectFailure(rc);
    if (previous < 0) {
        // There is no adapter to go back to, so the refused card is handed back and only the list
        // is enabled again; the other controls stay off.
        engine().DeselectCard(card);
        ui.AdapterListBox->clearSelection();
        ui.AdapterListBox->setEnabled(true);
        return;
    }
    // Back to the adapter selected before; the engine let go of it when it
    // tried the clicked one.
    selectRow(cardRow(previous));
    const int again = engine().SelectCard(&cards_[previous]);
    if (again == 0) {
        adapterSelected(previous);
        enableControls(true);
        return;
    }
    showSelectFailure(again);
    // Nothing is selected now: the pages must not offer work on an adapter
    // the engine no longer holds.
    forgetSelection();
    ui.AdapterListBox->clearSelection();
    showNoAdapter();
    // forgetSelection has set portCount_ to 0, so this call leaves the port buttons off.
    enableControls(true);
    disablePagesButAdapters();
}

void HxDiagMainWindow::showSelectFailure(int status) {
    if (status == HXDG_ASF_FIRMWARE_RUNNING)
        boxes_->information(hx::windowText("SELECT_ADAPTER_FAILED_ASF_FW_RUNNING"));
    else
        boxes_->critical(hx::engineStatusText(status));
}

// Clears only what the window remembers; it does not tell the engine.
void HxDiagMainWindow::forgetSelection() {
    selectedCard_ = -1;
    selectedBus_ = selectedDevice_ = -1;
    selectedInfo_ = HxDgCardInfo{};
    portCount_ = 0;
}

// Empties what the previous adapter left on the pages, so that a value the new one does not supply
// cannot be taken for its own. It also turns off the controls that need a selection;
// adapterSelected turns them on again at its end.
void HxDiagMainWindow::resetPages() {
    for (QLabel* l : {ui.VendorIDText, ui.DeviceIDText, ui.SubVendorIDText, ui.SubDeviceIDText, ui.IOBaseText,
                      ui.MemBaseText, ui.IrqText, ui.BusClockText, ui.SlotText, ui.SlotSizeText, ui.CLSText,
                      ui.LatencyText})
        l->clear();
    for (QLabel* l : {ui.NetDrvNameText, ui.NetDrvDescText, ui.NetDrvCopyrightText, ui.NetDrvVersionText,
                      ui.NetDrvRelDateText, ui.SpeedModeText, ui.SpeedModeTextB, ui.DuplexModeText,
                      ui.DuplexModeTextB, ui.IpAddrText, ui.SubnetMaskText})
        l->setText(hx::windowText("NOT_AVAILABLE"));
    setVersionTexts();
    const QPixmap off(CAdapterInfo::instance().underBasePath(QStringLiteral("images/led_off.bmp")));
    ui.LinkLedA->setPixmap(off);
    ui.ActivityLedA->setPixmap(off);
    for (int k = 0; k < kMiscRows; ++k) {
        miscLabel(k)->setTextFormat(Qt::RichText);
        miscLabel(k)->clear();
        miscText(k)->setTextFormat(Qt::RichText);
        miscText(k)->clear();
    }
    for (QAction* a : ui.flashMenu->actions()) a->setEnabled(false);
    for (QAction* a : ui.vpdMenu->actions()) a->setEnabled(false);
    ui.LoopInfiniteTests->setChecked(false);
    ui.loopCountValueLabel->setText(QStringLiteral("0"));
    // Hooks are optional, hence the test before the call.
    if (hooks_.clearGauges) hooks_.clearGauges();
    setSelectionControls(false);
    sensorTimer_->stop();
    locateTimer_->stop();
    ui.HxDiagCardLabel->clear();
    ui.StartTestButton->setEnabled(false);
    ui.TestCasesListView->setEnabled(false);
}

// The controls that need a selected adapter.
void HxDiagMainWindow::setSelectionControls(bool on) {
    ui.allTests->setEnabled(on);
    ui.fileOpenAction->setEnabled(on);
    if (advancedLineEdit_) advancedLineEdit_->setEnabled(on);
    if (repeaterAction_) repeaterAction_->setEnabled(on);
    ui.SaveToFileButton->setEnabled(on);
    ui.ModeButtonGroup->setEnabled(on);
    ui.PortButtonGroup->setEnabled(on);
    // Mode and port go back to repeater on port A whichever way the controls are switched.
    ui.Repeater->setChecked(true);
    ui.PortA->setChecked(true);
    ui.MonitorStartButton->setEnabled(on);
}

// Sets up the window for cards_[index], which the engine must have accepted through SelectCard
// just before. The pages are cleared first, then filled from the copied record, and the controls
// are enabled last.
void HxDiagMainWindow::adapterSelected(int index) {
    SelectingGuard guard(selecting_);
    // The selection just filled this record; the next listing hands out a
    // fresh array without the selection's fields, so they are read from
    // this copy from here on.
    selectedInfo_ = cards_[index];
    const HxDgCardInfo& card = selectedInfo_;
    ui.flashMenu->menuAction()->setVisible(card.FlashPresent != 0);
    resetPages();
    selectedCard_ = index;
    // Bus and device must be set before the listing below, which finds the selected card by them;
    // with the old values it would mark or drop the wrong one.
    selectedBus_ = int(card.Bus);
    selectedDevice_ = int(card.Device);
    // Text that is not a number gives 0, and anything but 2 is shown as a single port.
    portCount_ = cardText(card.PortCountText).trimmed().toInt();

    const QString key = cardKey(card);
    const CAdapterInfo& config = CAdapterInfo::instance();
    char name[256] = {};
    int32_t length = sizeof name;
    if (engine().VpdRead("Name", name, &length) == 0)
        ui.HxDiagCardLabel->setText(cardText(name));
    else
        ui.HxDiagCardLabel->setText(config.adapterName(key));

    showPciConfig(card);
    if (hooks_.setupTestList) hooks_.setupTestList(key);
    if (hooks_.sensorGauges) hooks_.sensorGauges();
    // Replaces cards_ and may change selectedCard_, so the highlight is set from the member
    // afterwards and not from index.
    listAdapters();
    selectRow(cardRow(selectedCard_));

    const QString ids = QString::asprintf("Vendor-ID: %4.4X Device-ID:%4.4X Subvendor-ID:%4.4X Subsystem-ID:%4.4X",
                                          card.VendorId, card.DeviceId, card.SubVendorId, card.SubsystemId);
    if (hooks_.logForced) hooks_.logForced({QString(60, QLatin1Char('=')), cardLabelText(), ids});

    for (QAction* a : ui.flashMenu->actions()) a->setEnabled(true);
    if (!card.FlashPresent && cardText(card.RomBaseText) != QLatin1String("Inactive") &&
        hooks_.log)
        hooks_.log(QStringLiteral("INFO: No Flash PROM detected but FPROM address set.Either Flash PROM detection "
                                  "failed or configuration data are incorrect"));
    for (QAction* a : ui.vpdMenu->actions()) a->setEnabled(true);
    setSelectionControls(true);

    // setSelectionControls has just enabled the port buttons, so this must come after it to turn
    // them off again for a single port.
    const bool two = portCount_ == 2;
    ui.PortButtonGroup->setEnabled(two);
    ui.PortALabel->setText(two ? hx::windowText("PORT_A") : QString());
    if (two) ui.PortBLabel->setText(hx::windowText("PORT_B"));
    const QPixmap off(config.underBasePath(QStringLiteral("images/led_off.bmp")));
    for (QLabel* l : {ui.PortBLabel, ui.LinkLedB, ui.ActivityLedB, ui.SpeedModeTextB, ui.DuplexModeTextB})
        l->setVisible(two);
    if (two) {
        ui.LinkLedB->setPixmap(off);
        ui.ActivityLedB->setPixmap(off);
    }
    if (hooks_.linkInfo) hooks_.linkInfo();
    ui.allTestBtn->setEnabled(true);
    ui.ConnectivityTestBtn->setEnabled(true);

    // A selection makes every page usable again (start-up may have disabled
    // them when nothing could be selected).
    for (int i = 0; i < ui.HxDiagDataTab->count(); ++i) ui.HxDiagDataTab->setTabEnabled(i, true);

    auto* mib = ui.MibTable;
    if (two) {
        mib->setColumnCount(3);
        mib->setHorizontalHeaderLabels({hx::windowText("STATISTIC_COUNTER_DESCRIPTION"),
                                        hx::windowText("STATISTIC_COUNTER_VALUE") + QLatin1Char(' ') + hx::windowText("PORT_A"),
                                        hx::windowText("STATISTIC_COUNTER_VALUE") + QLatin1Char(' ') + hx::windowText("PORT_B")});
    } else {
        mib->setColumnCount(2);
        mib->setHorizontalHeaderLabels({hx::windowText("STATISTIC_COUNTER_DESCRIPTION"), hx::windowText("STATISTIC_COUNTER_VALUE")});
    }
    if (hooks_.statisticsRows) hooks_.statisticsRows();

    uint8_t state[16] = {};
    uint32_t stateLength = sizeof state;
    // Only the status counts; the bytes read are not used. The query has to follow the loop that
    // enables every page, which would otherwise undo the disabling of the statistics page.
    if (engine().GetInfoByOid(nullptr, kDiagStateOid, state, &stateLength) != 0) {
        setPageEnabled(ui.MibTab, false);
        askQuestion(hx::HxDiagQuestionData{QStringLiteral("DISABLE_ADAPTER_INFO"), HXDG_BTN_OK, 0, 0});
    }
}

// Switches between idle (on) and busy (off). Code that passes false must see to it that true
// follows on each path that ends the work, or the window stays locked.
void HxDiagMainWindow::enableControls(bool on) {
    ui.AdapterListBox->setEnabled(on);
    ui.TestCasesListView->setEnabled(on);
    const QList<QAction*> file = ui.fileMenu->actions();
    // The bound leaves the menu's last action out of this loop, and an empty menu is passed over.
    for (int i = 0; i + 1 < file.size(); ++i) file[i]->setEnabled(on);
    for (QMenu* m : {ui.testMenu, ui.flashMenu, ui.vpdMenu})
        for (QAction* a : m->actions()) a->setEnabled(on);
    ui.allTestBtn->setEnabled(on);
    ui.ConnectivityTestBtn->setEnabled(on);
    for (QAction* a : {ui.allTests, ui.fileNewAction, ui.fileOpenAction, ui.fileSaveAction, ui.fileSaveAsAction,
                       ui.fileExitAction, ui.fileCurrLog, ui.flashSaveAction, ui.flashLoadAction,
                       ui.flashClearAction, ui.vpdDisplayAction, ui.vpdModifyAction, ui.vpdDeleteKeywordsAction})
        a->setEnabled(on);
    ui.PortButtonGroup->setEnabled(on && portCount_ == 2);
    ui.ModeButtonGroup->setEnabled(on);
    ui.MonitorStartButton->setEnabled(on);
    ui.locateNIC_Btn->setEnabled(on);
    ui.StartTestButton->setEnabled(on);
    // Only the return to idle empties the link table and turns the cancel buttons off. Text meant
    // to stay in that table has to be written after this call, as HxCommandLine::commandFailed
    // does.
    if (on) {
        ui.StateTable->setRowCount(0);
        ui.CancelTestButton->setEnabled(false);
        ui.MonitorCancelButton->setEnabled(false);
    }
    QWidget* current = ui.HxDiagDataTab->currentWidget();
    if (current == ui.MonTab) ui.MonitorStartButton->setFocus();
    if (current == ui.TestTab) ui.StartTestButton->setFocus();
    if (advanced_) {
        ui.Repeater->setEnabled(on);
        advancedLineEdit_->setEnabled(on);
        // The cancel button runs opposite to the rest: it is usable while work is going on. With
        // advanced_ set, this button and the line edit must exist, as neither is tested here.
        advancedCancelBtn_->setEnabled(!on);
        if (current == advancedTab_) advancedLineEdit_->setFocus();
    }
}
