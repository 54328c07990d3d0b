// The LED layer: the module's wanted LED state, the apply routine of each
// MAC family, the GMAC blink set-up and the two register helpers of the XMAC
// boards' LEDs (link LED register, LED counter blocks).
#include "engine/hardware/hxdgled.h"

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"

HxDgXmLeds g_HxDgXmLeds;
HxDgGmLeds g_HxDgGmLeds;

namespace {

using hxge::kRxLedCnt;
using hxge::kTxLedCnt;
using hxge::portCount;
using hxge::portReg;

constexpr uint32_t kLinkLedReg = 0x0C3C;  // + port x 0x80
constexpr uint32_t kLedCountValue = 0x4, kLedCountControl = 0x8, kLedCountTest = 0x9;
constexpr uint8_t kCountStart = 0x04;
constexpr uint8_t kTestOn = 0x04, kTestOff = 0x02;
constexpr uint32_t kOnValue = 100;  // any non-zero value held in test mode keeps the LED lit

// PHY registers of the GMAC family.
constexpr int kPhyXmLedCtrl = 0x10;   // XMAC boards' external PHY: transmit LED
constexpr int kPhyB3Led = 0x10;       // chip 0xB3, page 3: LED function
constexpr int kPhyB3LedTimer = 0x12;  // chip 0xB3, page 3: LED timer control
constexpr int kPhyPage = 0x16;
constexpr int kPhyLedCtrl = 0x18;
constexpr int kPhyLedOverride = 0x19;
constexpr uint16_t kB3LedPage = 3;

void phyWrite(HxDgAdapterContext* ctx, int port, int reg, uint16_t v) {
    if (ctx->PhyWriteFn) ctx->PhyWriteFn(ctx, ctx, port, reg, v);
}
uint16_t phyRead(HxDgAdapterContext* ctx, int port, int reg) {
    uint16_t v = 0;
    if (ctx->PhyReadFn) ctx->PhyReadFn(ctx, ctx, port, reg, &v);
    return v;
}
// Chip 0xB3 keeps its LED registers on page 3; the page select is put back.
void phyWriteB3Page3(HxDgAdapterContext* ctx, int port, int reg, uint16_t v) {
    uint16_t page = phyRead(ctx, port, kPhyPage);
    phyWrite(ctx, port, kPhyPage, kB3LedPage);
    phyWrite(ctx, port, reg, v);
    phyWrite(ctx, port, kPhyPage, page);
}

const char* onText(bool on) { return on ? "On " : "Off"; }
char mark(bool on) { return on ? '*' : ' '; }

enum Led { kDuplex, kSpeed10, kSpeed100, kSpeed1000, kActivity, kLedCount };

// The field codes of one override value: the 2-bit fields take 2 off and 3
// on (1 blinking), chip 0xB3's 4-bit fields 8 off and 9 on (0x0B blinking).
struct FieldCodes {
    uint32_t two[kLedCount];
    uint32_t four[kLedCount];
    uint32_t b6Activity;  // chip 0xB6 drives activity and link from one LED
};

FieldCodes flagCodes(const HxDgGmLeds& l) {
    const uint32_t f[kLedCount] = {l.Duplex, l.Speed10, l.Speed100, l.Speed1000, l.Activity};
    FieldCodes c{};
    for (int i = 0; i < kLedCount; ++i) {
        c.two[i] = 2 + (f[i] ? 1 : 0);
        c.four[i] = 8 + (f[i] ? 1 : 0);
    }
    const uint32_t act = f[kActivity] ? 1 : 0;
    c.b6Activity = ((2 + act) << 8) | ((3 - act) << 2);
    return c;
}

FieldCodes blinkCodes(uint8_t on) {
    FieldCodes c{};
    for (int i = 0; i < kLedCount; ++i) {
        c.two[i] = on ? 1 : 2;
        c.four[i] = on ? 0x0B : 8;
    }
    c.b6Activity = (uint32_t(on ? 1 : 2) << 8) | 8;
    return c;
}

// Builds the override value field by field; `flags` non-null prints the
// picture line of each LED the board has.
uint16_t buildOverride(const HxDgAdapterContext* ctx, uint32_t v, const FieldCodes& c, const HxDgGmLeds* flags) {
    const uint32_t chip = ctx->ChipId;
    const bool b3 = chip == 0xB3, b6 = chip == 0xB6, b7 = chip == 0xB7;
    auto line = [&](const char* name, uint8_t flag) {
        if (flags) HxDgPrint(ctx, "\n %s   (%c)  %s", onText(flag), mark(flag), name);
    };
    if (ctx->NoSensorBus && chip < 0xB3) {
        line("DPL", flags ? flags->Duplex : 0);
        v |= c.two[kDuplex] << 10;
    }
    if (ctx->IsCopper) {
        if (!b6 && !b7) {
            line("10", flags ? flags->Speed10 : 0);
            v |= b3 ? c.four[kSpeed10] << 8 : c.two[kSpeed10] << 8;
        }
        line("100", flags ? flags->Speed100 : 0);
        v |= b3 ? c.four[kSpeed100] << 4 : b7 ? c.two[kSpeed100] : c.two[kSpeed100] << 6;
    }
    if (ctx->Port[0].SpeedCapMask & 0x08) {
        line(ctx->IsCopper ? "1000" : "LINK", flags ? flags->Speed1000 : 0);
        v |= b3 ? c.four[kSpeed1000] : c.two[kSpeed1000] << 4;
    }
    line(b6 || b7 ? "ACT/LINK" : "ACT", flags ? flags->Activity : 0);
    if (b3)
        v |= c.four[kActivity] << 12;
    else if (b6)
        v |= c.b6Activity;
    else if (b7)
        v |= c.two[kActivity] << 4;
    else
        v |= c.two[kActivity] << 2;
    return uint16_t(v);
}

void writeOverride(HxDgAdapterContext* ctx, uint16_t v) {
    for (uint32_t p = 0; p < portCount(ctx); ++p) {
        if (ctx->ChipId == 0xB3)
            phyWriteB3Page3(ctx, int(p), kPhyB3Led, v);
        else
            phyWrite(ctx, int(p), kPhyLedOverride, v);
    }
}

// Port initialisation and stop drive the LED counters through the layer hook.
const bool g_hooksFilled = [] {
    g_HxGeLayerHooks.SetLedCounter = HxGeSetLedCounter;
    return true;
}();

}  // namespace

