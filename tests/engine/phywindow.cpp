/*
 * Plays the PHY access of two MAC ports on top of the plain register bytes of the chip window. A
 * register write arms a Transfer for its port, and reads of the matching control register count it
 * down, so busy time is measured in polls and not in clock time. The GMAC and XMAC paths keep
 * separate transfers but share the phy registers, smi, busyPolls and lastReg. Reads that none of
 * the cases here take go to the base window.
 */
#include "phywindow.h"

namespace mactest {

namespace {

constexpr uint32_t kXmac = 0x2000, kGmac = 0x2800, kStride = 0x1000;
constexpr uint32_t kXmMmu = 0x00, kXmPhyAddr = 0x68, kXmPhyData = 0x70, kXmIsrc = 0x90;  // byte offsets (2 x register)
constexpr uint32_t kSmiCtrl = 0x80, kSmiData = 0x84;
constexpr uint32_t kTimeStamp = 0x0E14;

// The port and the offset inside a MAC block, or -1.
int macPort(uint32_t offset, uint32_t block, uint32_t* inner) {
    // The XMAC and GMAC blocks alternate, 0x800 bytes each, so a port's two blocks fill one
    // stride. Offset 0x3880 with block 0x2800 gives port 1 and inner 0x80. On -1 `inner` is not
    // written.
    for (int p = 0; p < 2; ++p) {
        const uint32_t base = block + uint32_t(p) * kStride;
        if (offset >= base && offset < base + 0x800) {
            *inner = offset - base;
            return p;
        }
    }
    return -1;
}

}  // namespace

void PhyWindow::resetAll() {
    reset();
    for (auto& port : phy)
        for (uint16_t& r : port) r = 0;
    smi = Smi::Answers;
    busyPolls = 3;
    timer = timerStep = 0;
    lastReg = -1;
    xmExternal = false;
    for (auto& reads : xmIsrc) reads.clear();
    for (int p = 0; p < 2; ++p) smi_[p] = xm_[p] = Transfer{};
}

// Bit 5 of the command marks a read and bits 6 to 10 hold the register: 0x00A0 reads register 2. A
// write takes its value from the data register at this moment, so the data must be written before
// the command.
void PhyWindow::startSmi(int port, uint16_t command) {
    Transfer& t = smi_[port];
    t.command = command;
    t.read = (command & 0x20) != 0;
    t.pollsLeft = busyPolls;
    t.active = true;
    const int reg = (command >> 6) & 0x1F;
    lastReg = reg;
    if (!t.read && smi == Smi::Answers) phy[port][reg] = uint16_t(bytes[kGmac + uint32_t(port) * kStride + kSmiData] |
                                                                bytes[kGmac + uint32_t(port) * kStride + kSmiData + 1] << 8);
}

uint16_t PhyWindow::pollSmi(int port) {
    Transfer& t = smi_[port];
    if (smi == Smi::Dead) return 0xFFFF;
    if (smi == Smi::Refuses) return uint16_t(t.command & ~0x20u);
    if (!t.active) return t.command;
    // The poll counter drops after the comparison: with busyPolls 3, three reads answer busy and
    // the fourth completes. Stuck is tested first and never counts down.
    if (smi == Smi::Stuck || t.pollsLeft-- > 0) return uint16_t(t.command | 0x08);
    t.active = false;
    if (t.read) {
        const uint16_t v = phy[port][(t.command >> 6) & 0x1F];
        const uint32_t data = kGmac + uint32_t(port) * kStride + kSmiData;
        bytes[data] = uint8_t(v);
        bytes[data + 1] = uint8_t(v >> 8);
        // The ready bit is kept in the command, so later polls, which return early as inactive,
        // still show it.
        t.command = uint16_t(t.command | 0x10);
    }
    return t.command;
}

uint32_t PhyWindow::mmioRead(uint32_t offset, unsigned width) {
    uint32_t inner = 0;
    if (offset == kTimeStamp && width == 4) {
        const uint32_t v = timer;
        timer += timerStep;
        return v;
    }
    int p = macPort(offset, kGmac, &inner);
    if (p >= 0 && inner == kSmiCtrl) return pollSmi(p);
    if (p >= 0 && smi == Smi::Dead && inner == kSmiData) return 0xFFFF;
    p = macPort(offset, kXmac, &inner);
    if (p >= 0 && inner == kXmIsrc && width == 2 && !xmIsrc[p].empty()) {
        const uint16_t v = xmIsrc[p].front();
        xmIsrc[p].pop_front();
        return v;
    }
    if (p >= 0 && inner == kXmMmu) {
        // Bit 11 transfer running, bit 12 read data ready.
        Transfer& t = xm_[p];
        uint16_t v = uint16_t(bytes[offset] | bytes[offset + 1] << 8) & ~0x1800u;
        // Unlike the SMI path, the ready bit set below is not stored: it shows only in the read
        // that completes the transfer.
        if (t.active && (smi == Smi::Stuck || t.pollsLeft-- > 0)) return v | 0x0800u;
        if (t.active && t.read) {
            // The external PHY's answer reaches "PHY Data" only now.
            const uint16_t d = phy[p][t.command & 0x1F];
            bytes[offset - inner + kXmPhyData] = uint8_t(d);
            bytes[offset - inner + kXmPhyData + 1] = uint8_t(d >> 8);
            v |= 0x1000;
        }
        t.active = false;
        return v;
    }
    return inittest::ChipWindow::mmioRead(offset, width);
}

void PhyWindow::mmioWrite(uint32_t offset, unsigned width, uint32_t value) {
    inittest::ChipWindow::mmioWrite(offset, width, value);
    uint32_t inner = 0;
    int p = macPort(offset, kGmac, &inner);
    if (p >= 0 && inner == kSmiCtrl) startSmi(p, uint16_t(value));
    p = macPort(offset, kXmac, &inner);
    if (p < 0) return;
    // The XMAC's PHY port: the address selects the register and, for a
    // read, starts the transfer; a write of the data starts a write. The
    // internal PHY answers at once, an external one when its transfer is
    // through (see the "MMU control" read above).
    const int reg = int(bytes[offset - inner + kXmPhyAddr] & 0x1F);
    if (inner == kXmPhyAddr) {
        lastReg = int(value & 0x1F);
        if (!xmExternal) {
            const uint16_t v = phy[p][lastReg];
            bytes[offset - inner + kXmPhyData] = uint8_t(v);
            bytes[offset - inner + kXmPhyData + 1] = uint8_t(v >> 8);
        }
        // Each address write arms a read, even when data is to follow; the data write then
        // replaces it with a write transfer.
        xm_[p] = {uint16_t(value), busyPolls, true, true};
    } else if (inner == kXmPhyData) {
        if (smi == Smi::Answers) phy[p][reg] = uint16_t(value);
        xm_[p] = {uint16_t(value), busyPolls, false, true};
    }
}

}  // namespace mactest
