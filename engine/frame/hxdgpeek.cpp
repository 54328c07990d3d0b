// Peek and poke: configuration space, registers, PCI Express PHY and queue
// pointer dumps.
#include "engine/frame/hxdgpeek.h"

#include <cinttypes>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"

namespace {

constexpr uint32_t kCfgMask = 0xFFF;
constexpr uint32_t kPexPhyAccess = 0x0170;  // indirect PCI Express PHY register access
constexpr uint32_t kPexPhyRead = 0x80000000u;
constexpr uint32_t kPexPhyListEnd = 0xFFFF;
constexpr uint8_t kBusPciExpress = 4;
// The PHY registers the dump shows; bit 14 marks the second register set.
constexpr uint32_t kPexPhyRegs[] = {0x0000, 0x0010, 0x0040, 0x0050, 0x0058, 0x0080, 0x0088, 0x0090,
                                    0x00C8, 0x00D0, 0x4000, 0x4080, 0x5000, 0x6000, 0x6008, kPexPhyListEnd};

// The six pointer registers of a second-generation queue: the prefetch
// unit's get and put index and the RAM buffer's write and read pointer lie
// at fixed places after the queue's base (the bases the chip
// initialisation gives each port's queues), the MAC FIFO's pointers per port.
struct QueueRegs {
    const char* name[2];
    uint32_t base[2];  // queue base of port A and B
    uint32_t fifoWrite, fifoRead;
};
constexpr uint32_t kPfuGet = 0x0460, kPfuPut = 0x0464;       // from the queue base
constexpr uint32_t kRamBufWrite = 0x0808, kRamBufRead = 0x080C;
constexpr uint32_t kFifoPortStride = 0x80;
constexpr QueueRegs kQueues[] = {
    {{"RX1 Q", "RX2 Q"}, {0x000, 0x080}, 0x0C60, 0x0C70},
    {{"TXA1 Q", "TXA2 Q"}, {0x280, 0x380}, 0x0D60, 0x0D70},
    // The synchronous queue shares the MAC transmit FIFO of the asynchronous one.
    {{"TXS1 Q", "TXS2 Q"}, {0x200, 0x300}, 0x0D60, 0x0D70},
};
constexpr int32_t kQueueCount = int32_t(sizeof kQueues / sizeof kQueues[0]);

bool printing(const HxDgAdapterContext* ctx) { return ctx->Callbacks.Print != nullptr; }

uint32_t cfgOffset(const HxDgCmdArg* args) { return uint32_t(args[0].value) & kCfgMask; }

// Misaligned configuration accesses are refused before anything is touched.
bool aligned(HxDgAdapterContext* ctx, uint32_t offset, uint32_t width) {
    if (offset % width == 0) return true;
    HxDgCmdPrintf(ctx, "Error: PCI Address not aligned\n");
    return false;
}

// A failed configuration access leaves what a dead bus answers: all ones.
uint32_t cfgRead(HxDgAdapterContext* ctx, uint32_t offset, uint32_t width) {
    if (width == 1) {
        uint8_t v = 0xFF;
        HxDgOsCfgReadU8(ctx, offset, &v);
        return v;
    }
    if (width == 2) {
        uint16_t v = 0xFFFF;
        HxDgOsCfgReadU16(ctx, offset, &v);
        return v;
    }
    uint32_t v = 0xFFFFFFFFu;
    HxDgOsCfgReadU32(ctx, offset, &v);
    return v;
}

uint32_t regOffset(const HxDgCmdArg* args) { return uint32_t(args[0].value); }
uint32_t argWord(const HxDgCmdArg* args, int i) { return uint32_t(args[i].value); }

// The configuration commands differ only in their width: its name in the
// text and the digits of the value.
const char* widthName(uint32_t width) { return width == 1 ? "Byte" : width == 2 ? "Word" : "Dword"; }

void cfgReadCommand(HxDgAdapterContext* ctx, const HxDgCmdArg* args, uint32_t width) {
    uint32_t off = cfgOffset(args);
    if (!aligned(ctx, off, width)) return;
    HxDgCmdPrintf(ctx, "Config %s read from 0x%04" PRIx32 " := 0x%0*" PRIx32 "\n", widthName(width), off,
                  int(2 * width), cfgRead(ctx, off, width));
}

// Writes the low `width` bytes of `value` and shows the value as given with
// what reads back.
void cfgWriteCommand(HxDgAdapterContext* ctx, const HxDgCmdArg* args, uint32_t width, uint32_t value) {
    uint32_t off = cfgOffset(args);
    if (!aligned(ctx, off, width)) return;
    if (width == 1)
        HxDgOsCfgWriteU8(ctx, off, uint8_t(value));
    else if (width == 2)
        HxDgOsCfgWriteU16(ctx, off, uint16_t(value));
    else
        HxDgOsCfgWriteU32(ctx, off, value);
    const int digits = int(2 * width);
    HxDgCmdPrintf(ctx, "Config %s write to 0x%04" PRIx32 " := 0x%0*" PRIx32 " (reread 0x%0*" PRIx32 ")\n",
                  widthName(width), off, digits, value, digits, cfgRead(ctx, off, width));
}

}  // namespace

