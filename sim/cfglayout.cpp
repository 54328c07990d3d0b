#include "sim/cfglayout.h"

#include "sim/vpd.h"

#include "regmap/config.h"

#include "sim/personality.h"

namespace sim {
namespace {

using A = CfgAction;

constexpr uint32_t kClassEthernet = 0x020000;
constexpr uint8_t kHeaderType0 = 0x00;
constexpr uint8_t kHeaderType1 = 0x01;
constexpr uint8_t kMultiFunction = 0x80;

// Status register: capability list, 66 MHz capable, fast back-to-back
// capable, medium DEVSEL timing; the error bits are cleared by writing 1.
constexpr uint32_t kStatusCapList = 0x0010;
constexpr uint32_t kStatusPci = 0x02A0;
constexpr uint32_t kStatusErrors = 0xF900;

constexpr uint16_t kCapPm = 0x48;
constexpr uint16_t kCapVpd = 0x50;
constexpr uint16_t kCapPcix = 0x58;
constexpr uint16_t kCapPcie = 0xE0;

// Power management capabilities word: the board's (sim/personality.h);
// these bits say whether it signals PME at all.
constexpr uint32_t kPmcPmeSupport = 0xF800;

// The capabilities word is the board's: a board that does not wire wake-up
// (fibre boards, the first 0xB0 parts) advertises no PME and no D1/D2, but
// the GMAC chips' power-management logic is the same silicon on every board:
// PME enable is writable and D1/D2 are entered when told. XMAC chips have
// neither.
bool pmeLogic(const AdapterDesc& a, const Personality& p) {
    return a.family != Family::Xmac || (p.pmCaps & kPmcPmeSupport) != 0;
}
// Control/status: power state (bits 0-1), PME enable (8), data select (9-12)
// writable; data scale (13-14) read-only; PME status (15) cleared by a 1.
constexpr uint32_t kPmCsrState = 0x0003;
constexpr uint32_t kPmCsrPmeEnable = 0x0100;
constexpr uint32_t kPmCsrDataSelect = 0x1E00;
constexpr uint32_t kPmCsrPmeStatus = 0x8000;

// The chip's own configuration word at 0x44 tells the VPD EEPROM size in
// bits 14-16 (256 bytes shifted left by that number); the chip models refine
// the rest of 0x40-0x47.
constexpr uint32_t kOurReg2VpdShift = 14;
constexpr uint32_t kOurReg2VpdMask = 0x7u << kOurReg2VpdShift;
constexpr uint32_t kOurReg2ProtectShift = 24;
constexpr uint32_t kOurReg2ProtectMask = 0xFFu << kOurReg2ProtectShift;

// Registers of every adapter that do not depend on the board.
const std::vector<CfgReg> kAdapterFixed = {
    // offset width reset writable clearOnOne action
    {0x04, 2, 0x0000, 0x0557, 0, A::None},  // command: I/O, memory, master, MWI, parity, SERR, INTx off
    {0x0C, 1, 0x00, 0xFF, 0, A::None},      // cache line size
    {0x0F, 1, 0x00, 0x00, 0, A::None},      // BIST: none
    {0x3C, 1, 0x00, 0xFF, 0, A::None},      // interrupt line
    {0x3D, 1, 0x01, 0x00, 0, A::None},      // interrupt pin A
    {0x40, 4, 0x00000000, 0xFFFFFFFF, 0, A::None},  // chip configuration 1
    {0x48, 1, 0x01, 0x00, 0, A::None},      // power management capability
    {0x49, 1, kCapVpd, 0x00, 0, A::None},
    {0x4E, 1, 0x00, 0x00, 0, A::None},      // bridge support: none
    {0x4F, 1, 0x00, 0x00, 0, A::None},      // power data
    {0x50, 1, 0x03, 0x00, 0, A::None},      // VPD capability
    {kCfgVpdAddress, 2, 0x0000, 0xFFFF, 0, A::VpdAddress},
    {kCfgVpdData, 4, 0x00000000, 0xFFFFFFFF, 0, A::None},
};

// PCI-X capability: command (data parity recovery, relaxed ordering, read
// byte count, outstanding splits) writable; the status word names the
// function's bus, device and function and its abilities, with the split
// completion error bits cleared by a 1.
std::vector<CfgReg> pcixRegisters(const AdapterDesc& a) {
    uint32_t status = a.loc.function | a.loc.device << 3 | a.loc.bus << 8 | (a.busWidth == 64 ? 1u << 16 : 0) |
                      (a.busClock == 133 ? 1u << 17 : 0);
    return {
        {kCapPcix, 1, 0x07, 0x00, 0, A::None},
        {kCapPcix + 1, 1, 0x00, 0x00, 0, A::None},
        {kCapPcix + 2, 2, 0x0000, 0x007F, 0, A::None},
        {kCapPcix + 4, 4, status, 0x00000000, 0x200C0000, A::None},
    };
}

// PCI Express capability of an endpoint with 128-byte payloads on a
// 2.5 GT/s link, and advanced error reporting in the extended space with its
// status registers cleared by a 1.
std::vector<CfgReg> pcieRegisters(const AdapterDesc& a) {
    uint32_t lanes = a.busWidth;
    return {
        {kCapPcie, 1, 0x10, 0x00, 0, A::None},
        {kCapPcie + 1, 1, 0x00, 0x00, 0, A::None},
        {kCapPcie + 2, 2, 0x0001, 0x0000, 0, A::None},                   // version 1, endpoint
        {kCapPcie + 4, 4, 0x00000000, 0x00000000, 0, A::None},           // device capabilities
        {kCapPcie + 8, 2, 0x2010, 0x7CFF, 0, A::None},                   // device control
        {kCapPcie + 10, 2, 0x0000, 0x0000, 0x000F, A::None},             // device status
        {kCapPcie + 12, 4, 0x0C01 | lanes << 4, 0x00000000, 0, A::None}, // link capabilities
        {kCapPcie + 16, 2, 0x0000, 0x00CB, 0, A::None},                  // link control
        {kCapPcie + 18, 2, 0x1001 | lanes << 4, 0x0000, 0, A::None},     // link status
        {0x100, 4, 0x00010001, 0x00000000, 0, A::None},                  // AER, version 1, last
        {0x104, 4, 0x00000000, 0x00000000, 0x001FF010, A::None},         // uncorrectable status
        {0x108, 4, 0x00000000, 0x001FF010, 0, A::None},                  // uncorrectable mask
        {0x10C, 4, 0x00062030, 0x001FF010, 0, A::None},                  // uncorrectable severity
        {0x110, 4, 0x00000000, 0x00000000, 0x000011C1, A::None},         // correctable status
        {0x114, 4, 0x00000000, 0x000011C1, 0, A::None},                  // correctable mask
        {0x118, 4, 0x00000000, 0x00000140, 0, A::None},                  // capabilities and control
        {0x11C, 4, 0, 0, 0, A::None},                                    // header log
        {0x120, 4, 0, 0, 0, A::None},
        {0x124, 4, 0, 0, 0, A::None},
        {0x128, 4, 0, 0, 0, A::None},
    };
}

std::vector<CfgReg> identity(uint16_t vendor, uint16_t device, uint8_t revision, uint32_t classCode,
                             uint8_t headerType) {
    return {
        {0x00, 2, vendor, 0, 0, A::None},
        {0x02, 2, device, 0, 0, A::None},
        {0x08, 1, revision, 0, 0, A::None},
        {0x09, 1, classCode & 0xFF, 0, 0, A::None},
        {0x0A, 2, classCode >> 8, 0, 0, A::None},
        {0x0E, 1, headerType, 0, 0, A::None},
    };
}

// Type 1 header of a PCI-to-PCI bridge: bus numbers, I/O and memory windows
// and the bridge control word are programmable; no base address registers.
const std::vector<CfgReg> kBridgeFixed = {
    {0x04, 2, 0x0000, 0x0147, 0, A::None},        // command
    {0x06, 2, 0x0200, 0, kStatusErrors, A::None},  // status: medium DEVSEL
    {0x0C, 1, 0x00, 0xFF, 0, A::None},
    {0x0D, 1, 0x00, 0xFF, 0, A::None},
    {0x18, 1, 0x00, 0xFF, 0, A::None},             // primary bus
    {0x19, 1, 0x00, 0xFF, 0, A::None},             // secondary bus
    {0x1A, 1, 0x00, 0xFF, 0, A::None},             // subordinate bus
    {0x1B, 1, 0x00, 0xFF, 0, A::None},             // secondary latency timer
    {0x1C, 1, 0x01, 0xF0, 0, A::None},             // I/O base (32-bit decode)
    {0x1D, 1, 0x01, 0xF0, 0, A::None},             // I/O limit
    {0x1E, 2, 0x0280, 0, kStatusErrors, A::None},  // secondary status
    {0x20, 2, 0x0000, 0xFFF0, 0, A::None},         // memory base
    {0x22, 2, 0x0000, 0xFFF0, 0, A::None},         // memory limit
    {0x24, 2, 0x0001, 0xFFF0, 0, A::None},         // prefetchable base (64-bit)
    {0x26, 2, 0x0001, 0xFFF0, 0, A::None},         // prefetchable limit
    {0x28, 4, 0, 0xFFFFFFFF, 0, A::None},
    {0x2C, 4, 0, 0xFFFFFFFF, 0, A::None},
    {0x30, 2, 0, 0xFFFF, 0, A::None},              // I/O base, limit upper halves
    {0x32, 2, 0, 0xFFFF, 0, A::None},
    {0x3C, 1, 0x00, 0xFF, 0, A::None},
    {0x3E, 2, 0x0000, 0x00FF, 0, A::None},         // bridge control
};

const std::vector<CfgReg> kDeviceFixed = {
    {0x04, 2, 0x0000, 0x0157, 0, A::None},
    {0x06, 2, 0x0200, 0, kStatusErrors, A::None},
    {0x0C, 1, 0x00, 0xFF, 0, A::None},
    {0x0D, 1, 0x00, 0xFF, 0, A::None},
    {0x3C, 1, 0x00, 0xFF, 0, A::None},
};

void append(std::vector<CfgReg>& to, const std::vector<CfgReg>& rows) { to.insert(to.end(), rows.begin(), rows.end()); }

uint32_t log2Of(uint32_t v) {
    uint32_t n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

}  // namespace

uint32_t configSize(const AdapterDesc& a) { return a.busKind == BusKind::Pcie ? 4096 : 256; }

// The register window in BAR0 (64-bit on PCI Express boards), then a small
// I/O window.
// The second generation's window is a 64-bit BAR on every bus.
std::vector<BarInfo> adapterBars(const AdapterDesc& a) {
    bool wide = a.busKind == BusKind::Pcie || a.family == Family::Gmac2;
    return {{kCfgBar0, false, wide, kAdapterRegisterSize}, {uint16_t(wide ? 0x18 : 0x14), true, false, kAdapterIoSize}};
}

namespace {

uint8_t busBitOf(BusKind k) {
    switch (k) {
    case BusKind::Pcix: return regmap::kBusPcix;
    case BusKind::Pcie: return regmap::kBusPcie;
    default: break;
    }
    return regmap::kBusPci;
}

// The second generation: the chip's rows for the bus in use (regmap/config.h),
// with what the board decides in place of the chip's defaults.
std::vector<CfgReg> gmac2Registers(const AdapterDesc& a, bool multiFunction) {
    const Personality p = personalityOf(a);
    const uint8_t bus = busBitOf(a.busKind);
    const uint32_t lanes = a.busWidth;
    std::vector<CfgReg> rows;
    for (const regmap::CfgRow& c : regmap::kGmac2ConfigRows) {
        if (!(c.buses & bus)) continue;
        CfgReg r{c.offset, c.width, c.reset, c.writable, c.clearOnOne, A::None};
        switch (c.offset) {
        case 0x00: r.reset = a.vendorId; break;
        case 0x02: r.reset = a.deviceId; break;
        case 0x08: r.reset = a.revision; break;
        case 0x0E: r.reset = multiFunction ? kMultiFunction : 0; break;
        case kCfgLatency:  // none on PCI Express; PCI-X starts at 64 clocks
            r.writable = a.busKind == BusKind::Pcie ? 0 : r.writable;
            if (a.busKind == BusKind::Pcix) r.reset = 0x40;
            break;
        case 0x2C: r.reset = a.subVendorId; break;
        case 0x2E: r.reset = a.subsystemId; break;
        case 0x44:
            r.reset = (p.ourReg2 & ~(kOurReg2VpdMask | kOurReg2ProtectMask)) |
                      log2Of(a.vpd.size / 256) << kOurReg2VpdShift |
                      (vpdImageLength(a) / 256) << kOurReg2ProtectShift;
            break;
        case 0x4A: r.reset = p.pmCaps; break;
        case kCfgPmCsr:
            r.writable = kPmCsrState | kPmCsrDataSelect | (pmeLogic(a, p) ? kPmCsrPmeEnable : 0);
            r.action = A::PowerState;
            break;
        case 0x51: r.reset = a.busKind == BusKind::Pcix ? kCapPcix : a.busKind == BusKind::Pcie ? kCapPcie : 0; break;
        case kCfgVpdAddress: r.action = A::VpdAddress; break;
        case kCapPcix + 4: r.reset = pcixRegisters(a)[3].reset; break;
        case 0x7C: r.reset = p.ourStatus; break;
        case kCapPcie + 12: r.reset = 0x0C01 | lanes << 4; break;
        case kCapPcie + 18: r.reset = 0x1001 | lanes << 4; break;
        default: break;
        }
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

std::vector<CfgReg> adapterRegisters(const AdapterDesc& a, bool multiFunction) {
    if (a.family == Family::Gmac2) return gmac2Registers(a, multiFunction);
    bool pcie = a.busKind == BusKind::Pcie;
    std::vector<CfgReg> rows = identity(a.vendorId, a.deviceId, a.revision, kClassEthernet,
                                        uint8_t(kHeaderType0 | (multiFunction ? kMultiFunction : 0)));
    append(rows, kAdapterFixed);
    rows.push_back({0x06, 2, kStatusCapList | (pcie ? 0 : kStatusPci), 0, kStatusErrors, A::None});
    // No latency timer on PCI Express; PCI-X starts at 64 clocks.
    rows.push_back({kCfgLatency, 1, a.busKind == BusKind::Pcix ? 0x40u : 0x00u, pcie ? 0u : 0xFFu, 0, A::None});
    rows.push_back({0x2C, 2, a.subVendorId, 0, 0, A::None});
    rows.push_back({0x2E, 2, a.subsystemId, 0, 0, A::None});
    rows.push_back({0x34, 1, kCapPm, 0, 0, A::None});
    // Base address registers: writing all ones reads back the size mask.
    for (const BarInfo& b : adapterBars(a)) {
        uint32_t typeBits = b.io ? 0x1 : b.is64 ? 0x4 : 0x0;
        uint32_t mask = ~(b.size - 1) & (b.io ? ~0x3u : ~0xFu);
        rows.push_back({b.offset, 4, typeBits, mask, 0, A::None});
        if (b.is64) rows.push_back({uint16_t(b.offset + 4), 4, 0, 0xFFFFFFFF, 0, A::None});
    }
    // The flash PROM's 128 KB expansion ROM window, off until software sets it.
    rows.push_back({0x30, 4, 0x00000000, 0xFFFE0001, 0, A::None});
    const Personality p = personalityOf(a);
    rows.push_back({0x3E, 1, p.minGnt, 0, 0, A::None});  // minimum grant
    rows.push_back({0x3F, 1, p.maxLat, 0, 0, A::None});  // maximum latency
    uint32_t vpdBits = log2Of(a.vpd.size / 256) << kOurReg2VpdShift;
    // The board's EEPROM loads a write protection over the read-only half of
    // its image (bits 24-31 count 128 bytes).
    uint32_t protectBits = (vpdImageLength(a) / 256) << kOurReg2ProtectShift;
    rows.push_back({0x44, 4, (p.ourReg2 & ~(kOurReg2VpdMask | kOurReg2ProtectMask)) | vpdBits | protectBits,
                    ~kOurReg2VpdMask, 0, A::None});
    if (p.hasOurStatus) rows.push_back({0x7C, 4, p.ourStatus, 0, 0, A::None});  // the bus in use
    uint32_t pmc = p.pmCaps;
    uint32_t pmCsrWritable = kPmCsrState | kPmCsrDataSelect | (pmeLogic(a, p) ? kPmCsrPmeEnable : 0);
    rows.push_back({0x4A, 2, pmc, 0, 0, A::None});
    rows.push_back({kCfgPmCsr, 2, 0x0000, pmCsrWritable, kPmCsrPmeStatus, A::PowerState});
    uint8_t afterVpd = a.busKind == BusKind::Pcix ? kCapPcix : pcie ? kCapPcie : 0;
    rows.push_back({0x51, 1, afterVpd, 0, 0, A::None});
    if (a.busKind == BusKind::Pcix) append(rows, pcixRegisters(a));
    if (pcie) append(rows, pcieRegisters(a));
    return rows;
}

std::vector<CfgReg> foreignRegisters(const ForeignDesc& d, bool multiFunction) {
    bool bridge = d.kind == ForeignKind::PciBridge;
    uint8_t type = uint8_t((bridge ? kHeaderType1 : kHeaderType0) | (multiFunction ? kMultiFunction : 0));
    std::vector<CfgReg> rows = identity(d.vendorId, d.deviceId, d.revision, d.classCode, type);
    append(rows, bridge ? kBridgeFixed : kDeviceFixed);
    if (!bridge) {
        rows.push_back({0x2C, 2, d.subVendorId, 0, 0, A::None});
        rows.push_back({0x2E, 2, d.subsystemId, 0, 0, A::None});
        rows.push_back({0x3D, 1, uint32_t(d.kind == ForeignKind::HostBridge ? 0 : 1), 0, 0, A::None});
    }
    return rows;
}

}  // namespace sim
