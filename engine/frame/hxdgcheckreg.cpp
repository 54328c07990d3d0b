// The register check engine and the access routines of the register
// definitions.
#include "engine/frame/hxdgcheckreg.h"

#include <cinttypes>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"

namespace {

// Tests registers by walking a single set bit through them and comparing what reads back. CheckReg
// expands the class of a row's register into instances, and HxDgCheckRegInst prepares, saves,
// walks and restores the register for each one, reporting every mismatch as it is found. What an
// instance number means depends on the class (a port, a queue offset, or a port and table word
// packed together), so HxDgRegInstances and HxDgRegAddress must be changed together. Configuration
// space and PHY registers bypass the address calculation and have their own access calls.
constexpr uint32_t kXmacBlock = 0x2000;
constexpr uint32_t kGmacBlock = 0x2800;
constexpr uint32_t kMacPortStride = 0x1000;
constexpr uint32_t kMacBlockStride = 0x80;
constexpr uint32_t kQueueBase = 0x0400;
constexpr uint32_t kRamBufferBase = 0x0800;
constexpr uint32_t kXmacExactMatch = 128;  // register number of the exact-match table
constexpr int32_t kAddrWords = 3;
constexpr int32_t kExactEntries = 16;
constexpr int32_t kExactWordsPerPort = kExactEntries * kAddrWords;
constexpr int32_t kMaxPorts = 2;

// The queues in the order the check visits them: receive 1, receive 2, then
// the transmit queues of both ports.
constexpr int32_t kQueueOrder[] = {0x000, 0x080, 0x200, 0x300, 0x280, 0x380};
// These are offsets, not indexes: they are handed out as instance numbers and HxDgRegAddress adds
// them to the base as they are, so 0x080 with a queue register r gives r + 0x480.
constexpr int32_t kRxQueueOrder[] = {0x000, 0x080};

// No adapter has more than two ports, whatever the context says.
int32_t ports(const HxDgAdapterContext* ctx) {
    // The cap also protects CheckReg, whose instance array has room for two ports only.
    return ctx->NumPorts > uint32_t(kMaxPorts) ? kMaxPorts : int32_t(ctx->NumPorts);
}

// A one-port GMAC adapter has no second port's queues.
bool onePortGmac(const HxDgAdapterContext* ctx) { return !ctx->IsXmac && ctx->NumPorts == 1; }

int32_t countUp(int32_t n, int32_t* out) {
    for (int32_t i = 0; i < n; ++i) out[i] = i;
    return n;
}

int32_t errorOf(uint32_t regClass) {
    switch (regClass) {
    case HXDG_REG_CONFIG:
        return HXDG_REG_ERR_CONFIG;
    case HXDG_REG_XMAC:
    case HXDG_REG_XMAC_ADDR:
    case HXDG_REG_XMAC_EXACT:
    case HXDG_REG_GMAC:
        return HXDG_REG_ERR_MAC;
    case HXDG_REG_PHY:
        return HXDG_REG_ERR_PHY;
    // Queue, RAM buffer, MAC block and configuration mirror registers also land here, as they are
    // all reached through the register window.
    default:
        return HXDG_REG_ERR_WINDOW;
    }
}

// Takes a register number, not a byte offset: register 4 of port 1 is 0x3000 | 8 = 0x3008. The OR
// equals an addition only while the doubled number stays below 0x1000.
uint32_t xmacAddress(uint32_t reg, int32_t port) { return (kXmacBlock + uint32_t(port) * kMacPortStride) | (reg * 2); }

uint32_t cfgRead(HxDgAdapterContext* ctx, uint32_t offset, char width) {
    // A failed access leaves what a dead bus answers: all ones.
    if (width == 'b') {
        uint8_t v = 0xFF;
        HxDgOsCfgReadU8(ctx, offset, &v);
        return v;
    }
    if (width == 'w') {
        uint16_t v = 0xFFFF;
        HxDgOsCfgReadU16(ctx, offset, &v);
        return v;
    }
    uint32_t v = 0xFFFFFFFFu;
    HxDgOsCfgReadU32(ctx, offset, &v);
    return v;
}

}  // namespace