void HxDgCmdCrb(HxDgAdapterContext* ctx, const HxDgCmdArg* args) { cfgReadCommand(ctx, args, 1); }
void HxDgCmdCrw(HxDgAdapterContext* ctx, const HxDgCmdArg* args) { cfgReadCommand(ctx, args, 2); }
void HxDgCmdCrd(HxDgAdapterContext* ctx, const HxDgCmdArg* args) { cfgReadCommand(ctx, args, 4); }
void HxDgCmdCwb(HxDgAdapterContext* ctx, const HxDgCmdArg* args) { cfgWriteCommand(ctx, args, 1, argWord(args, 1)); }
void HxDgCmdCww(HxDgAdapterContext* ctx, const HxDgCmdArg* args) { cfgWriteCommand(ctx, args, 2, argWord(args, 1)); }
void HxDgCmdCwd(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    cfgWriteCommand(ctx, args, 4, argWord(args, 1) | (argWord(args, 2) << 16));
}

// A register read can have side effects (clear-on-read counters, strobes):
// it happens only when there is somebody to show the value to.
void HxDgCmdInb(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    if (!printing(ctx)) return;
    uint32_t r = regOffset(args);
    HxDgCmdPrintf(ctx, "In Byte read from 0x%04" PRIx32 " := 0x%02x \n", r, unsigned(HxRd8(ctx, r)));
}

void HxDgCmdInw(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    if (!printing(ctx)) return;
    uint32_t r = regOffset(args);
    HxDgCmdPrintf(ctx, "In Word read from 0x%04" PRIx32 " := 0x%04x \n", r, unsigned(HxRd16(ctx, r)));
}

void HxDgCmdInd(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    if (!printing(ctx)) return;
    uint32_t r = regOffset(args);
    HxDgCmdPrintf(ctx, "In Dword read from 0x%04" PRIx32 "  = 0x%08" PRIx32 " \n", r, HxRd32(ctx, r));
}

void HxDgCmdOutb(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    uint32_t r = regOffset(args);
    uint32_t val = argWord(args, 1);
    HxWr8(ctx, r, uint8_t(val));
    if (!printing(ctx)) return;
    if (ctx->RereadAfterOut)
        HxDgCmdPrintf(ctx, "Out Byte to 0x%04" PRIx32 " := 0x%02" PRIx32 " (reread 0x%02x)\n", r, val,
                      unsigned(HxRd8(ctx, r)));
    else
        HxDgCmdPrintf(ctx, "Out Byte to 0x%04" PRIx32 " := 0x%02" PRIx32 "\n", r, val);
}

