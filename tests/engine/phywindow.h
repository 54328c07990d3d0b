// A chip window with PHYs behind it, for the MAC layer's tests: each port
// has 32 PHY registers reached through the XMAC's PHY port or the GMAC's
// serial management interface, and the interface can be made slow, stuck
// busy, dead (all ones) or refusing, as failing hardware is.
#pragma once
#include <cstdint>
#include <deque>

#include "chipwindow.h"

namespace mactest {

enum class Smi {
    Answers,  // busy for `busyPolls` reads of the control register, then done
    Stuck,    // busy for ever
    Dead,     // the control register reads all ones
    Refuses,  // the read command does not show in the control register
};

class PhyWindow : public inittest::ChipWindow {
public:
    uint32_t mmioRead(uint32_t offset, unsigned width) override;
    void mmioWrite(uint32_t offset, unsigned width, uint32_t value) override;
    // The chip window's reset, PHY registers zero, no transfer running, the
    // interface answering, the timer standing at 0, the internal PHY.
    void resetAll();

    uint16_t phy[2][32] = {};
    Smi smi = Smi::Answers;
    int busyPolls = 3;
    // "Time Stamp Timer Val": a counter starting here and advancing at each
    // read by `timerStep` (0: the timer stands).
    uint32_t timer = 0;
    uint32_t timerStep = 0;
    int lastReg = -1;  // PHY register of the last transfer started
    // XMAC boards: the PHY behind the PHY port is an external one.
    bool xmExternal = false;
    // XMAC "Interrupt Source" reads of each port still to come, one value a
    // read (the source clears when read); once used up the register bytes
    // answer.
    std::deque<uint16_t> xmIsrc[2];

private:
    struct Transfer {
        uint16_t command = 0;
        int pollsLeft = 0;
        bool read = false;
        bool active = false;
    };
    Transfer smi_[2];
    Transfer xm_[2];
    void startSmi(int port, uint16_t command);
    uint16_t pollSmi(int port);
};

}  // namespace mactest