// Fills out with the instance numbers to visit and returns how many there are. There is no size
// parameter: the caller must provide room for the largest class, the exact-match table with 48
// words per port.
int32_t HxDgRegInstances(const HxDgAdapterContext* ctx, uint32_t regClass, int32_t* out) {
    switch (regClass) {
    case HXDG_REG_WINDOW:
    case HXDG_REG_CONFIG:
    case HXDG_REG_CFG_MIRROR:
        out[0] = 0;
        return 1;
    case HXDG_REG_MAC_BLOCK:
        // The number of MAC blocks follows the MAC type, not the port count: a one-port XMAC
        // adapter still has both checked.
        return countUp(ctx->IsXmac ? 2 : 1, out);
    case HXDG_REG_QUEUE:
    case HXDG_REG_RAM_BUFFER: {
        int32_t n = 0;
        // Even positions belong to the first port and odd ones to the second, so a one-port GMAC
        // adapter gets 0x000, 0x200 and 0x280. Reordering kQueueOrder must keep this alternation.
        for (size_t i = 0; i < sizeof kQueueOrder / sizeof kQueueOrder[0]; ++i)
            if (!onePortGmac(ctx) || i % 2 == 0) out[n++] = kQueueOrder[i];
        return n;
    }
    case HXDG_REG_RX_QUEUE:
    case HXDG_REG_RX_RAM_BUFFER: {
        int32_t n = onePortGmac(ctx) ? 1 : 2;
        for (int32_t i = 0; i < n; ++i) out[i] = kRxQueueOrder[i];
        return n;
    }
    case HXDG_REG_XMAC:
    case HXDG_REG_PHY:
    case HXDG_REG_GMAC:
        return countUp(ports(ctx), out);
    case HXDG_REG_XMAC_ADDR:
        return countUp(kAddrWords * ports(ctx), out);
    case HXDG_REG_XMAC_EXACT:
        return countUp(kExactWordsPerPort * ports(ctx), out);
    default:
        return 0;  // not a class: nothing to walk
    }
}

uint32_t HxDgRegAddress(const HxDgAdapterContext* ctx, const HxDgRegDef* def, int32_t instance) {
    const uint32_t r = def->Reg;
    const uint32_t i = uint32_t(instance);
    // Width 'x' is decided before the class, so such a register is always addressed as an XMAC
    // register with the instance as its port.
    if (def->Width == 'x') return xmacAddress(r, instance);
    switch (def->Class) {
    case HXDG_REG_MAC_BLOCK:
        return r + i * kMacBlockStride;
    case HXDG_REG_QUEUE:
    case HXDG_REG_RX_QUEUE:
        return r + i + kQueueBase;
    case HXDG_REG_RAM_BUFFER:
    case HXDG_REG_RX_RAM_BUFFER:
        return r + i + kRamBufferBase;
    case HXDG_REG_XMAC:
        return xmacAddress(r, instance);
    case HXDG_REG_XMAC_ADDR:
        // The instance packs port and word: 4 is port 1, word 1. With r = 8 that is register 10 of
        // port 1, address 0x3014.
        return (kXmacBlock + (i / kAddrWords) * kMacPortStride) | ((r + (i % kAddrWords) * 2) * 2);
    case HXDG_REG_XMAC_EXACT:
        // The definition's own register number is not used here. The instances run through the
        // first word of all 16 entries, then the second words, then the third: instance 17 is
        // entry 1, word 1 of port 0, so register 128 + 8 + 2 = 138 and address 0x2114. Instance 65
        // is the same word on port 1, at 0x3114.
        return (kXmacBlock + (i / kExactWordsPerPort) * kMacPortStride) |
               ((kXmacExactMatch + (i % kExactEntries) * 8 + ((i / kExactEntries) % kAddrWords) * 2) * 2);
    case HXDG_REG_GMAC:
        // Unlike the XMAC numbers, r is a byte offset here and is not doubled. It must stay below
        // 0x800 for the OR to act as an addition.
        return (kGmacBlock + i * kMacPortStride) | r;
    case HXDG_REG_CFG_MIRROR:
        return r + hxge::cfgMirror(ctx);
    default:
        return r;
    }
}

