// The MAC statistics counters: refresh, read, clear and the overflow flags,
// per MAC family. XMAC counters are a snapshot taken by the update command;
// GMAC counters are live, read as low and high halves, and clear on read
// while the clear-on-read switch is on.
#include <cstdint>
#include <cstdio>

#include "engine/hardware/hxxmac2.h"
#include "engine/hardware/hxxmac2_io.h"

using namespace hxge;
using namespace hxmac;

namespace {

// The same value starts the command and serves as the poll mask, so a transfer counts as finished
// only when both bits read back as zero.
constexpr uint16_t kXmStatUpdate = 0x0030;  // snapshot of both directions; bits 4-5 clear when done
constexpr uint16_t kXmStatClear = 0x0003;
constexpr int kXmStatUpdateReads = 10;
constexpr uint16_t kGmClearOnRead = 0x0020;  // "PHY Address" bit 5
// Each counter is a 16-bit low half at its offset and a high half 4 bytes on, so the next counter
// starts 8 bytes later.
constexpr uint32_t kGmStatStep = 8;

}  // namespace

// Forty counters sorted by register offset, then an end row with offset 0xFFFFFFFF and a null
// name. The offsets have gaps, for example none at 0x128, so a row number cannot be turned into an
// offset. A new row needs the array size raised with it.
const HxGmStatName HxGmStatNames[41] = {
    {0x100, "Unicast Frames Received OK"},
    {0x108, "Broadcast Frames Received OK"},
    {0x110, "Pause MAC Ctrl Frames Received"},
    {0x118, "Multicast Frames Received OK"},
    {0x120, "Rx Frame Check Seq. Error"},
    {0x130, "Octets Received OK Low"},
    {0x138, "Octets Received OK High"},
    {0x140, "Octets Received Invalid Low"},
    {0x148, "Octets Received Invalid High"},
    {0x150, "Frames <64 Byte Received OK"},
    {0x158, "Frames <64 Byte Received with FCS Err"},
    {0x160, "64 Byte Rx Frame"},
    {0x168, "65-127 Byte Rx Frame"},
    {0x170, "128-255 Byte Rx Frame"},
    {0x178, "256-511 Byte Rx Frame"},
    {0x180, "512-1023 Byte Rx Frame"},
    {0x188, "1024-1518 Byte Rx Frame"},
    {0x190, "1519-MaxSize Byte Rx Frame"},
    {0x198, "Rx Frame too Long Error"},
    {0x1A0, "Rx Jabber Packet Frame"},
    {0x1B0, "Rx FIFO overflow Event"},
    {0x1C0, "Unicast Frames Xmitted OK"},
    {0x1C8, "Broadcast Frames Xmitted OK"},
    {0x1D0, "Pause MAC Ctrl Frames Xmitted"},
    {0x1D8, "Multicast Frames Xmitted OK"},
    {0x1E0, "Octets Transmitted OK Low"},
    {0x1E8, "Octets Transmitted OK High"},
    {0x1F0, "64 Byte Tx Frame"},
    {0x1F8, "65-127 Byte Tx Frame"},
    {0x200, "128-255 Byte Tx Frame"},
    {0x208, "256-511 Byte Tx Frame"},
    {0x210, "512-1023 Byte Tx Frame"},
    {0x218, "1024-1518 Byte Tx Frame"},
    {0x220, "1519-MaxSize Byte Tx Frame"},
    {0x230, "Tx Collision"},
    {0x238, "Tx Late Collision"},
    {0x240, "Tx aborted due to Exces. Col."},
    {0x248, "Tx Multiple Collision"},
    {0x250, "Tx Single Collision"},
    {0x258, "Tx FIFO Underrun Event"},
    {0xFFFFFFFFu, nullptr},
};

