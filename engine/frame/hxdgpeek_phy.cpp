// Peek and poke of the buffer RAM by quad words, of the ports' PHY
// registers, and the dump of the GMAC statistics counters.
#include <cinttypes>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgpeek.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxxmac2.h"

namespace {

// The RAM selection of sra, which rrqw, wrqw and drqw use; drqw does not move it.
struct RamSelection {
    uint32_t ramIf = 0;
    uint32_t address = 0;
};
RamSelection g_ram;

constexpr uint32_t kQwordsPerKb = 1024 / 8;
constexpr int kPhyRegsShown = 31;
constexpr int kPhyRegsPerLine = 8;
constexpr uint32_t kGmacBlock = 0x2800;
constexpr uint32_t kMacPortStride = 0x1000;
constexpr uint32_t kStatEnd = 0xFFFFFFFFu;

uint32_t arg(const HxDgCmdArg* args, int i) { return uint32_t(args[i].value); }
// A 32-bit value given as two halves: the low one keeps its 16 bits.
uint32_t halves(const HxDgCmdArg* args, int lo) { return (arg(args, lo) & 0xFFFF) + arg(args, lo + 1) * 0x10000u; }

// The PHY commands reach port A or B.
bool phyPort(HxDgAdapterContext* ctx, int32_t port) {
    if (port == 0 || port == 1) return true;
    HxDgCmdPrintf(ctx, "illegal port number, use 0 or 1\n");
    return false;
}
char portLetter(int32_t port) { return char('A' + port); }

}  // namespace

void HxDgCmdSra(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    const uint32_t ram = arg(args, 0);
    if (ram == 0 || ram == 1) g_ram.ramIf = ram;
    g_ram.address = halves(args, 1);
    HxDgCmdPrintf(ctx, "Select RAM buffer %d at address to 0x%08" PRIx32 " (used by 'rrqw', 'wrqw' or 'drqw)\n",
                  int(g_ram.ramIf), g_ram.address);
}

void HxDgCmdRrqw(HxDgAdapterContext* ctx, const HxDgCmdArg*) {
    uint32_t low = 0, high = 0;
    HxDgRamReadQw(ctx, g_ram.address, &low, &high, g_ram.ramIf);
    HxDgCmdPrintf(ctx, "RAM read from 0x%08" PRIx32 " := 0x%08" PRIx32 "(hi), 0x%08" PRIx32 "(lo))\n", g_ram.address,
                  high, low);
}

void HxDgCmdWrqw(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    const uint32_t low = halves(args, 0), high = halves(args, 2);
    HxDgRamWriteQw(ctx, g_ram.address, low, high, g_ram.ramIf);
    HxDgCmdPrintf(ctx, "RAM write to 0x%08" PRIx32 "\t= 0x%08" PRIx32 "(hi), 0x%08" PRIx32 "(lo)\n", g_ram.address,
                  high, low);
    uint32_t readLow = 0, readHigh = 0;
    HxDgRamReadQw(ctx, g_ram.address, &readLow, &readHigh, g_ram.ramIf);
    HxDgCmdPrintf(ctx, "RAM reread\t\t= 0x%08" PRIx32 "(hi), 0x%08" PRIx32 "(lo)\n", readHigh, readLow);
}

// At most the adapter's whole RAM: a count typed too large ends there
// instead of keeping the engine for hours.
void HxDgCmdDrqw(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    int64_t n = args[0].value;
    const int64_t ramQwords = int64_t(ctx->RamSize) * kQwordsPerKb;
    if (ramQwords > 0 && n > ramQwords) n = ramQwords;
    HxDgCmdLine line;
    HxDgCmdLineStart(&line);
    for (int64_t i = 0; i < n; ++i) {
        const uint32_t at = g_ram.address + uint32_t(i);
        if (i % 2 == 0) HxDgCmdLineAdd(&line, "0x%08" PRIx32 ": ", at);
        uint32_t low = 0, high = 0;
        HxDgRamReadQw(ctx, at, &low, &high, g_ram.ramIf);
        HxDgCmdLineAdd(&line, "0x%08" PRIx32 ", 0x%08" PRIx32 " ", low, high);
        if (i % 2 == 1 || i == n - 1) {
            HxDgCmdLineAdd(&line, "\n");
            HxDgCmdLineFlush(ctx, &line);
        }
    }
}

void HxDgCmdRphy(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    const int32_t port = args[0].value, reg = args[1].value;
    if (!phyPort(ctx, port)) return;
    uint16_t v = 0xFFFF;  // what a PHY that does not answer gives
    HxMacPhyRead(ctx, ctx, port, reg, &v);
    HxDgCmdPrintf(ctx, "Port %c: PHY read from reg=0x%04X, val=0x%04X\n", portLetter(port), unsigned(reg), unsigned(v));
}

void HxDgCmdWphy(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    const int32_t port = args[0].value, reg = args[1].value;
    if (!phyPort(ctx, port)) return;
    HxMacPhyWrite(ctx, ctx, port, reg, uint16_t(args[2].value));
    uint16_t v = 0xFFFF;
    HxMacPhyRead(ctx, ctx, port, reg, &v);
    HxDgCmdPrintf(ctx, "Port %c: PHY write to reg=0x%04X, val=0x%04X (read back)\n", portLetter(port), unsigned(reg),
                  unsigned(v));
}

void HxDgCmdRphyregs(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    const int32_t port = args[0].value;
    if (!phyPort(ctx, port)) return;
    HxDgCmdLine line;
    HxDgCmdLineStart(&line);
    HxDgCmdLineAdd(&line, "Port %c:", portLetter(port));
    for (int reg = 0; reg < kPhyRegsShown; ++reg) {
        if (reg % kPhyRegsPerLine == 0) HxDgCmdLineAdd(&line, "\n%02d: ", reg);
        uint16_t v = 0xFFFF;
        HxMacPhyRead(ctx, ctx, port, reg, &v);
        HxDgCmdLineAdd(&line, "0x%04x ", unsigned(v));
    }
    HxDgCmdLineAdd(&line, "\n");
    HxDgCmdLineFlush(ctx, &line);
}

// The GMAC's counters; an XMAC board has counters of another layout.
void HxDgCmdDmib(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    if (ctx->IsXmac || !ctx->IsGmac) {
        HxDgCmdPrintf(ctx, "dmib: this adapter has no GMAC statistics counters\n");
        return;
    }
    int32_t port = args[0].value;
    if (port < 0 || uint32_t(port) >= ctx->NumPorts || port > 1) port = 0;
    for (const HxGmStatName* s = HxGmStatNames; s->offset != kStatEnd; ++s) {
        uint32_t v = 0;
        if (GmMacStatistic(ctx, ctx, port, s->offset, &v) != 0 || v == 0) continue;
        HxDgCmdPrintf(ctx, "0x%4.4" PRIx32 ": 0x%8.8" PRIx32 " --> %s\n",
                      (kGmacBlock + uint32_t(port) * kMacPortStride) | s->offset, v, s->name);
    }
}
