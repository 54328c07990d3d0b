#include "sim/personality.h"

#include "regmap/chips.h"

namespace sim {
namespace {

// "PMD type" and "Connector type" characters by PHY: fibre ports are
// 1000Base-SX (the XMAC boards with SC, the GMAC boards with LC
// connectors), copper ports 1000Base-T on UTP.
struct Medium {
    PhyKind phy;
    uint8_t pmd, connector, phyType;  // phyType: the code in "EPROM Byte 1"
};
constexpr Medium kMedia[] = {
    {PhyKind::XmacInternal, 'S', 'C', 0},
    {PhyKind::XmacExternal, 'T', 'J', 1},
    {PhyKind::GmCopper, 'T', 'J', 4},
    {PhyKind::GmFibre, 'S', 'L', 5},
};

// Configuration register 0x44 ("Our Register 2") of the board families,
// without the VPD size in bits 14-16.
constexpr uint32_t kOurReg2Xmac = 0x02A000F1;
constexpr uint32_t kOurReg2Gmac = 0x01A20001;
// Power management capabilities: version 1.0 without power states on XMAC
// boards; version 1.1 on GMAC boards, with D1, D2 and PME from every state
// (bit 15: from D3cold, on auxiliary power) where the board wires them, not
// on fibre boards and not on the first 0xB0 parts.
constexpr uint16_t kPmcXmac = 0x0001;
constexpr uint16_t kPmcPlain = 0x0002;
constexpr uint16_t kPmcFull = 0xFE02;
// Power data (data select 0-7: D0-D3 consumed, D0-D3 dissipated) in tenths
// of a watt. D1 and D2 figures only on the GMAC copper boards, which use them.
constexpr std::array<uint8_t, 8> kPowerXmac = {0x46, 0, 0, 0x0A, 0x46, 0, 0, 0x0A};
constexpr std::array<uint8_t, 8> kPowerGmacCopper = {0x28, 0x14, 0x14, 0x0A, 0x28, 0x14, 0x14, 0x0A};
constexpr std::array<uint8_t, 8> kPowerGmacFibre = {0x23, 0, 0, 0x08, 0x23, 0, 0, 0x08};
constexpr uint8_t kMinGnt = 0x17, kMaxLat = 0x1F;

// Configuration word 0x7C of second-generation chips: bit 26 a parallel
// bus (clear on PCI Express), 30 PCI-X, 28-29 the PCI-X clock, 31 64 bits,
// 27 66 MHz on PCI.
uint32_t ourStatus(const AdapterDesc& a) {
    if (a.busKind == BusKind::Pcie) return 0;
    uint32_t s = 1u << 26;
    if (a.busWidth == 64) s |= 1u << 31;
    if (a.busKind == BusKind::Pcix) {
        uint32_t clock = a.busClock >= 133 ? 3 : a.busClock >= 100 ? 2 : 1;
        return s | 1u << 30 | clock << 28;
    }
    return a.busClock == 66 ? s | 1u << 27 : s;
}

const Medium& mediumOf(PhyKind p) {
    for (const Medium& m : kMedia)
        if (m.phy == p) return m;
    return kMedia[2];
}

const regmap::Chip& chipOf(uint8_t id) {
    for (const regmap::Chip& c : regmap::kChips)
        if (c.id == id) return c;
    return regmap::kChips[1];
}

void fillStations(Personality& p, const AdapterDesc& a) {
    for (unsigned s = 0; s < kStationCount; ++s) {
        if (s < a.ports.size()) {
            p.stations[s] = a.ports[s].mac;
            continue;
        }
        std::array<uint8_t, 6> m = p.stations[s - 1];
        uint32_t low = (uint32_t(m[3]) << 16 | uint32_t(m[4]) << 8 | m[5]) + 1;
        m[3] = uint8_t(low >> 16);
        m[4] = uint8_t(low >> 8);
        m[5] = uint8_t(low);
        p.stations[s] = m;
    }
}

// Window bytes 0x100-0x11F: the station addresses, then the chip's bytes.
void fillIdentity(Personality& p) {
    for (unsigned s = 0; s < kStationCount; ++s)
        for (unsigned k = 0; k < 6; ++k) p.identity[s * 8 + k] = p.stations[s][k];
    const Medium& m = mediumOf(p.phys[0]);
    bool second = p.family == Family::Gmac2;
    p.identity[0x18] = m.connector;
    p.identity[0x19] = m.pmd;
    // "MAC config": the revision in bits 4-7; on descriptor-ring chips bit 0
    // marks a single MAC, on second-generation chips bits 0-3 hold the
    // revision's low part.
    p.identity[0x1A] = uint8_t(p.chipRev << 4 | (second ? p.chipRevLow : p.ports == 1 ? 1 : 0));
    p.identity[0x1B] = p.chip;
    // "EPROM Byte 0": the RAM size, in 512 KB on XMAC boards, else in 4 KB.
    uint32_t ramCode = p.family == Family::Xmac ? p.ramKb / 512 : p.ramKb / 4;
    p.identity[0x1C] = uint8_t(ramCode > 0xFF ? 0 : ramCode);
    p.identity[0x1D] = m.phyType;  // bit 7 clear: the second link is not disabled
    p.identity[0x1E] = uint8_t(second && p.ports == 2 ? 0x03 : 0x00);
}

uint16_t pmCapsOf(const AdapterDesc& a) {
    if (a.family == Family::Xmac) return kPmcXmac;
    bool fibre = a.ports[0].phy == PhyKind::GmFibre;
    bool earlyB0 = a.chip == 0xB0 && (a.chipRev == 0 || (a.chipRev == 1 && a.revision == 0x14));
    return fibre || earlyB0 ? kPmcPlain : kPmcFull;
}

}  // namespace

Personality personalityOf(const AdapterDesc& a) {
    const regmap::Chip& c = chipOf(a.chip);
    Personality p;
    p.chip = a.chip;
    p.chipRev = a.chipRev;
    p.chipRevLow = c.macConfigLow;
    p.family = a.family;
    p.bus = a.busKind;
    p.busWidth = a.busWidth;
    p.busClock = a.busClock;
    p.ports = unsigned(a.ports.size());
    p.ramInterfaces = a.family == Family::Gmac2 ? p.ports : 1;
    p.ramKb = a.ramKb;
    for (const PortDesc& port : a.ports) p.phys.push_back(port.phy);
    p.hostClockMhz = c.hostClockMhz;
    p.powerCtrlReset = c.powerCtrlReset;
    fillStations(p, a);
    fillIdentity(p);
    bool pcie = a.busKind == BusKind::Pcie;
    p.pmCaps = pmCapsOf(a);
    p.powerData = a.family == Family::Xmac ? kPowerXmac
                  : a.ports[0].phy == PhyKind::GmFibre ? kPowerGmacFibre
                                                       : kPowerGmacCopper;
    // The later revisions of chips 0xB3 and 0xB6 set "no soft reset": they
    // keep their configuration over D3hot -> D0.
    p.keepsSetupOverD3 = (a.chip == 0xB3 && a.chipRev > 0) || (a.chip == 0xB6 && a.chipRev > 1);
    p.minGnt = pcie ? 0 : kMinGnt;
    p.maxLat = pcie ? 0 : kMaxLat;
    p.ourReg2 = a.family == Family::Xmac ? kOurReg2Xmac : kOurReg2Gmac;
    p.hasOurStatus = a.family == Family::Gmac2;
    p.ourStatus = p.hasOurStatus ? ourStatus(a) : 0;
    return p;
}

}  // namespace sim