// Goes to configuration space whatever the class of the definition; registers of other classes
// must be read through HxDgRegReadInst.
uint32_t HxDgRegRead(HxDgAdapterContext* ctx, const HxDgRegDef* def) { return cfgRead(ctx, def->Reg, def->Width); }

void HxDgRegWrite(HxDgAdapterContext* ctx, const HxDgRegDef* def, uint32_t value) {
    if (def->Width == 'b')
        HxDgOsCfgWriteU8(ctx, def->Reg, uint8_t(value));
    else if (def->Width == 'w')
        HxDgOsCfgWriteU16(ctx, def->Reg, uint16_t(value));
    else
        HxDgOsCfgWriteU32(ctx, def->Reg, value);
}

uint32_t HxDgRegReadInst(HxDgAdapterContext* ctx, const HxDgRegDef* def, int32_t instance) {
    if (def->Class == HXDG_REG_CONFIG) return HxDgRegRead(ctx, def);
    if (def->Class == HXDG_REG_PHY) {
        uint16_t v = 0xFFFF;  // what a PHY that does not answer gives
        HxMacPhyRead(ctx, ctx, instance, int(def->Reg), &v);
        return v;
    }
    const uint32_t at = HxDgRegAddress(ctx, def, instance);
    switch (def->Width) {
    case 'b':
        return HxRd8(ctx, at);
    case 'w':
        return HxRd16(ctx, at);
    case 'x':
        // A 32-bit value held in two 16-bit registers four bytes apart, the low half first: 0x5678
        // at the address and 0x1234 at address + 4 give 0x12345678.
        return uint32_t(HxRd16(ctx, at)) | uint32_t(HxRd16(ctx, at + 4)) << 16;
    default:
        return HxRd32(ctx, at);
    }
}

void HxDgRegWriteInst(HxDgAdapterContext* ctx, const HxDgRegDef* def, int32_t instance, uint32_t value) {
    if (def->Class == HXDG_REG_CONFIG) {
        HxDgRegWrite(ctx, def, value);
        return;
    }
    if (def->Class == HXDG_REG_PHY) {
        HxMacPhyWrite(ctx, ctx, instance, int(def->Reg), uint16_t(value));
        return;
    }
    const uint32_t at = HxDgRegAddress(ctx, def, instance);
    switch (def->Width) {
    case 'b':
        HxWr8(ctx, at, uint8_t(value));
        break;
    case 'w':
        HxWr16(ctx, at, uint16_t(value));
        break;
    case 'x':
        HxWr16(ctx, at, uint16_t(value));
        HxWr16(ctx, at + 4, uint16_t(value >> 16));
        break;
    default:
        HxWr32(ctx, at, value);
        break;
    }
}

