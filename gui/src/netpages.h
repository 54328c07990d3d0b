// The general page (the network driver's texts, the IP settings, link,
// activity, speed and duplex per port) and the statistics page (57 rows of
// the driver's counters, one value column per port). Every value comes from
// the adapter's network driver through the engine's OID queries; each
// refresh opens one driver handle, asks and closes it again.
#pragma once
#include <QString>

#include <cstdint>
#include <functional>

#include "ui_mainwindowbase.h"

namespace hx {

// One row of the statistics page: a counter's OID and the text shown for
// it. kHeadingOid marks a heading (or, with an empty text, a spacer).
struct StatisticsRow {
    uint32_t oid;
    const char* text;
};
constexpr uint32_t kHeadingOid = 0xFFFFFFFF;
constexpr int kStatisticsRows = 57;
extern const StatisticsRow kStatisticsTable[kStatisticsRows];

// A counter's value for a port from the driver's reply of `len` bytes: the
// private per-port counters (0xFF020120 upward) hold one u64 for the adapter
// and then one per port, the standard ones one value for the adapter, shown
// for both ports. Bytes the reply does not hold count as 0 (the standard
// counters answer 4 bytes).
uint64_t counterValue(uint32_t oid, const uint8_t* reply, uint32_t len, int port);
// The keys of the duplex and speed bytes; link down is "NO_LINK" for both.
const char* duplexKey(bool linkUp, int8_t mode);
const char* speedKey(bool linkUp, uint8_t speed);
// A driver text reply of `oid`: the driver's name and date as a length byte
// and the text, its description and version as plain text.
QString driverText(uint32_t oid, const uint8_t* reply, uint32_t len);

class HxNetPages {
public:
    // `portCount` is the selected adapter's (2 = two ports), `underBasePath`
    // turns an image name into its path.
    HxNetPages(Ui::HxDiagMainWindowBase& form, std::function<int()> portCount,
               std::function<QString(const QString&)> underBasePath);

    // The general page as its timer refreshes it: IP address and mask, then
    // the link columns and the driver texts.
    void refreshGeneral();
    void getNetworkDriverInfo();
    void getLinkInfo();
    // True when the port's frame counters changed since the last call; the
    // first call after start never reports activity.
    bool checkActivity(int port);

    // The statistics rows for the selected adapter: names, zeroed values.
    void fillStatisticsRows();
    void getMibCounter();
    // 0.6/0.2/0.2 of the visible width with two ports, else 0.8/0.2.
    void setColumnWidths();

    uint64_t lastValue(int row, int port) const { return last_[row][port]; }

private:
    int lastPort() const { return portCount_() == 2 ? 1 : 0; }
    void setLeds(QLabel* link, QLabel* activity, bool linkUp, int port);

    Ui::HxDiagMainWindowBase& ui_;
    std::function<int()> portCount_;
    std::function<QString(const QString&)> underBasePath_;
    uint64_t activity_[2] = {0, 0};
    uint64_t last_[kStatisticsRows][2] = {};
};

}  // namespace hx
