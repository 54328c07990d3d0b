// Test 2: the MAC registers of every port, then port A's PHY: its kind's
// identifier, then its registers bit by bit and its reset values. The rows
// are constant data (hxdgxreg_lists.cpp); what a chip needs differently is
// applied to a copy of the row, so a run leaves the lists as they were.
#include "engine/testmodules/hxdgxreg.h"

#include <cinttypes>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgtests.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxxmac2.h"

namespace {

constexpr uint32_t kChipB3 = 0xB3;
constexpr uint32_t kChipB7 = 0xB7;
constexpr uint32_t kPhyTypeGmExtra = 7;  // a GM PHY kind of its own, checked as the GM PHY

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

int32_t fail(const HxDgAdapterContext* ctx, int32_t error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", int(error));
    return error;
}

// A row as this chip checks it: the definition and row copied, so that a
// changed writable flag or mask stays with this one check.
struct WorkRow {
    HxDgRegDef def;
    HxDgRegCheckRow row;
    bool skip = false;
};

// Fills `w` from the list's row; the row's own definition as compare
// definition becomes the copy's own.
void prepare(WorkRow& w, const HxDgRegCheckRow& original) {
    w.def = *original.Def;
    w.row = original;
    w.row.Def = &w.def;
    if (original.CmpDef == original.Def) w.row.CmpDef = &w.def;
    w.skip = false;
}

// The second generation's "Serial Mode" has five more bits; chip 0xB7's
// "General Purpose Control" has no bit 7.
void adjustMacRow(const HxDgAdapterContext* ctx, WorkRow& w) {
    if (w.def.Class != HXDG_REG_GMAC) return;
    if (ctx->IsT2 && w.def.Reg == 0x18) w.row.WalkMask |= 0xF800;
    if (ctx->ChipId == kChipB7 && w.def.Reg == 0x04) w.row.WalkMask &= ~0x0080u;
}

// The GM PHYs of chips 0xB7 (a Fast Ethernet PHY) and 0xB3 lack some of
// the registers and bits of the others.
void adjustGmPhyRow(const HxDgAdapterContext* ctx, WorkRow& w) {
    const uint32_t reg = w.def.Reg;
    if (ctx->ChipId == kChipB7) {
        if (reg == 0x00) w.row.WalkMask = 0x5800;
        if (reg == 0x09 || reg == 0x1A || reg == 0x1B || reg == 0x1C) w.skip = true;
        if (reg == 0x10) w.row.WalkMask &= ~0x0100u;
        if (reg == 0x14) w.def.Writable = 0;
    } else if (ctx->ChipId == kChipB3) {
        if (reg == 0x13) w.row.WalkMask &= ~0x0040u;
        if (reg == 0x14 || reg == 0x18 || reg == 0x19 || reg == 0x1B) w.skip = true;
    }
}

struct PhyList {
    const HxDgRegCheckRow* rows;
    uint16_t id;
};

// The list of port A's PHY kind; null rows for a kind without one.
PhyList phyListOf(int32_t phyType) {
    switch (phyType) {
    case HXGE_PHY_XMAC_INTERNAL:
        return {HxDgXmPhyRegList, kHxDgXmPhyId};
    case HXGE_PHY_BROADCOM:
        return {HxDgBcPhyRegList, kHxDgBcPhyId};
    case HXGE_PHY_GM_COPPER:
    case HXGE_PHY_GM_FIBRE:
    case kPhyTypeGmExtra:
        return {HxDgGmPhyRegList, kHxDgGmPhyId};
    default:
        return {nullptr, 0};
    }
}

void trace(const HxDgAdapterContext* ctx, const char* what, unsigned number, const HxDgRegCheckRow& row) {
    if (!ctx->AdvancedPrint) return;
    HxDgPrint(ctx, "%2u. CheckReg(), %s Reg=0x%04" PRIx32 " (%s) --> 0x%04" PRIx32 " (%u)\n", number, what,
              row.Def->Reg, row.Def->Name, row.WalkMask, unsigned(row.Def->Writable));
}

// Sentinel of a run that a cancel ended: the test answers 0.
constexpr int32_t kCancelled = -1;

int32_t macWalk(HxDgAdapterContext* ctx) {
    const bool xmac = ctx->IsXmac != 0;
    const HxDgRegCheckRow* list = xmac ? HxDgXmacRegList : HxDgGmacRegList;
    const uint16_t family = xmac ? HXDG_XREG_FAMILY_XMAC : HXDG_XREG_FAMILY_GMAC;
    int32_t error = 0;
    unsigned number = 1;
    for (const HxDgRegCheckRow* r = list; r->Def && (error == 0 || !ctx->StopOnError); ++r, ++number) {
        trace(ctx, "MAC", number, *r);
        WorkRow w;
        prepare(w, *r);
        adjustMacRow(ctx, w);
        int32_t e = CheckReg(ctx, &w.row, family);
        if (e != 0) error = e;
    }
    return error;
}

int32_t phyWalk(HxDgAdapterContext* ctx, const HxDgRegCheckRow* list, int32_t error) {
    const uint16_t family = ctx->IsXmac ? HXDG_XREG_FAMILY_XMAC : HXDG_XREG_FAMILY_GMAC;
    unsigned number = 1;
    for (const HxDgRegCheckRow* r = list; r->Def && (error == 0 || !ctx->StopOnError); ++r, ++number) {
        trace(ctx, "PHY", number, *r);
        if (cancelled()) return kCancelled;
        WorkRow w;
        prepare(w, *r);
        if (list == HxDgGmPhyRegList) adjustGmPhyRow(ctx, w);
        if (w.skip) continue;
        int32_t e = CheckReg(ctx, &w.row, family);
        if (e != 0) error = e;
    }
    return error;
}

int32_t run(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "MAC register check: ");
    HxDgInitIo(ctx);
    HxDgProgress(ctx, 5);
    if (cancelled()) return kCancelled;
    int32_t error = macWalk(ctx);
    if (error != 0 && ctx->StopOnError) return error;
    if (error == 0) HxDgPrint(ctx, " o.k.\n");
    HxDgProgress(ctx, 50);
    if (cancelled()) return kCancelled;
    HxDgPrint(ctx, "PHY register check: ");

    const int32_t phyType = ctx->Port[0].PhyType;
    const PhyList phy = phyListOf(phyType);
    if (!phy.rows) {
        HxDgPrint(ctx, "PHY type (0x%04x)\n", unsigned(phyType));
        return fail(ctx, HXDG_XREG_ERR_PHY_TYPE);
    }
    uint16_t id = 0xFFFF;  // what a PHY that does not answer gives
    HxMacPhyRead(ctx, ctx, 0, HXPHY_ID0, &id);
    if (id != phy.id) {
        HxDgPrint(ctx, "\nPHY ID (0x%04x) incorrect (0x%04x exp.)\n", unsigned(id), unsigned(phy.id));
        return fail(ctx, HXDG_XREG_ERR_PHY_ID);
    }
    HxDgProgress(ctx, 70);
    error = phyWalk(ctx, phy.rows, error);
    if (error == kCancelled) return kCancelled;
    HxDgProgress(ctx, 95);
    return error;
}

int body(HxDgAdapterContext* ctx, int, int) { return HxDgMacRegCheck(ctx); }

struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_MAC_REG_CHECK, body); }
} g_install;

}  // namespace

int32_t HxDgMacRegCheck(HxDgAdapterContext* ctx) {
    const int32_t error = run(ctx);
    if (error == kCancelled) return 0;
    HxDgProgress(ctx, 100);
    return error;
}
