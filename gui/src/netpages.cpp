/*
 * Fills the general and statistics pages from the replies of the network driver. A refresh opens a
 * DriverHandle, sends one OID query per value and turns the raw bytes into text or numbers with
 * the free functions counterValue, duplexKey, speedKey and driverText. The link state is read
 * before duplex and speed, since it decides whether those are shown at all. Two arrays live
 * between refreshes: activity_ holds the frame sums that the activity LEDs are compared with, and
 * last_ the statistics values by row and port. fillStatisticsRows has to create the table's cells
 * before getMibCounter can update them.
 */
#include "netpages.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPixmap>

#include <cstring>

#include "enginecalls.h"
#include "messages.h"

namespace hx {
namespace {

// Of these four texts, driverText reads the name and the date with a leading length byte.
constexpr uint32_t kDriverName = 0xFF020211;
constexpr uint32_t kDriverDescr = 0xFF010112;
constexpr uint32_t kDriverVersion = 0xFF010113;
constexpr uint32_t kDriverDate = 0xFF020210;
// The replies to these three are read alike in getLinkInfo: port A's byte is at index 1 and port
// B's at index 2.
constexpr uint32_t kLinkStatus = 0xFF010127;
constexpr uint32_t kLinkModeStatus = 0xFF010126;
constexpr uint32_t kSpeedStatus = 0xFF010172;
// The one value of a port's link byte that counts as up; any other is shown as link down.
constexpr uint8_t kLinkUp = 4;
// From here upward the driver's counters are per port.
constexpr uint32_t kFirstPortCounter = 0xFF020120;
// Directed, multicast and broadcast frames transmitted and received.
constexpr uint32_t kActivityOids[] = {0x00020202, 0x00020204, 0x00020206, 0x00020208, 0x0002020A, 0x0002020C};
// The two product texts of the notice.
constexpr char kCopyrightYears[] = "2002-2005";
constexpr char kCopyrightMaker[] = "Tarrow";

// One driver handle for the length of a refresh.
struct DriverHandle {
    // Opened on construction and closed by the destructor, so every early return releases it. A
    // null handle is allowed and makes each query fail. Do not copy the struct, as both copies
    // would close the same handle.
    HxOidAccessDevice* dev = engine().OpenAdapter();
    ~DriverHandle() {
        if (dev) engine().CloseAdapter(dev);
    }
    // The reply of `oid` in `buf` (zeroed first); false on any failure.
    template <size_t N>
    bool query(uint32_t oid, uint8_t (&buf)[N], uint32_t* len) {
        // Zeroing matters because getLinkInfo reads its port bytes without looking at the length;
        // bytes that a short reply leaves out then read as 0.
        std::memset(buf, 0, N);
        *len = N;
        return dev && engine().GetInfoByOid(dev, oid, buf, len) == 0;
    }
};

}  // namespace

// The index of a row is also its row in the table widget and in last_, so the order here is the
// order on screen. When adding or removing a row, change kStatisticsRows too: with too few entries
// the rest would be zeroed rows with a null text.
const StatisticsRow kStatisticsTable[kStatisticsRows] = {
    {kHeadingOid, "RECEIVE PATH OID's"},
    {0x00020102, "Frames Received OK"},
    {0x00020104, "Frames Received Error"},
    {0x0002020D, "Receive CRC Error"},
    {0x00020105, "Frames Received Error: No Buffer"},
    {0x00020207, "Directed Bytes Received OK"},
    {0x00020208, "Directed Frames Received OK"},
    {0xFF02013E, "Unicast Frames Received OK"},
    {0x0002020B, "Broadcast Bytes Received OK"},
    {0xFF02013C, "Broadcast Frames Received OK"},
    {0xFF02013F, "Pause MAC Ctrl Frames Received"},
    {0x00020209, "Multicast Bytes Received OK"},
    {0xFF02013D, "Multicast Frames Received OK"},
    {0xFF02014F, "Rx Frame Check Seq. Error"},
    {0xFF02013B, "Octets Received OK"},
    {0xFF020144, "Octets Received Invalid"},
    {0xFF02014B, "Frames <64 Byte Received"},
    {0xFF020151, "64 Byte Rx Frame"},
    {0xFF020152, "65-127 Byte Rx Frame"},
    {0xFF020153, "128-255 Byte Rx Frame"},
    {0xFF020154, "256-511 Byte Rx Frame"},
    {0xFF020155, "512-1023 Byte Rx Frame"},
    {0xFF020156, "1024-1518 Byte Rx Frame"},
    {0xFF020157, "1519-MaxSize Byte Rx Frame"},
    {0xFF02014E, "Rx Frame too Long Error"},
    {0xFF020147, "Rx Jabber Packet Frame"},
    {kHeadingOid, ""},
    {kHeadingOid, "TRANSMIT PATH OID's"},
    {0x00020101, "Frames Xmitted OK"},
    {0x00020103, "Frames Xmitted with Error"},
    {0x00020201, "Directed Bytes Xmitted OK"},
    {0x00020202, "Directed Frames Xmitted OK"},
    {0xFF020124, "Unicast Frames Xmitted OK"},
    {0x00020205, "Broadcast Bytes Xmitted OK"},
    {0xFF020122, "Broadcast Frames Xmitted OK"},
    {0xFF020127, "Pause MAC Ctrl Frames Xmitted"},
    {0x00020203, "Multicast Bytes Xmitted OK"},
    {0xFF020123, "Multicast Frames Xmitted OK"},
    {0xFF020121, "Octets Transmitted OK"},
    {0xFF020132, "64 Byte Tx Frame"},
    {0xFF020133, "65-127 Byte Tx Frame"},
    {0xFF020134, "128-255 Byte Tx Frame"},
    {0xFF020135, "256-511 Byte Tx Frame"},
    {0xFF020136, "512-1023 Byte Tx Frame"},
    {0xFF020137, "1024-1518 Byte Tx Frame"},
    {0xFF020125, "1519-MaxSize Byte Tx Frame"},
    {0x0002020E, "XMIT Queue Length"},
    {kHeadingOid, ""},
    {kHeadingOid, "802.3 OID's"},
    {0x01020101, "Rx Error Alignment"},
    {0xFF020146, "Rx FIFO overflow Event"},
    {0xFF02012C, "Tx Late Collision"},
    {0x01020202, "Tx Max Collision"},
    {0xFF02012A, "Tx Multiple Collision"},
    {0xFF020129, "Tx Single Collision"},
    {0xFF02012F, "Tx FIFO Underrun Event"},
    {0x01020201, "Tx Deferred Packets"},
};

// The per-port counters come as the driver's per-port values always do: a
// value for the adapter as a whole first, then port A's and port B's (as the
// link bytes do). Port p's value is therefore the (p + 1)-th.
uint64_t counterValue(uint32_t oid, const uint8_t* reply, uint32_t len, int port) {
    // Unicast Frames Received OK (0xFF02013E) lies above the limit, so port A reads from byte 8
    // and port B from byte 16. Frames Received OK (0x00020102) lies below it and reads from byte 0
    // for either port.
    const uint32_t at = oid >= kFirstPortCounter ? 8u * uint32_t(port + 1) : 0u;
    uint64_t v = 0;
    // The lowest byte comes first: a 4-byte reply of 0x10 0x27 0 0 gives 10000. The length test
    // ends the loop at the end of the reply, so a per-port reply of 16 bytes gives 0 for port B.
    for (uint32_t i = 0; i < 8 && at + i < len; ++i) v |= uint64_t(reply[at + i]) << (8 * i);
    return v;
}

// The link state wins over the byte: mode 1 reads FULL_DUPLEX with the link up and NO_LINK with it
// down. The mode is signed, so a byte of 0xFF arrives as -1 and falls to NOT_AVAILABLE.
const char* duplexKey(bool linkUp, int8_t mode) {
    if (!linkUp) return "NO_LINK";
    // QT_TRANSLATE_NOOP leaves the string as it is and only marks it for the translation tools,
    // which could not find it in windowText's variable argument.
    static const char* const keys[] = {
        QT_TRANSLATE_NOOP("HxDiagMainWindow", "HALF_DUPLEX"), QT_TRANSLATE_NOOP("HxDiagMainWindow", "FULL_DUPLEX"),
        QT_TRANSLATE_NOOP("HxDiagMainWindow", "AUTO_HALF_DUPLEX"),
        QT_TRANSLATE_NOOP("HxDiagMainWindow", "AUTO_FULL_DUPLEX")};
    return mode >= 0 && mode <= 3 ? keys[mode] : "NOT_AVAILABLE";
}

const char* speedKey(bool linkUp, uint8_t speed) {
    if (!linkUp) return "NO_LINK";
    switch (speed) {
    case 2: return QT_TRANSLATE_NOOP("HxDiagMainWindow", "10_MBITS");
    case 3: return QT_TRANSLATE_NOOP("HxDiagMainWindow", "100_MBITS");
    case 4: return QT_TRANSLATE_NOOP("HxDiagMainWindow", "1000_MBITS");
    default: return "NOT_AVAILABLE";
    }
}

// The driver's own name and date come with a length byte; the description
// and version are the statistics table's plain texts, which a skipped first
// byte would cut. The length byte is bounded by what the reply holds.
QString driverText(uint32_t oid, const uint8_t* reply, uint32_t len) {
    const bool prefixed = oid == kDriverName || oid == kDriverDate;
    // Without this, len - 1 below would wrap round to a huge bound for an empty reply.
    if (prefixed && len < 1) return QString();
    // With a 10-byte reply, a length byte of 5 gives 5 characters, while one of 200 is cut to the
    // 9 that follow it.
    const uint32_t n = prefixed ? qMin<uint32_t>(reply[0], len - 1) : len;
    const char* text = reinterpret_cast<const char*>(reply + (prefixed ? 1 : 0));
    // A zero byte inside the bound ends the text early, so padding is not shown.
    return QString::fromLatin1(text, int(strnlen(text, n)));
}

// The form is kept by reference and must outlive this object. The port count is asked anew at each
// use, so a change of adapter needs no call here.
HxNetPages::HxNetPages(Ui::HxDiagMainWindowBase& form, std::function<int()> portCount,
                       std::function<QString(const QString&)> underBasePath)
    : ui_(form), portCount_(std::move(portCount)), underBasePath_(std::move(underBasePath)) {}

// When the engine returns no address or mask, that label keeps its earlier text.
void HxNetPages::refreshGeneral() {
    char isStatic = 0;
    if (const char* ip = engine().GetIPAddress(0, &isStatic))
        ui_.IpAddrText->setText(QString::fromLatin1(ip) + QLatin1Char(' ') +
                                (isStatic ? windowText("IP_STATIC") : windowText("IP_DYNAMIC")));
    if (const char* mask = engine().GetSubnetMask(0)) ui_.SubnetMaskText->setText(QString::fromLatin1(mask));
    getLinkInfo();
    getNetworkDriverInfo();
}

// The four texts share one handle but fail one by one, each showing NOT_AVAILABLE on its own.
void HxNetPages::getNetworkDriverInfo() {
    DriverHandle h;
    const struct {
        uint32_t oid;
        QLabel* label;
    } texts[] = {{kDriverName, ui_.NetDrvNameText},
                 {kDriverDescr, ui_.NetDrvDescText},
                 {kDriverVersion, ui_.NetDrvVersionText},
                 {kDriverDate, ui_.NetDrvRelDateText}};
    bool dateKnown = false;
    for (const auto& t : texts) {
        // Large enough for a length byte and the 255 characters it can announce.
        uint8_t buf[256];
        uint32_t len = 0;
        const bool ok = h.query(t.oid, buf, &len);
        t.label->setText(ok ? driverText(t.oid, buf, len) : windowText("NOT_AVAILABLE"));
        if (t.oid == kDriverDate) dateKnown = ok;
    }
    ui_.NetDrvCopyrightText->setText(dateKnown ? windowText("COPYRIGHT %1 %2")
                                                     .arg(QLatin1String(kCopyrightYears), QLatin1String(kCopyrightMaker))
                                               : windowText("NOT_AVAILABLE"));
}

// With the link down checkActivity is not called, so its stored sum stays put and the first check
// after the link returns compares with the sum from before.
void HxNetPages::setLeds(QLabel* link, QLabel* activity, bool linkUp, int port) {
    const QPixmap on(underBasePath_(QStringLiteral("images/led_on.bmp")));
    const QPixmap off(underBasePath_(QStringLiteral("images/led_off.bmp")));
    link->setPixmap(linkUp ? on : off);
    activity->setPixmap(linkUp && checkActivity(port) ? on : off);
}

void HxNetPages::getLinkInfo() {
    // Any count other than 2 is treated as a single port, and port B's labels are hidden.
    const bool two = portCount_() == 2;
    for (QLabel* l : {ui_.PortBLabel, ui_.LinkLedB, ui_.ActivityLedB, ui_.DuplexModeTextB, ui_.SpeedModeTextB})
        l->setVisible(two);
    const int ports = two ? 2 : 1;
    QLabel* const linkLeds[] = {ui_.LinkLedA, ui_.LinkLedB};
    QLabel* const activityLeds[] = {ui_.ActivityLedA, ui_.ActivityLedB};
    QLabel* const duplex[] = {ui_.DuplexModeText, ui_.DuplexModeTextB};
    QLabel* const speed[] = {ui_.SpeedModeText, ui_.SpeedModeTextB};

    DriverHandle h;
    uint8_t buf[16];
    uint32_t len = 0;
    // Stays false when the link query fails, so duplex and speed then read NO_LINK if their own
    // queries succeed.
    bool up[2] = {false, false};
    if (h.query(kLinkStatus, buf, &len)) {
        for (int p = 0; p < ports; ++p) {
            up[p] = buf[1 + p] == kLinkUp;
            // For a port whose link is up this reaches checkActivity, which opens a second handle
            // while h is still open.
            setLeds(linkLeds[p], activityLeds[p], up[p], p);
        }
    } else {
        const QPixmap off(underBasePath_(QStringLiteral("images/led_off.bmp")));
        for (int p = 0; p < ports; ++p) {
            linkLeds[p]->setPixmap(off);
            activityLeds[p]->setPixmap(off);
        }
    }
    // The buffer is reused; query clears it first, so no link bytes carry over into the modes.
    const bool modes = h.query(kLinkModeStatus, buf, &len);
    for (int p = 0; p < ports; ++p)
        duplex[p]->setText(windowText(modes ? duplexKey(up[p], int8_t(buf[1 + p])) : "NOT_AVAILABLE"));
    const bool speeds = h.query(kSpeedStatus, buf, &len);
    for (int p = 0; p < ports; ++p) speed[p]->setText(windowText(speeds ? speedKey(up[p], buf[1 + p]) : "NOT_AVAILABLE"));
}

// Adds up the six frame counters and compares the sum with the one stored at the previous call for
// the port. Each call moves the stored sum on, so an additional caller would take changes away
// from the LED.
bool HxNetPages::checkActivity(int port) {
    DriverHandle h;
    if (!h.dev) return false;
    uint64_t sum = 0;
    for (uint32_t oid : kActivityOids) {
        uint8_t buf[32];
        uint32_t len = 0;
        // One failed counter discards the partial sum and takes the stored one instead. The result
        // is then "no change" and the baseline survives for the next call.
        if (!h.query(oid, buf, &len)) {
            sum = activity_[port];
            break;
        }
        // The standard frame counters are the adapter's: both ports see them.
        sum += counterValue(oid, buf, len, port);
    }
    // A stored 0 means there is no baseline yet. Sums of 500, 520 and 520 on successive calls give
    // false, true and false.
    const bool changed = sum != activity_[port] && activity_[port] != 0;
    activity_[port] = sum;
    return changed;
}

// Also serves as the reset on a change of adapter: setItem replaces the old cells, which Qt
// deletes, and the remembered values go back to 0.
void HxNetPages::fillStatisticsRows() {
    auto* table = ui_.MibTable;
    table->setRowCount(kStatisticsRows);
    const int columns = table->columnCount();
    for (int r = 0; r < kStatisticsRows; ++r) {
        last_[r][0] = last_[r][1] = 0;
        const StatisticsRow& row = kStatisticsTable[r];
        table->setItem(r, 0, new QTableWidgetItem(QString::fromLatin1(row.text)));
        for (int c = 1; c < columns; ++c)
            table->setItem(r, c, new QTableWidgetItem(row.oid == kHeadingOid ? QString() : QStringLiteral("0 ")));
        if (row.oid == kHeadingOid) {
            QFont bold = table->font();
            bold.setBold(true);
            table->item(r, 0)->setFont(bold);
        }
        // Enabled only, so the cells can be neither edited nor selected.
        for (int c = 0; c < columns; ++c) table->item(r, c)->setFlags(Qt::ItemIsEnabled);
        for (int c = 1; c < columns; ++c) table->item(r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

// If the driver cannot be opened, the table keeps what it shows.
void HxNetPages::getMibCounter() {
    DriverHandle h;
    if (!h.dev) return;
    auto* table = ui_.MibTable;
    const int last = lastPort();
    // The rowCount test covers a call made before fillStatisticsRows has set up the rows.
    for (int r = 0; r < kStatisticsRows && r < table->rowCount(); ++r) {
        const uint32_t oid = kStatisticsTable[r].oid;
        if (oid == kHeadingOid) continue;
        uint8_t buf[256];
        uint32_t len = 0;
        // A counter that the driver does not answer keeps its last value in both the cell and
        // last_.
        if (!h.query(oid, buf, &len)) continue;
        // Column 0 holds the names, so port p belongs in column p + 1; ports without a column are
        // skipped.
        for (int p = 0; p <= last && p + 1 < table->columnCount(); ++p) {
            last_[r][p] = counterValue(oid, buf, len, p);
            if (QTableWidgetItem* item = table->item(r, p + 1))
                item->setText(QString::number(qulonglong(last_[r][p])) + QLatin1Char(' '));
        }
    }
}

// Multiplying before dividing keeps the rounding loss small: a width of 507 gives 304, 101 and
// 101, one pixel short of the whole.
void HxNetPages::setColumnWidths() {
    auto* table = ui_.MibTable;
    const int width = table->viewport()->width();
    if (portCount_() == 2) {
        table->setColumnWidth(0, width * 6 / 10);
        table->setColumnWidth(1, width * 2 / 10);
        table->setColumnWidth(2, width * 2 / 10);
    } else {
        table->setColumnWidth(0, width * 8 / 10);
        table->setColumnWidth(1, width * 2 / 10);
    }
}

}  // namespace hx