void HxDgCmdOutw(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    uint32_t r = regOffset(args);
    uint32_t val = argWord(args, 1);
    HxWr16(ctx, r, uint16_t(val));
    if (!printing(ctx)) return;
    HxDgCmdPrintf(ctx, "Out Word to 0x%04" PRIx32 " := 0x%04" PRIx32 " (reread 0x%04x)\n", r, val,
                  unsigned(HxRd16(ctx, r)));
}

void HxDgCmdOutd(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    uint32_t r = regOffset(args);
    uint32_t val = (argWord(args, 1) & 0xFFFF) | (argWord(args, 2) << 16);
    HxWr32(ctx, r, val);
    if (!printing(ctx)) return;
    HxDgCmdPrintf(ctx, "Out DWord to 0x%04" PRIx32 " := 0x%08" PRIx32 " (reread 0x%08" PRIx32 ")\n", r, val,
                  HxRd32(ctx, r));
}

// Only a PCI Express chip has the PHY of its link behind register 0x0170.
void HxDgCmdRpexregs(HxDgAdapterContext* ctx, const HxDgCmdArg*) {
    if (ctx->BusType != kBusPciExpress) {
        HxDgCmdPrintf(ctx, "rpexregs: this adapter has no PCI Express PHY\n");
        return;
    }
    for (uint32_t b : kPexPhyRegs) {
        if (b & 0x7) break;  // the end entry
        HxDgCmdLine line;
        HxDgCmdLineStart(&line);
        HxDgCmdLineAdd(&line, "%c0x%04" PRIx32 ":", (b & 0x4000) ? 'D' : 'N', b & 0x3FFF);
        for (uint32_t i = 0; i < 8; ++i) {
            HxWr32(ctx, kPexPhyAccess, ((b + i) << 16) | kPexPhyRead);
            HxDgCmdLineAdd(&line, " 0x%04x", unsigned(HxRd16(ctx, kPexPhyAccess)));
        }
        HxDgCmdLineAdd(&line, "\n");
        HxDgCmdLineFlush(ctx, &line);
    }
}

void HxDgCmdT2dumpq(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    int32_t port = args[0].value;
    int32_t queue = args[1].value;
    if (queue < 0 || queue >= kQueueCount) {
        HxDgCmdPrintf(ctx, "Illegal queue specified. Use a number between 0 and 2\n");
        return;
    }
    // No adapter has more than two ports, whatever the context says.
    if (port < 0 || uint32_t(port) >= ctx->NumPorts || port > 1) {
        HxDgCmdPrintf(ctx, "Illegal port number specified. Use a number between 0 and %" PRId32 "\n",
                      int32_t(ctx->NumPorts) - 1);
        return;
    }
    const QueueRegs& q = kQueues[queue];
    const char* name = q.name[port];
    const uint32_t base = q.base[port];
    const uint32_t fifo = uint32_t(port) * kFifoPortStride;
    HxDgCmdPrintf(ctx, "PFU %s GET Register 0x%04" PRIx32 "\n", name, HxRd32(ctx, kPfuGet + base));
    HxDgCmdPrintf(ctx, "PFU %s PUT Register 0x%04" PRIx32 "\n", name, HxRd32(ctx, kPfuPut + base));
    HxDgCmdPrintf(ctx, "RAM BUFFER %s Write Pointer Register 0x%04" PRIx32 "\n", name, HxRd32(ctx, kRamBufWrite + base));
    HxDgCmdPrintf(ctx, "RAM BUFFER %s Read Pointer Register 0x%04" PRIx32 "\n", name, HxRd32(ctx, kRamBufRead + base));
    HxDgCmdPrintf(ctx, "MAC FIFO %s Write Pointer Register 0x%04" PRIx32 "\n", name, HxRd32(ctx, q.fifoWrite + fifo));
    HxDgCmdPrintf(ctx, "MAC FIFO %s Read Pointer Register 0x%04" PRIx32 "\n", name, HxRd32(ctx, q.fifoRead + fifo));
}
