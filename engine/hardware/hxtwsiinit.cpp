// The sensor records of an adapter and the LM80's set-up. Which rails a
// board monitors, and under which names and limits, depends on its family
// (XMAC or GMAC), its PHY, its bus and its chip revision; the table below
// says it once for every family.

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxlm80.h"
#include "engine/hardware/hxtwsi.h"

using namespace hxge;

namespace {

constexpr uint8_t kSwDataEnableAndLine = 0x06, kSwDataLine = 0x02;
constexpr unsigned kMaxSensors = 8;

// The boards a row is for.
enum Boards : uint8_t {
    kAll,
    kGmac,          // every GMAC adapter (list-element chips included)
    kGmacRing,      // GMAC adapters with descriptor rings
    kListElemRev0,  // list-element chip, ChipRev 0
    kListElemLater,
    kListElem,
    kXmac,
    kXmacBroadcom,  // port 0 with the Broadcom PHY
    kXmacOther,
};

// When the low limits are 0 (the rail is listed but not read).
enum LowRule : uint8_t { kLowKept, kLowZeroOnPcie, kLowZeroUnlessVaux, kLowZeroUnlessPcie };

struct SensorRow {
    uint8_t index;
    Boards boards;
    const char* name;
    uint32_t type;  // 1 tenths of a degree, 2 mV, 3 rpm
    int32_t highErr, highWarn, lowWarn, lowErr;
    uint8_t lm80Reg;
    uint8_t autoLimits;
    LowRule low;
};

const SensorRow kSensorRows[] = {
    {0, kAll, "Temperature", 1, 800, 700, 100, 0, 0x27, 0, kLowKept},
    {1, kAll, "Voltage PCI", 2, 5588, 5346, 4664, 4422, 0x20, 0, kLowZeroOnPcie},
    {2, kAll, "Voltage PCI-IO", 2, 5566, 5324, 2926, 2772, 0x21, 10, kLowZeroOnPcie},
    {3, kGmac, "Voltage VMAIN", 2, 3630, 3476, 3146, 2970, 0x22, 0, kLowKept},
    {3, kXmac, "Voltage ASIC", 2, 3630, 3476, 3146, 2970, 0x22, 0, kLowKept},
    {4, kGmac, "Voltage VAUX", 2, 3630, 3465, 3135, 2970, 0x23, 0, kLowZeroUnlessVaux},
    {4, kXmacBroadcom, "Voltage PHY A PLL", 2, 3630, 3476, 3146, 2970, 0x23, 0, kLowKept},
    {4, kXmacOther, "Voltage PMA", 2, 3630, 3476, 3146, 2970, 0x23, 0, kLowKept},
    {5, kGmacRing, "Voltage Core 1V5", 2, 1650, 1575, 1425, 1350, 0x24, 0, kLowKept},
    {5, kXmac, "Voltage PHY 2V5", 2, 2750, 2625, 2375, 2250, 0x24, 0, kLowKept},
    {5, kListElemRev0, "Voltage Core 1V3", 2, 1495, 1430, 1235, 1170, 0x24, 0, kLowKept},
    {5, kListElemLater, "Voltage Core 1V2", 2, 1440, 1380, 1140, 1080, 0x24, 0, kLowKept},
    {6, kGmacRing, "Voltage PHY 3V3", 2, 3630, 3476, 3146, 2970, 0x25, 0, kLowKept},
    {6, kXmac, "Voltage PHY B PLL", 2, 3630, 3476, 3146, 2970, 0x25, 0, kLowKept},
    {6, kListElem, "Voltage PHY 1V5", 2, 1650, 1575, 1425, 1350, 0x25, 0, kLowZeroUnlessPcie},
    {7, kGmac, "Voltage PHY 2V5", 2, 2750, 2625, 2375, 2250, 0x26, 0, kLowKept},
    {7, kXmac, "Speed Fan", 3, 20000, 20000, 5200, 4550, 0x29, 0, kLowKept},
};

bool broadcomPort0(const HxDgAdapterContext* ctx) { return ctx->Port[0].PhyType == HXGE_PHY_BROADCOM; }

bool forBoard(const HxDgAdapterContext* ctx, Boards b) {
    switch (b) {
    case kAll:
        return true;
    case kGmac:
        return !ctx->IsXmac;
    case kGmacRing:
        return !ctx->IsXmac && !ctx->IsT2;
    case kListElemRev0:
        return !ctx->IsXmac && ctx->IsT2 && ctx->ChipRev == 0;
    case kListElemLater:
        return !ctx->IsXmac && ctx->IsT2 && ctx->ChipRev != 0;
    case kListElem:
        return !ctx->IsXmac && ctx->IsT2;
    case kXmac:
        return ctx->IsXmac;
    case kXmacBroadcom:
        return ctx->IsXmac && broadcomPort0(ctx);
    case kXmacOther:
        return ctx->IsXmac && !broadcomPort0(ctx);
    }
    return false;
}

bool lowLimitsZero(const HxDgAdapterContext* ctx, LowRule rule) {
    const bool pcie = ctx->BusType == 4;
    switch (rule) {
    case kLowKept:
        return false;
    case kLowZeroOnPcie:
        return pcie;
    case kLowZeroUnlessVaux:
        return !ctx->VauxPresent;
    case kLowZeroUnlessPcie:
        return !pcie;
    }
    return false;
}

uint32_t sensorCount(const HxDgAdapterContext* ctx) {
    if (!ctx->IsXmac) return 8;
    if (broadcomPort0(ctx)) return ctx->NumPorts >= 2 ? 8 : 6;
    return 5;
}

const SensorRow* rowFor(const HxDgAdapterContext* ctx, unsigned index) {
    for (const SensorRow& r : kSensorRows)
        if (r.index == index && forBoard(ctx, r.boards)) return &r;
    return nullptr;
}

void fill(HxDgAdapterContext* ctx, HxTwsiSensor& s, const SensorRow& r) {
    const bool zero = lowLimitsZero(ctx, r.low);
    s.Name = r.name;
    s.Type = r.type;
    s.Value = 0;
    s.HighErr = r.highErr;
    s.HighWarn = r.highWarn;
    s.LowWarn = zero ? 0 : r.lowWarn;
    s.LowErr = zero ? 0 : r.lowErr;
    s.AutoLimits = r.autoLimits;
    s.ReadState = 0;
    s.ReadFn = s.LowWarn != 0 ? HxLm80ReadSensor : nullptr;
    s.Lm80Reg = r.lm80Reg;
    s.DevAddr = kHxLm80Device;
}

void resetRecords(HxDgAdapterContext* ctx) {
    ctx->SensorIndex = 0;
    ctx->SensorCount = 0;
    ctx->SensorState = 0;
    for (HxTwsiSensor& s : ctx->Sensors) {
        s = HxTwsiSensor{};
        s.Name = "unknown";
        s.Lm80Reg = 0x29;
    }
}

// The LM80: configuration 0 (stopped), every interrupt masked, fan divisor
// and temperature configuration 0, then monitoring started. False when the
// chip does not answer.
bool setUpLm80(HxDgAdapterContext* ctx) {
    struct Write {
        uint16_t reg;
        uint8_t value;
    };
    static const Write kSetUp[] = {{3, 0xFF}, {4, 0xFF}, {5, 0x00}, {6, 0x00}, {0, 0x01}};
    if (HxTwsiWrite(ctx, ctx, 0, kHxLm80Device, 0, 0, 0) != 0) return false;
    for (const Write& w : kSetUp) HxTwsiWrite(ctx, ctx, w.value, kHxLm80Device, 0, w.reg, 0);
    return true;
}

void setUpRecords(HxDgAdapterContext* ctx) {
    if (ctx->SensorState == 1 || ctx->ChipId == 0xB6 || ctx->ChipId == 0xB7) return;
    HxWr8(ctx, kTwsiSw, uint8_t(HxRd8(ctx, kTwsiSw) & ~kSwDataEnableAndLine));
    if (!(HxRd8(ctx, kTwsiSw) & kSwDataLine)) {
        ctx->NoSensorBus = 1;  // something holds the data line: no bus to read sensors on
        return;
    }
    if (!setUpLm80(ctx)) return;
    const uint32_t count = sensorCount(ctx);
    for (unsigned i = 0; i < count && i < kMaxSensors; ++i)
        if (const SensorRow* r = rowFor(ctx, i)) fill(ctx, ctx->Sensors[i], *r);
    ctx->SensorCount = count;
    HxWr32(ctx, kTwsiIrq, 1);
    ctx->SensorState = 1;
}

}  // namespace

int HxTwsiInit(HxDgAdapterContext* ctx, HxDgAdapterContext*, int level) {
    if (level == 0) {
        resetRecords(ctx);
        return 0;
    }
    if (level == 1) {
        setUpRecords(ctx);
        return 0;
    }
    return 1;
}