// Expects both values already masked and g_HxDgCtx set, since the context is not a parameter. The
// returned code depends on the class alone, so all failures of one row give the same code.
int32_t HxDgReportRegError(const HxDgRegCheckRow* row, int32_t instance, uint32_t is, uint32_t expected) {
    const HxDgAdapterContext* ctx = g_HxDgCtx;
    const HxDgRegDef* def = row->Def;
    const int32_t error = errorOf(def->Class);
    uint32_t address = def->Reg;
    // These classes are reported by the plain register number of the definition, the others by the
    // computed address of the instance.
    switch (def->Class) {
    case HXDG_REG_WINDOW:
    case HXDG_REG_CONFIG:
    case HXDG_REG_PHY:
    case HXDG_REG_CFG_MIRROR:
        break;
    default:
        address = HxDgRegAddress(ctx, def, instance);
        break;
    }
    // The exact-match words are reported without the trace line.
    if (def->Class != HXDG_REG_XMAC_EXACT && ctx->AdvancedPrint)
        HxDgPrint(ctx, "Encountered error number %d.\n", int(error));
    HxDgPrint(ctx, "\nE%d on I/O Port 0x%04" PRIx32 " (index 0x%04" PRIx32 ") [%s]\n", int(error), address,
              uint32_t(instance), def->Name);
    HxDgPrint(ctx, " is 0x%08" PRIx32 ", exp. 0x%08" PRIx32 " (match 0x%08" PRIx32 ")", is, expected, row->WalkMask);
    if (row->CmpDef) HxDgPrint(ctx, " in reg '%s'", row->CmpDef->Name);
    return error;
}

int32_t HxDgCheckRegInst(HxDgAdapterContext* ctx, const HxDgRegCheckRow* row, int32_t instance, uint16_t selection) {
    // Every bit of the selection must be in the row's mask: a mask of 0x6 runs for selection 0x2
    // but not for 0x3. A selection of 0 runs every row.
    if ((row->SelMask & selection) != selection) return 0;
    const HxDgRegDef* def = row->Def;
    if (row->Pre1Def) {
        HxDgRegWriteInst(ctx, row->Pre1Def, instance, row->Pre1Val);
        if (row->Pre2Def) HxDgRegWriteInst(ctx, row->Pre2Def, instance, row->Pre2Val);
    }
    // Read after the preparing writes, which may change the register, and before the walk
    // overwrites it.
    const uint32_t start = HxDgRegReadInst(ctx, def, instance);
    const uint32_t mask = row->WalkMask;
    // A row compared with a writable register (its own fixed value among
    // them) only looks: writing would change what it compares.
    const bool writes = !(row->CmpDef && row->CmpDef->Writable);
    int32_t result = 0;
    // Each pass writes one bit alone, with the rest of the register zero: a mask of 0x5 writes 1,
    // then 4. The comparison covers the whole mask, so a neighbouring bit that sticks or follows
    // is caught as well.
    for (unsigned k = 0; k < 32; ++k) {
        const uint32_t bit = 1u << k;
        if (!(mask & bit)) continue;
        if (writes) HxDgRegWriteInst(ctx, def, instance, bit);
        const uint32_t read = HxDgRegReadInst(ctx, def, instance);
        // With no comparison register, a writable register must return the bit just written, and a
        // read-only one must keep its starting value in spite of the write. Another register is
        // read afresh in every pass, so the comparison sees its state after that write.
        uint32_t expected;
        if (!row->CmpDef)
            expected = def->Writable ? bit : start;
        else if (row->CmpDef == def)
            expected = row->Expected;
        else
            expected = HxDgRegReadInst(ctx, row->CmpDef, instance);
        if ((read & mask) != (expected & mask)) result = HxDgReportRegError(row, instance, read & mask, expected & mask);
    }
    // Puts back the starting value, as the walk leaves only its last bit set.
    if (def->Writable) HxDgRegWriteInst(ctx, def, instance, start);
    return result;
}

int32_t CheckReg(HxDgAdapterContext* ctx, const HxDgRegCheckRow* row, uint16_t selection) {
    if ((row->SelMask & selection) != selection) return 0;
    // Room for 96 entries, the exact-match words of two ports; no other class yields more.
    int32_t instances[kExactWordsPerPort * kMaxPorts];
    const int32_t n = HxDgRegInstances(ctx, row->Def->Class, instances);
    int32_t result = 0;
    for (int32_t i = 0; i < n; ++i) {
        // A failing instance does not stop the walk, so one call reports the mismatches of all
        // instances.
        int32_t r = HxDgCheckRegInst(ctx, row, instances[i], selection);
        if (r != 0) result = r;
    }
    return result;
}