void HxDgSetLedReg(HxDgAdapterContext* ctx, int port, uint8_t value) {
    HxWr8(ctx, portReg(kLinkLedReg, port), value);
}

void HxGeSetLedCounter(HxDgAdapterContext* ctx, HxDgAdapterContext*, uint32_t block, uint32_t mode) {
    if (mode == HXDG_XM_CNT_NORMAL) {
        HxWr32(ctx, block, ctx->HostClock * 3125000u / 100u);
        HxWr8(ctx, block + kLedCountControl, kCountStart);
    } else if (mode == HXDG_XM_CNT_ON) {
        HxWr8(ctx, block + kLedCountTest, kTestOn);
        HxWr32(ctx, block + kLedCountValue, kOnValue);
        HxWr8(ctx, block + kLedCountControl, kCountStart);
    } else {
        HxWr32(ctx, block + kLedCountValue, 0);
        HxWr8(ctx, block + kLedCountTest, kTestOff);
    }
}

void HxDgXmLedApply(HxDgAdapterContext* ctx) {
    const HxDgXmLeds& s = g_HxDgXmLeds;
    const bool l = s.Link == HXDG_XM_LINK_ON, r = s.Receive == HXDG_XM_CNT_ON, t = s.Transmit == HXDG_XM_CNT_ON,
               st = s.Status == HXDG_XM_STATUS_ON;
    const bool two = ctx->NumPorts != 1;
    HxDgPrint(ctx, "The Rx, Tx, and status LEDs are yellow, the link LED should be green.\n");
    HxDgPrint(ctx, "\n                         %s   (%c)  Lnk", onText(l), mark(l));
    if (two) HxDgPrint(ctx, "  (%c)  %s", mark(l), onText(l));
    HxDgPrint(ctx, "\nStatus (%c) %s   Port A  %s   (%c)  Rx ", mark(st), onText(st), onText(r), mark(r));
    if (two) HxDgPrint(ctx, "  (%c)  %s  Port B", mark(r), onText(r));
    HxDgPrint(ctx, "\n                         %s   (%c)  Tx ", onText(t), mark(t));
    if (two) HxDgPrint(ctx, "  (%c)  %s", mark(t), onText(t));
    for (uint32_t p = 0; p < portCount(ctx); ++p) {
        const int port = int(p);
        HxDgSetLedReg(ctx, port, uint8_t(s.Link));
        HxGeSetLedCounter(ctx, ctx, portReg(kRxLedCnt, port), s.Receive);
        if (ctx->Port[p].PhyType == 1)  // the external PHY drives the transmit LED
            phyWrite(ctx, port, kPhyXmLedCtrl, s.Transmit != 0 ? 16 : 8);
        else
            HxGeSetLedCounter(ctx, ctx, portReg(kTxLedCnt, port), s.Transmit);
    }
    HxGeSetControl(ctx, ctx, s.Status / 2);
    HxDgPrint(ctx, "\n");
}

void HxDgGmLedApply(HxDgAdapterContext* ctx) {
    // The link port's PHY takes the LED control word; a one-port board has no port 1.
    const uint32_t linkPort = HxDgParaGetClamped("LinkPort");
    const int port = linkPort < portCount(ctx) ? int(linkPort) : 0;
    if (ctx->ChipId != 0xB3) phyWrite(ctx, port, kPhyLedCtrl, 0x8000);
    const uint16_t v =
        buildOverride(ctx, ctx->ChipId < 0xB3 ? 0x0802 : 0, flagCodes(g_HxDgGmLeds), &g_HxDgGmLeds);
    writeOverride(ctx, v);
    HxDgPrint(ctx, "\n");
}

void HxDgGmLedBlink(HxDgAdapterContext* ctx, uint8_t on) {
    if (!ctx->IsGmac) return;
    if (on) {
        uint16_t c = 0;
        for (uint32_t p = 0; p < portCount(ctx); ++p) {
            if (g_HxGeLayerHooks.MacClearRst) g_HxGeLayerHooks.MacClearRst(ctx, ctx, int(p));
            if (ctx->ChipId == 0xB7) {
                c |= 0x0800;
            } else if (ctx->ChipId == 0xB3) {
                phyWriteB3Page3(ctx, int(p), kPhyB3LedTimer, uint16_t(c | 0x0401));
                c |= 0x0401;
            } else {
                c |= 0x0401;
            }
            phyWrite(ctx, int(p), kPhyLedCtrl, c);
        }
    }
    writeOverride(ctx, buildOverride(ctx, 0, blinkCodes(on), nullptr));
}
