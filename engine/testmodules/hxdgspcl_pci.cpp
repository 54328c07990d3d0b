// PCI parity (701): the adapter forces a parity error on one bus
// transaction of a kind ("Test Control 1" and the byte after it) and must
// detect and report it in the PCI status word and in HWE_ISRC.
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/testmodules/hxdgspcl.h"

namespace {

// Makes the adapter corrupt the parity of one chosen bus transaction, then compares the PCI status
// word and the hardware error source with what the command word's parity and SERR bits call for.
// The parameter xxi_par_test_no selects the path: 0 walks the automatic table until a case fails,
// another value runs at most one operator case. Each case sets the board up afresh, arms the error
// with one byte write and triggers the transaction. Status bits stick until written, so they must
// be cleared before a case starts.
constexpr uint32_t kCfgCommand = 0x04, kCfgStatus = 0x06;
constexpr uint16_t kParityResponse = 0x0040, kSerrEnable = 0x0100;
constexpr uint16_t kStatusPerr = 0x8000, kStatusSerr = 0x4000, kStatusMasterPerr = 0x0100;
constexpr uint16_t kStatusErrors = 0xC100;
// The mask takes in the twelve low bits, so an unexpected RAM or MAC parity error fails a case
// too. The sensor interrupt bit 0x1000, which the special-test chain reads from the same register,
// stays outside.
constexpr uint32_t kHweParity = 0x400, kHweMaster = 0x800, kHweMask = 0xFFF;

// The row with mask 0 and no name ends the table, as in the two tables below.
const HxDgBitField kStatusFields[] = {
    {0x8000, "PERR", 'b'},   {0x4000, "SERR", 'b'},    {0x2000, "RMABORT", 'b'}, {0x1000, "RTABORT", 'b'},  {0x0600, "DEVSEL", 'b'},
    {0x0100, "DATAPERR", 'b'}, {0x0080, "FB2BCAP", 'b'}, {0x0040, "UDF", 'b'},     {0x0020, "66MHZCAP", 'b'}, {0x0010, "NEWCAP", 'b'},
    {0, nullptr, 0},
};
const HxDgBitField kCommandFields[] = {
    {0x200, "FBTEN", 'b'},  {0x100, "SERREN", 'b'}, {0x080, "ADSTEP", 'b'}, {0x040, "PERREN", 'b'}, {0x020, "VGA_SNOOP", 'b'},
    {0x010, "MWIEN", 'b'},  {0x008, "SCYCEN", 'b'}, {0x004, "BMEN", 'b'},   {0x002, "MEMEN", 'b'},  {0x001, "IOEN", 'b'},
    {0, nullptr, 0},
};
const HxDgBitField kHweFields[] = {
    {0x400, "IS_IRQ_STAT", 'b'},   {0x800, "IS_IRQ_MST_ERR", 'b'}, {0x200, "IS_NO_STAT_M1", 'b'}, {0x100, "IS_NO_STAT_M2", 'b'},
    {0x080, "IS_NO_TIST_M1", 'b'}, {0x040, "IS_NO_TIST_M2", 'b'},  {0x020, "IS_RAM_RD_PAR", 'b'}, {0x010, "IS_RAM_WR_PAR", 'b'},
    {0x008, "IS_M1_PAR_ERR", 'b'}, {0x004, "IS_M2_PAR_ERR", 'b'},  {0x002, "IS_R1_PAR_ERR", 'b'}, {0x001, "IS_R2_PAR_ERR", 'b'},
    {0, nullptr, 0},
};

// Who drives the bus: Fetch makes the adapter read a descriptor as master; with ForceWrite the
// arming write is itself the corrupted access; StatusReads uses configuration reads as the next
// target access.
enum class Transaction { Fetch, ForceWrite, StatusReads };

// One automatic case, as a row.
struct Case {
    const char* trace;
    uint32_t forceReg;
    uint8_t force;
    // Set only for the Fetch rows. Elsewhere the arming write has already raised the error, or the
    // status read of the check would itself be the forced access.
    bool tooSoonCheck;
    Transaction transaction;
    // P is the parity response bit of the command word; S needs both P and the SERR enable bit.
    bool masterData;  // expected: PERR | P, HWE parity | (P ? master error : 0)
    bool address;     // expected: PERR | S
    int error;
    const char* statusName;
    const char* hweName;
    bool needs64;
};

// The rows run in this order. Without a 64-bit bus the last one is left out, so 503 cannot occur
// there.
const Case kCases[] = {
    {"\n\tForce Dataperr on next master read ...\n", hxge::kTestCtrl1, 0x80, true, Transaction::Fetch, true, false,
     500, "FORCE DATAPERR MASTER READ\n", "FORCE DATAPERR MASTER READ\n", false},
    {"\tForce Dataperr on this target write ...\n", hxge::kTestCtrl1, 0x10, false, Transaction::ForceWrite, false,
     false, 501, "FORCE DATAPERR TARGET WRITE\n", "FORCE DATAPERR TARGET WRITE\n", false},
    {"\tForce AddrPerr on next target access ...\n", hxge::kTestCtrl1, 0x04, false, Transaction::StatusReads, false,
     true, 502, "FORCE ADDRPERR TARGET \n", "FORCE ADDRPERR TARGET\n", false},
    {"\tForce Dataperr on next 64 bit master read ...\n", hxge::kTestCtrl1 + 1, 0x08, true, Transaction::Fetch, true,
     false, 503, "FORCE DATAPERR MASTER READ 64\n", "FORCE DATAPERR MASTER READ 64\n", true},
};

// Each call is also a target access on the bus, which the address-parity case and the target-read
// case use as their trigger. A failed read that leaves the variable alone yields 0.
uint16_t status(HxDgAdapterContext* ctx) {
    uint16_t v = 0;
    HxDgOsCfgReadU16(ctx, kCfgStatus, &v);
    return v;
}
// PCI error bits are cleared by writing ones to them, so all ones clears whatever is set.
void clearStatus(HxDgAdapterContext* ctx) { HxDgOsCfgWriteU16(ctx, kCfgStatus, 0xFFFF); }

// 0 or the case's error; `first`: a failing board start is returned.
int runCase(HxDgAdapterContext* ctx, const Case& c, uint16_t cmd, bool first) {
    HxDgInitIo(ctx);
    HxDgDescInit(ctx, 0, 40, 20, 20);
    const int started = HxDgStartBrd(ctx, HXDG_LOOP_ASIC, 0, 0, 0, 0);
    if (started && first) return started;
    if (ctx->AdvancedPrint) HxDgPrint(ctx, c.trace);
    // From here on the next matching transaction carries the error, so no access of that kind may
    // be added between this write and the trigger.
    HxWr8(ctx, c.forceReg, c.force);
    if (c.tooSoonCheck && (status(ctx) & kStatusErrors)) {
        HxDgPrint(ctx, c.statusName);
        HxDgPrint(ctx, c.error == 500 ? "Parity set to soon.\n" : "Parity set too soon.\n");
        return c.error;
    }
    switch (c.transaction) {
    case Transaction::Fetch:
        HxDgDescSetOwn(ctx, 0, HXDG_Q_RX, 0);
        HxDgStartQueue(ctx, 0, HXDG_Q_RX);
        // The adapter fetches on its own time; the pause lets the read happen before the status is
        // judged.
        HxDgOsSleep(100);
        break;
    case Transaction::ForceWrite:
        break;
    case Transaction::StatusReads:
        status(ctx);
        status(ctx);
        break;
    }
    const bool p = (cmd & kParityResponse) != 0;
    const bool s = p && (cmd & kSerrEnable);
    // The adapter reports a detected parity error even with parity response off; the other bits
    // depend on the command word. With 0x0146 the master read expects status 0x8100 and HWE 0xC00,
    // and the address case 0xC000 and 0x400. With 0x0006 every row expects 0x8000 and 0x400.
    uint16_t expStatus = kStatusPerr;
    uint32_t expHwe = kHweParity;
    if (c.masterData) {
        expStatus |= p ? kStatusMasterPerr : 0;
        expHwe |= p ? kHweMaster : 0;
    }
    if (c.address) expStatus |= s ? kStatusSerr : 0;
    if (HxDgCheckVal16("PCI status", status(ctx), expStatus, kStatusErrors)) {
        HxDgPrint(ctx, c.statusName);
        HxDgPrint(ctx, "Status not correctly set.\n");
        return c.error;
    }
    if (HxDgCheckVal32("HWE_ISRC", HxRd32(ctx, hxge::kHwErrSrc), expHwe, kHweMask)) {
        HxDgPrint(ctx, c.hweName);
        HxDgPrint(ctx, "HWE_ISRC not correctly set.\n");
        return c.error;
    }
    // A bit left standing would trip the too-soon check of the next case.
    clearStatus(ctx);
    return 0;
}

// ---- the operator-assisted cases (xxi_par_test_no 1-6) ------------------------

struct OperatorCase {
    const char* trace;
    uint32_t forceReg;
    // Also serves as the identity of the row: runOperatorCase branches on 0x20 (target read) and
    // 0x01 (second address phase), so these values must stay unique in the table.
    uint8_t force;
    bool needs64;
    bool highAddress;     // 0x0424 = 0x2000 first: the fetch goes to a 64-bit address
    bool frameFirst;      // a 50-byte frame is sent before the fetch
    bool fetchMustBeQuiet;  // status and HWE_ISRC must be 0 after the fetch; then a write-back
    bool dataError;       // expected: PERR seen ? PERR | P : 0 (else PERR | S)
    // Printed when a data-error row sees no PERR. This alone is no failure, as the expected values
    // then drop to 0.
    const char* notDetected;
    const char* name;
};

// Picked by number, so the order is part of the parameter's meaning: number 1 is the first row. A
// 64-bit address goes out in two address phases, hence the last two rows.
const OperatorCase kOperatorCases[] = {
    {"\tForce Dataperr on next target read ...\n", hxge::kTestCtrl1, 0x20, false, false, false, false, true,
     " Data Parity (on target reads) not detected by this system\n", "FORCE DATAPERR TARGET READ\n"},
    {"\tForce Dataperr on next master write ...\n", hxge::kTestCtrl1, 0x40, false, false, false, true, true,
     " Data Parity (on master writes) not detected by this system\n", "FORCE DATAPERR MASTER WRITE\n"},
    {"\tForce AddrPerr on next master access ...\n", hxge::kTestCtrl1, 0x08, false, false, false, false, false,
     nullptr, "FORCE ADDRPERR MASTER\n"},
    {"\tForce Dataperr on next 64 bit master write ...\n", hxge::kTestCtrl1 + 1, 0x04, true, false, true, true, true,
     " Data Parity (on master writes) not detected by system\n", "FORCE DATAPERR MASTER WRITE 64\n"},
    {"\tForce AddrPerr on next 64 bit master access (first phase) ...\n", hxge::kTestCtrl1 + 1, 0x02, true, true,
     false, false, false, nullptr, "FORCE ADDRPERR MASTER ACCESS 64\n"},
    {"\tForce AddrPerr on next 64 bit master access (second phase) ...\n", hxge::kTestCtrl1 + 1, 0x01, true, true,
     false, false, false, nullptr, "FORCE ADDRPERR MASTER 2nd ACCESS 64\n"},
};

// Lies outside kStatusErrors, so a master abort goes unnoticed unless the mask is changed for it.
constexpr uint16_t kStatusMasterAbort = 0x2000;
constexpr uint32_t kRxCurrAddrHigh = 0x0424;

// The prompt tells the operator to start the bus analyser's trace. The
// program has no console to press a key on, so the case goes on at once:
// the trace is to be running before the test is started.
void tracePrompt(HxDgAdapterContext* ctx) { HxDgPrint(ctx, "Now start the trace and press any key to continue\n"); }

void fetch(HxDgAdapterContext* ctx) {
    HxDgDescSetOwn(ctx, 0, HXDG_Q_RX, 0);
    HxDgStartQueue(ctx, 0, HXDG_Q_RX);
}

int runOperatorCase(HxDgAdapterContext* ctx, const OperatorCase& c, uint16_t cmd) {
    const bool p = (cmd & kParityResponse) != 0;
    // The caller passes the command word with SERR already enabled, so this follows the parity
    // response bit alone.
    const bool s = p && (cmd & kSerrEnable);
    HxDgInitIo(ctx);
    HxDgDescInit(ctx, 0, 40, 20, 20);
    HxDgStartBrd(ctx, HXDG_LOOP_ASIC, 0, 0, 0, 0);
    HxDgPrint(ctx, c.trace);
    // The upper address half must be in place before the fetch. 0x2000 there puts the address at
    // 2^45 or above, where the case expects no target to answer.
    if (c.highAddress) HxWr32(ctx, kRxCurrAddrHigh, 0x2000);
    HxWr8(ctx, c.forceReg, c.force);
    // The target-read case is left out because this status read would use up its forced error.
    if (c.force != 0x20 && (status(ctx) & kStatusErrors)) {
        HxDgPrint(ctx, c.name);
        HxDgPrint(ctx, "Parity set too soon.\n");
        return 505;
    }
    if (c.frameFirst) {
        HxDgDescToBrd(ctx, 0, HXDG_Q_RX, 0, ctx->DmaArea, 50, kHxDgDescStf | kHxDgDescEof, nullptr);
        HxDgDescToBrd(ctx, 0, HXDG_Q_XA, 0, ctx->PatternArea, 50, kHxDgDescStf | kHxDgDescEof, nullptr);
        // Only the transmit queue starts here; the receive queue waits for the fetch below.
        HxDgStartQueue(ctx, 0, HXDG_Q_XA);
    }
    tracePrompt(ctx);
    if (c.force == 0x20) {
        status(ctx);
        status(ctx);
    } else {
        fetch(ctx);
        HxDgOsSleep(100);
    }
    // These rows force an error on a master write. The fetch is a master read and must leave both
    // registers clean; only the second hand-over may bring the error out.
    if (c.fetchMustBeQuiet) {
        if (HxDgCheckVal16("PCI status", status(ctx), 0, kStatusErrors) ||
            HxDgCheckVal32("HWE_ISRC", HxRd32(ctx, hxge::kHwErrSrc), 0, kHweMask)) {
            HxDgPrint(ctx, c.name);
            return 505;
        }
        HxDgDescSetOwn(ctx, 0, HXDG_Q_RX, 1);
        HxDgStartQueue(ctx, 0, HXDG_Q_RX);
        HxDgOsSleep(100);
    }
    // Read once, so that the expected values and the comparison rest on the same reading.
    const uint16_t st = status(ctx);
    const bool perrSeen = (st & kStatusPerr) != 0;
    const bool abort = (st & kStatusMasterAbort) != 0;
    if (c.force == 0x01) HxDgPrint(ctx, " Master Abort %s.\n", abort ? "occured" : "not occured");
    uint16_t expStatus, statusMask = kStatusErrors;
    uint32_t expHwe;
    if (c.dataError) {
        if (!perrSeen && c.notDetected) HxDgPrint(ctx, c.notDetected);
        const bool master = c.force != 0x20;
        // With parity response on and PERR seen, a master write expects status 0x8100 and HWE
        // 0xC00, a target read 0x8000 and 0x400.
        expStatus = perrSeen ? uint16_t(kStatusPerr | (master && p ? kStatusMasterPerr : 0)) : 0;
        expHwe = perrSeen ? kHweParity | (master && p ? kHweMaster : 0) : 0;
    } else if (c.highAddress) {
        // Here only the abort bit is compared. HWE is checked after the status matched, so the
        // abort has occurred by then and 0xC00 is expected.
        expStatus = kStatusMasterAbort;
        statusMask = kStatusMasterAbort;
        expHwe = kHweParity | (abort ? kHweMaster : 0);
    } else {
        expStatus = uint16_t(kStatusPerr | (s ? kStatusSerr : 0));
        // An abort is not required for the 32-bit address case: it changes the expected HWE from
        // 0x400 to 0xC00, while the status mask ignores it.
        expHwe = kHweParity | (abort ? kHweMaster : 0);
    }
    // Kept in a variable instead of returned, so that the clean-up below runs after a mismatch
    // too.
    int error = 0;
    if (HxDgCheckVal16("PCI status", st, expStatus, statusMask)) {
        HxDgPrint(ctx, c.name);
        HxDgPrint(ctx, "Status not correctly set.\n");
        error = 505;
    } else if (HxDgCheckVal32("HWE_ISRC", HxRd32(ctx, hxge::kHwErrSrc), expHwe, kHweMask)) {
        HxDgPrint(ctx, c.name);
        HxDgPrint(ctx, "HWE_ISRC not correctly set.\n");
        error = 505;
    }
    clearStatus(ctx);
    HxDgInitIo(ctx);
    return error;
}

// Case n alone with SERR enabled; the command word gets its value back on
// every way out. A case beyond the six, or a 64-bit case on a 32-bit bus,
// runs nothing.
int operatorCase(HxDgAdapterContext* ctx, uint32_t n, uint16_t cmd) {
    int result = 0;
    // The range test comes first because n - 1 indexes the table. If nothing runs, the result
    // stays 0.
    if (n >= 1 && n <= 6 && (!kOperatorCases[n - 1].needs64 || ctx->Bus64Bit)) {
        HxDgOsCfgWriteU16(ctx, kCfgCommand, uint16_t(cmd | kSerrEnable));
        // Moves the progress on as if the earlier cases had run: number 3 reports 50 and 60,
        // number 6 goes up to 90.
        for (uint32_t i = 1; i < n && i < 6; ++i) HxDgProgress(ctx, int(40 + 10 * i));
        result = runOperatorCase(ctx, kOperatorCases[n - 1], uint16_t(cmd | kSerrEnable));
        HxDgOsCfgWriteU16(ctx, kCfgCommand, cmd);
    }
    HxDgProgress(ctx, 100);
    if (!result) HxDgPrint(ctx, " o.k.\n");
    return result;
}

}  // namespace

