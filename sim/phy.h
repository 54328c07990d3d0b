// A port's PHY: its register set by kind (the XMAC's internal 1000Base-X
// PHY, the external copper PHY of XMAC boards, the GM PHY in copper and
// fibre form, with register pages on chip 0xB3), self-clearing reset,
// loopback, auto-negotiation against what the far end offers, the resolved
// speed, duplex, pause and master/slave role, clear-on-read interrupt
// status, and a link that comes up a while after the line settles.
#pragma once
#include <array>
#include <cstdint>

#include "sim/description.h"

namespace sim {

enum class PhyFlavour { XmInternal, Broadcom, GmCopper, GmFibre };

// Abilities, as the line codes carry them.
constexpr uint8_t kAb10Half = 1, kAb10Full = 2, kAb100Half = 4, kAb100Full = 8, kAb1000Half = 16,
                  kAb1000Full = 32;
enum class MsRole : uint8_t { Auto, Master, Slave };

// What a PHY sends on the line: what its far end sees.
struct LineOffer {
    bool signal = false;    // powered, out of reset, not looping inside
    bool fibre = false;
    bool autoneg = false;
    uint8_t abilities = 0;  // advertised (auto-negotiation) or the one forced mode
    bool pause = false, asymPause = false;
    bool manualRole = false;
    MsRole role = MsRole::Auto;
    uint8_t remoteFault = 0;  // the fault code advertised: 1000Base-X bits 12-13, copper bit 13 as 2
    uint16_t seed = 0;      // 1000BASE-T: decides the roles of two automatic ends
    bool operator==(const LineOffer& o) const;
    bool operator!=(const LineOffer& o) const { return !(*this == o); }
};

// The outcome of a link between two offers.
struct LinkResult {
    bool up = false;
    bool msFault = false;   // both ends took the same 1000BASE-T role
    uint8_t mode = 0;       // the one ability in use
    bool txPause = false, rxPause = false;  // we send pause frames / honour the far end's
    bool master = false;
    LineOffer partner;
};
LinkResult resolveLink(const LineOffer& self, const LineOffer& far, bool wrapped);

// Broken PHYs (the fault table's link faults): each breaks one rule of the
// negotiation the link tests check.
struct PhyFaults {
    bool noPauseResolved = false;  // pause never resolves, whatever both ends advertise
    bool msNoFault = false;        // two equal manual roles link anyway
    bool msRoleSwapped = false;    // the resolved role shows as the other one
    bool rfNotMirrored = false;    // the partner's remote-fault code is not shown
    bool duplexWrong = false;      // the resolved duplex shows as the other one
};

class PhyModel {
public:
    // `seed`: this PHY's master/slave seed (one per port of the machine).
    void setup(PhyKind kind, uint8_t chip, uint16_t seed);
    void powerOn();
    // A register access through the PHY port or SMI (page selection applies).
    uint16_t read(unsigned reg);
    void write(unsigned reg, uint16_t value, uint64_t nowUs);
    // Held in reset by the chip (GMAC PHY control, XMAC GPIO): no signal.
    void setHeld(bool held, uint64_t nowUs);

    LineOffer offer() const;
    bool loopback() const { return regs_[0][0] & 0x4000; }
    // Brings the link state up to `nowUs` with what the far end offers now.
    void settle(const LineOffer& far, bool wrapped, bool dead, uint64_t nowUs, const PhyFaults& faults = {});
    bool linkUp() const { return link_.up; }
    // Clock time (us) at which a settle with unchanged inputs would bring the
    // link up; ~0 when no link timer runs.
    uint64_t linkDueUs() const;
    // The receiver is locked to a signal on the line (or to itself in
    // loopback): 1000Base-X code-group sync comes within microseconds, long
    // before a negotiation ends.
    bool inSync() const { return !held_ && (loopback() || (lastFar_.signal && !lastDead_)); }
    const LinkResult& link() const { return link_; }
    unsigned speedMbps() const;
    bool fullDuplex() const;
    // The packet generator of the GM PHYs of chips 0xB3 (page 6, register
    // 0x10 bit 3) and 0xB6 (extended register 0x12 bit 3) is on: the PHY
    // sends frames of its own on the line, back to back.
    bool generating() const;
    PhyFlavour flavour() const { return flavour_; }
    // A carrier on the line that starts no frame: the external copper PHY
    // counts it in register 0x13 (8 bits, stopping at 0xFF, cleared by a
    // read); the other kinds count nothing software can read.
    void falseCarrier();
    // The internal PHY finished a negotiation: the XMAC's interrupt source
    // shows it once.
    bool anDoneLatch = false;

private:
    uint16_t& live(unsigned reg);
    uint16_t writableBits(unsigned reg) const;
    unsigned pageOf(unsigned reg) const;
    unsigned mediaPage() const;
    void restart(uint64_t nowUs);
    void applyLink(const LinkResult& r, const PhyFaults& faults);
    void raise(uint16_t bits);

    PhyFlavour flavour_ = PhyFlavour::GmCopper;
    uint8_t chip_ = 0;
    uint16_t seed_ = 0;
    std::array<std::array<uint16_t, 32>, 8> regs_{};  // per page (pages on chip 0xB3 only)
    bool held_ = false;
    uint64_t changedUs_ = 0;   // the line last changed: the link settles from here
    LineOffer lastFar_{}, lastSelf_{};
    bool lastWrapped_ = false, lastDead_ = false;
    LinkResult link_{};
    bool pending_ = true;      // a new negotiation is running
    uint16_t extAddr_ = 0;
    std::array<uint16_t, 32> ext_{};  // registers behind 0x1D/0x1E
};

}  // namespace sim