// Must run before XmMacStatistic, which reads only what the last snapshot left. The wait is a
// bounded run of register reads without a delay; 1 means the bits never cleared or the port was
// invalid.
int MacUpdateStats(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    if (!validPort(port)) return 1;
    xmWr16(ctx, port, kXmStatCmd, kXmStatUpdate);
    for (int i = 0; i < kXmStatUpdateReads; ++i)
        if (!(xmRd16(ctx, port, kXmStatCmd) & kXmStatUpdate)) return 0;
    std::printf("MacUpdateStats(): cannot update statistic counter");
    return 1;
}

// GMAC counters need no snapshot, so this succeeds without touching the chip, whatever the port.
int GmMacUpdateStats(HxDgAdapterContext*, HxDgAdapterContext*, int) { return 0; }

// The counter argument is a register offset, not an index. On failure the value is left as the
// caller had it.
int XmMacStatistic(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint32_t counter, uint32_t* value) {
    if (!validPort(port) || counter < kXmStatFirst || counter > kXmStatLast) {
        std::printf("MacStatistic(): illegal statistic base address");
        return 1;
    }
    *value = xmRd32(ctx, port, counter);
    return 0;
}

int GmMacStatistic(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint32_t counter, uint32_t* value) {
    if (!validPort(port) || counter < kGmStatFirst || counter > kGmStatLast) {
        std::printf("MacStatistic(): illegal statistic base address");
        return 1;
    }
    // The low half is read in its own statement because the operands of | have no fixed evaluation
    // order. Low 0x2345 and high 0x0001 give 0x00012345.
    const uint32_t low = gmRd16(ctx, port, counter);
    *value = low | uint32_t(gmRd16(ctx, port, counter + 4)) << 16;
    return 0;
}

int XmMacResetCounter(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    if (!validPort(port)) return 1;
    xmWr16(ctx, port, kXmStatCmd, kXmStatClear);
    xmWr16(ctx, port, kXmStatCmd, kXmStatClear);
    return 0;
}

// Clears by reading: the switch goes on, one read is made per counter at its low half, and the
// register then gets its saved value back, so a switch that was already on stays on.
int GmMacResetCounter(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    if (!validPort(port)) return 1;
    const uint16_t saved = gmRd16(ctx, port, kGmPhyAddr);
    gmWr16(ctx, port, kGmPhyAddr, uint16_t(saved | kGmClearOnRead));
    for (uint32_t off = kGmStatFirst; off <= kGmStatLast; off += kGmStatStep) (void)gmRd16(ctx, port, off);
    gmWr16(ctx, port, kGmPhyAddr, saved);
    return 0;
}

// Bit 0x20 of the mask asks for the receive flags, returned in bits 32-63, and 0x10 for the
// transmit flags in bits 0-31. The status is zeroed before the port check, so a refused call still
// leaves it defined.
int XmMacOverflowStatus(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint16_t mask, uint64_t* status) {
    *status = 0;
    if (!validPort(port)) return 1;
    // The cast comes before the shift because moving a 32-bit value by 32 is undefined.
    if (mask & 0x20) *status |= uint64_t(xmRd32(ctx, port, kXmRxCntEvent)) << 32;
    if (mask & 0x10) *status |= xmRd32(ctx, port, kXmTxCntEvent);
    return 0;
}

// Same halves as the XMAC version, but each flag register is 16 bits wide, which leaves bits 16-31
// and 48-63 for the combined register.
int GmMacOverflowStatus(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint16_t mask, uint64_t* status) {
    *status = 0;
    if (!validPort(port)) return 1;
    if (mask & 0x20) *status |= uint64_t(gmRd16(ctx, port, kGmRxOvIrq)) << 32;
    if (mask & 0x10) *status |= gmRd16(ctx, port, kGmTxOvIrq);
    // Read whatever the mask says. Its low byte goes to the receive half and its high byte to the
    // transmit half: 0x1234 puts 0x34 at bit 48 and 0x12 at bit 16.
    const uint16_t both = gmRd16(ctx, port, kGmTxRxOvIrq);
    *status |= uint64_t(both & 0xFFu) << 48 | uint64_t(both >> 8) << 16;
    (void)HxRd32(ctx, 0x0000);  // a dummy read ends the access sequence
    return 0;
}
