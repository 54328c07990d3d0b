// Identification of the selected adapter: its PCI set-up must allow
// diagnostics; then its configuration values go into the context, the chip is
// brought to its basic state, and its name and medium texts are read.
#include <cstdio>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdginit.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"

namespace {

const char* const kUnknownAdapter = "Unknown Adapter";

// Texts of the identification results 1-6.
const char* const kIdentTexts[] = {
    "",
    "No adapter found.",
    "More than one adapter found.",
    "I/O Port not accessible !",
    "MEM Base not configured !",
    "IRQ Line not set or wrong !",
    "Not operational (not in D0 state)",
};

struct CodeText {
    char code;
    const char* text;
};
const CodeText kPmdTexts[] = {{'1', "10/100/1000BT"}, {'2', "10/100BT"},     {'C', "1000Base-CX"},
                              {'L', "1000Base-LX"},   {'S', "1000Base-SX"},  {'Z', "1000Base-ZX"},
                              {'T', "1000Base-T"}};
const CodeText kConnectorTexts[] = {{'C', "Duplex-SC"}, {'D', "D-Sub"}, {'F', "FC S2"},   {'J', "UTP"},
                                    {'L', "Duplex-LC"}, {'M', "MTRJ"},  {'V', "Volition"}};

template <size_t N>
const char* lookUp(const CodeText (&table)[N], uint8_t code) {
    for (const CodeText& row : table)
        if (uint8_t(row.code) == code) return row.text;
    return "unknown";
}

void readBars(HxDgAdapterContext* ctx) {
    const uint32_t bar0 = HxDgOsCfg32(ctx, 0x10);
    uint64_t base = bar0 & ~0x3FFFu;
    uint32_t next = 0x14;
    if (((bar0 >> 1) & 3u) == 2) {  // 64-bit memory BAR: 0x14 is its upper half
        base |= uint64_t(HxDgOsCfg32(ctx, 0x14)) << 32;
        next = 0x18;
    }
    ctx->MemBase = base;
    const uint32_t io = HxDgOsCfg32(ctx, next);
    if (io & 1u) ctx->IoBase = io & ~0xFFu;
}

}  // namespace

int HxDgCheckPciSetup(HxDgAdapterContext* ctx) {
    ctx->CfgVendorId = HxDgOsCfg16(ctx, 0x00);
    ctx->CfgDeviceId = HxDgOsCfg16(ctx, 0x02);
    ctx->CfgSubVendorId = HxDgOsCfg16(ctx, 0x2C);
    ctx->CfgSubsystemId = HxDgOsCfg16(ctx, 0x2E);
    ctx->PciCacheLineSize = HxDgOsCfg8(ctx, 0x0C);
    ctx->CfgLatency = HxDgOsCfg8(ctx, 0x0D);
    ctx->CfgOurReg1 = HxDgOsCfg32(ctx, 0x40);
    ctx->CfgOurReg2 = HxDgOsCfg32(ctx, 0x44);
    const unsigned powerState = HxDgOsCfg8(ctx, 0x4C) & 3u;
    if (powerState != 0) {
        std::printf("FATAL ERROR: Adapter not operational (D%u state)\n", powerState);
        return 4;
    }
    readBars(ctx);
    const uint16_t cmd = HxDgOsCfg16(ctx, 0x04);
    if (!(cmd & 0x2u)) {
        std::printf("FATAL ERROR: Memory Space not enabled !\n");
        return 2;
    }
    if (!(cmd & 0x4u)) {
        std::printf("WARNING: Bus Master Enable was not set !\n");
        HxDgOsCfgWriteU16(ctx, 0x04, uint16_t(cmd | 0x4u));
    }
    ctx->CmdWord = HxDgOsCfg16(ctx, 0x04);
    ctx->IrqLine = HxDgOsCfg8(ctx, 0x3C);
    if (ctx->IrqLine == 0 || ctx->IrqLine == 255) {
        std::printf("FATAL ERROR: IRQ Line not configured !\n");
        return 3;
    }
    ctx->FlashPageSize = 1;
    ctx->FlashPageIndex = 0;
    ctx->RomBase = HxDgOsCfg32(ctx, 0x30) & ~0x1FFFFu;
    ctx->FlashPages = 0x20000u / ctx->FlashPageSize;
    return 0;
}

int HxDgIdentifyAdapter(uint32_t) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    int r = HxDgCheckPciSetup(ctx);
    if (r != 0) {
        r = r + 2 > 6 ? 6 : r + 2;
        std::fprintf(stderr, "Ethernet Adapter error: %s\n", kIdentTexts[r]);
        return r;
    }
    ctx->SavedCtrl7 = HxRd8(ctx, hxge::kPowerCtrl);
    HxDgInitIo(ctx);
    ctx->VpdName = HxDgReadAdapterName(ctx);
    HxDgSetPmdTexts(ctx);
    return 0;
}

const char* HxDgReadAdapterName(HxDgAdapterContext* ctx) {
    static char name[80];
    // Bits 14-16 of configuration 0x44 give the VPD EEPROM's size; 3 on a
    // board whose subsystem id is its device id marks a board without VPD.
    // The field crosses the 16-bit boundary, so the dword is read.
    const uint32_t our2 = HxDgOsCfg32(ctx, 0x44);
    // The VPD is read afresh for the adapter now identified: clear "image
    // read and valid" (bit 0 of the VPD flags, the status block's second
    // half-word) on every path, so that an image of the adapter selected
    // before is never taken for this one's.
    ctx->VpdStatus[2] &= uint8_t(~1u);
    if (ctx->CfgSubsystemId == ctx->CfgDeviceId && ((our2 >> 14) & 7u) == 3) return kUnknownAdapter;
    if (!g_HxGeLayerHooks.VpdReadName) return kUnknownAdapter;
    name[0] = '\0';
    if (g_HxGeLayerHooks.VpdReadName(ctx, name, sizeof name) != 0) return kUnknownAdapter;
    name[sizeof name - 1] = '\0';
    return name;
}

const char* HxDgPmdText(const HxDgAdapterContext* ctx, uint8_t pmdType) {
    if (pmdType == 'T' && ctx->Port[0].PhyType == HXGE_PHY_GM_COPPER)
        return (ctx->Port[0].SpeedCapMask & 0x8u) ? "10/100/1000BT" : "10/100BT";
    return lookUp(kPmdTexts, pmdType);
}

const char* HxDgConnectorText(uint8_t connectorType) { return lookUp(kConnectorTexts, connectorType); }

void HxDgSetPmdTexts(HxDgAdapterContext* ctx) {
    for (uint32_t i = 0; i < 6; ++i) ctx->MacAddress[i] = HxRd8(ctx, hxge::kMacAddr + i);
    ctx->PmdText = HxDgPmdText(ctx, ctx->PmdType);
    ctx->ConnectorText = HxDgConnectorText(ctx->ConnectorType);
}