int HxDgPciParityTest(HxDgAdapterContext* ctx) {
    if (HxDgSpclSkipsListElements(ctx)) return 0;
    HxDgPrint(ctx, "PCI bus parity ... ");
    const uint32_t n = HxDgParaGet("xxi_par_test_no");
    uint16_t cmd = 0;
    HxDgOsCfgReadU16(ctx, kCfgCommand, &cmd);
    HxDgInitIo(ctx);
    clearStatus(ctx);
    // An ordinary write of the value already there changes nothing on the adapter but gives it
    // data to check. If that raises PERR, the machine sends no valid parity and forced errors
    // would prove nothing.
    HxWr8(ctx, hxge::kMacAddr, HxRd8(ctx, hxge::kMacAddr));
    if (status(ctx) & kStatusPerr) {
        HxDgPrint(ctx, "WARNING: no PCI parity support on this machine\n");
        return 0;
    }
    if (n != 0) return HxDgSpclReport(ctx, operatorCase(ctx, n, cmd));
    int result = 0;
    bool first = true;
    for (const Case& c : kCases) {
        if (c.needs64 && !ctx->Bus64Bit) continue;
        result = runCase(ctx, c, cmd, first);
        first = false;
        // Stops at the first failure, so the returned error and the decoded registers below belong
        // to the same case.
        if (result) break;
    }
    HxDgInitIo(ctx);
    HxDgProgress(ctx, 100);
    if (!result) {
        HxDgPrint(ctx, " o.k.\n");
        return 0;
    }
    HxDgPrint(ctx, "PCI Status : ");
    HxDgPrintBitFields(kStatusFields, status(ctx));
    HxDgPrint(ctx, "\n PCI Command : ");
    // Shows the command word read at the start, the one from which the expected values were
    // derived.
    HxDgPrintBitFields(kCommandFields, cmd);
    HxDgPrint(ctx, "\n HWE_ISRC : ");
    HxDgPrintBitFields(kHweFields, HxRd32(ctx, hxge::kHwErrSrc));
    return HxDgSpclReport(ctx, result);
}
