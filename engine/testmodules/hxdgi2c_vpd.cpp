// Tests 601-605: the VPD EEPROM. The test saves the image, writes a table of
// blocks of a pattern into the read/write half (once through the register
// window's configuration mirror, once by configuration cycles), checks that
// each block stayed where it was written, tries the same blocks on the
// read-only half under the write protection of configuration dword 0x44,
// and puts back what it changed.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/testmodules/hxdgi2c.h"
#include "engine/hardware/hxdginit.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxvpd.h"

namespace {

using namespace hxge;

enum {
    kReadShort = 450,
    kSizeMismatch = 451,
    kRwArea = 452,
    kRoAccepted = 453,
    kRoArea = 454,
    kReadBack = 455,
    kProtectedSize = 456,
};
enum SubTest { kAll = 0, kSize = 1, kRw = 2, kRoProtect = 3, kRoWrite = 4 };

constexpr uint32_t kCfgOurReg2 = 0x44;
constexpr uint32_t kProtectShift = 24;
constexpr uint32_t kProtectMask = 0xFFu << kProtectShift;
constexpr uint32_t kPatternOffset = 0x200;
constexpr uint32_t kPatternLength = 256;
constexpr uint8_t kChipOneBlock = 0xB3;  // tries one block per protection pass
constexpr uint8_t kTagIdentifier = 0x82;

struct Block {
    uint32_t offset, length;
};
// The blocks the tests write, in this order.
const Block kBlocks[] = {{0, 1},  {3, 3},   {8, 5},   {16, 7},  {25, 9},   {48, 11},
                         {64, 2}, {67, 4},  {73, 8},  {96, 10}, {113, 11}};

struct Run {
    HxDgAdapterContext* ctx;
    int sub;
    uint32_t n, half, cfg;
    uint8_t* saved;
    uint8_t* pattern;
    int error = 0;
    bool cfgCyclesAtFailure = false;
};

int set(Run& r, int error) {
    if (r.error == 0) {
        r.error = error;
        r.cfgCyclesAtFailure = r.ctx->VpdCfgCycles != 0;
    }
    return error;
}

uint32_t readCfg(HxDgAdapterContext* ctx) { return HxRd32(ctx, cfgMirror(ctx) + kCfgOurReg2); }
void writeCfg(HxDgAdapterContext* ctx, uint32_t v) {
    HxWr8(ctx, kTestCtrl1, 2);
    HxWr32(ctx, cfgMirror(ctx) + kCfgOurReg2, v);
    HxWr8(ctx, kTestCtrl1, 1);
}

void progress(const Run& r, int whenAll, int whenOne) { HxDgProgress(r.ctx, r.sub == kAll ? whenAll : whenOne); }
void trace(const Run& r, const char* text) {
    if (r.ctx->AdvancedPrint) HxDgPrint(r.ctx, "%s", text);
}

// The pattern byte differs from the saved byte at its own position and from
// the one it is written over in the read/write half, so that a cell that
// keeps its old byte shows in either half.
void buildPattern(Run& r) {
    HxDgFillPattern(r.pattern, kPatternLength);
    for (uint32_t i = 0; i < kPatternLength; ++i) {
        const bool overHalf = r.half + i < r.n;
        while (r.pattern[i] == r.saved[i] || (overHalf && r.pattern[i] == r.saved[r.half + i])) ++r.pattern[i];
    }
}

void restoreSecondHalf(Run& r) {
    if (HxVpdWriteBlock(r.ctx, r.ctx, r.saved + r.half, r.half, r.half) != r.half) {
        HxDgPrint(r.ctx, "Restoring R/W area failed, VPD data may be damaged\n");
        set(r, kRwArea);
    }
}

// Writes the block's pattern at `address`, then checks the byte after it:
// 0, or `wrong` / kReadBack.
int writeAndCheck(Run& r, const Block& b, uint32_t address, int wrong) {
    const uint32_t written = HxVpdWriteBlock(r.ctx, r.ctx, r.pattern + b.offset, address, b.length);
    if (written != b.length) {
        HxDgPrint(r.ctx, "VPD write error at addr 0x%04x, ", address);
        HxDgPrint(r.ctx, "%d bytes written, exp. %d bytes\n", int(written), int(b.length));
        return set(r, wrong);
    }
    const uint32_t after = address + b.length;
    uint8_t got = 0;
    if (HxVpdReadBlock(r.ctx, r.ctx, &got, after, 1) != 1) {
        HxDgPrint(r.ctx, "Addr 0x%x\n", after);
        return set(r, kReadBack);
    }
    if (got != r.saved[after]) {
        HxDgPrint(r.ctx, "VPD overwrite error, byte at addr 0x%04x = 0x%02x, exp. 0x%02x\n", after, got,
                  r.saved[after]);
        return set(r, wrong);
    }
    return 0;
}

// The byte one past the EEPROM's size is its first byte again, the
// identifier tag, when the EEPROM has exactly the size the chip reports.
int checkSize(Run& r) {
    progress(r, 40, 60);
    const uint32_t w = HxVpdReadDWord(r.ctx, r.ctx, r.ctx->VpdSize - 3);
    if ((w >> 24) == kTagIdentifier || r.ctx->NoSensorBus) {
        HxDgPrint(r.ctx, "VPD ROM size is %d bytes ..", int(r.ctx->VpdSize));
        return 0;
    }
    HxDgPrint(r.ctx, "FPROM VPD ROM size does not match TWSI EEPROM size\n");
    if (r.ctx->AdvancedPrint) HxDgPrint(r.ctx, "Wrap=0x%08lX\n", static_cast<unsigned long>(w));
    if (HxVpdWriteBlock(r.ctx, r.ctx, r.saved + r.half, r.half, r.half) != r.half)
        HxDgPrint(r.ctx, "Restoring R/W area failed, VPD data may be damaged\n");
    return set(r, kSizeMismatch);
}

int rwPass(Run& r) {
    for (const Block& b : kBlocks) {
        if (r.half + b.length >= r.n) continue;
        if (writeAndCheck(r, b, r.half + b.offset, kRwArea) != 0) return r.error;
        trace(r, ".");
    }
    return 0;
}

int checkRwArea(Run& r) {
    trace(r, "\n Check programming Read/Write Area");
    const int before[2] = {r.sub == kAll ? 50 : 45, 60};
    for (int pass = 0; pass < 2; ++pass) {
        HxDgProgress(r.ctx, before[pass]);
        r.ctx->VpdCfgCycles = pass;
        const int failed = rwPass(r);
        restoreSecondHalf(r);
        if (failed || r.error) return r.error;
        HxDgPrint(r.ctx, ".");
    }
    r.ctx->VpdCfgCycles = 0;
    return 0;
}

int checkProtection(Run& r) {
    trace(r, " o.k.\n Try to overwrite Read Only Area");
    if ((r.cfg >> kProtectShift) != r.n / 256) return set(r, kProtectedSize);
    const int before[2] = {r.sub == kAll ? 70 : 45, r.sub == kAll ? 80 : 60};
    for (int pass = 0; pass < 2; ++pass) {
        HxDgProgress(r.ctx, before[pass]);
        r.ctx->VpdCfgCycles = pass;
        for (const Block& b : kBlocks) {
            if (b.length > r.half) continue;
            const uint32_t written = HxVpdWriteBlock(r.ctx, r.ctx, r.pattern + b.offset, b.offset, b.length);
            if (written != 0) {
                HxDgPrint(r.ctx, "VPD write error at addr 0x%04x, ", b.offset);
                HxDgPrint(r.ctx, "%d bytes written, exp. 0 bytes\n", int(written));
                return set(r, kRoAccepted);
            }
            trace(r, ".");
            if (r.ctx->ChipId == kChipOneBlock) break;
        }
        HxDgPrint(r.ctx, ".");
    }
    r.ctx->VpdCfgCycles = 0;
    trace(r, " o.k.\n");
    return 0;
}

int writeRoArea(Run& r) {
    HxDgPrint(r.ctx, " Test read only area ..");
    writeCfg(r.ctx, r.cfg & ~kProtectMask);
    for (const Block& b : kBlocks) {
        if (b.length > r.half) continue;
        if (writeAndCheck(r, b, b.offset, kRoArea) != 0) return r.error;
        HxDgPrint(r.ctx, ".");
    }
    return 0;
}

void finalRestore(Run& r) {
    writeCfg(r.ctx, r.cfg & ~kProtectMask);
    if (HxVpdWriteBlock(r.ctx, r.ctx, r.saved, 0, r.half) != r.half) {
        HxDgPrint(r.ctx, "Restoring Read Only Area failed, VPD data may be damaged\n");
        set(r, kRoArea);
    }
    writeCfg(r.ctx, r.cfg);
}

// The parts that run, in order; false when the test ends without the final
// restore.
bool runParts(Run& r) {
    if (r.sub == kAll || r.sub == kSize) {
        if (checkSize(r) != 0 || r.sub == kSize) return true;
    }
    if (r.sub == kAll || r.sub == kRw) {
        if (checkRwArea(r) != 0) return false;
        if (r.sub == kRw) return true;
    }
    if (r.sub == kAll || r.sub == kRoProtect) {
        const int e = checkProtection(r);
        if (e == kProtectedSize) return false;
        if (e != 0 || r.sub == kRoProtect) return true;
    }
    if (r.sub == kAll || r.sub == kRoWrite) {
        progress(r, 80, 60);
        if (HxDgParaGet("VpdTstRoArea") == 0) return false;
        writeRoArea(r);
    }
    return true;
}

int finish(Run& r) {
    if (r.error == 0) {
        HxDgPrint(r.ctx, " o.k.\n");
        HxDgProgress(r.ctx, 100);
    } else {
        HxDgPrint(r.ctx, "Error occured during use of %s cycles\n", r.cfgCyclesAtFailure ? "config" : "I/O");
    }
    r.ctx->VpdCfgCycles = 0;
    return r.error ? HxDgI2cFail(r.ctx, r.error) : 0;
}

int body(HxDgAdapterContext* ctx, int, int) { return HxDgVpdTest(ctx); }

struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_VPD, body); }
} g_install;

}  // namespace

int HxDgI2cFail(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

int HxDgVpdTest(HxDgAdapterContext* ctx) {
    Run r{ctx, int(HxDgParaGet("SubTest")), 0, 0, 0, HxDgPtr(ctx->PatternArea),
          HxDgPtr(ctx->PatternArea + kPatternOffset)};
    HxDgPrint(ctx, "VPD tests, ");
    HxDgInitIo(ctx);
    progress(r, 20, 30);
    r.cfg = readCfg(ctx);
    HxVpdGetStatus(ctx, ctx);
    // An EEPROM that could not be read at all leaves no image length: that
    // is a short read too, not an empty image to test.
    r.n = ctx->VpdBytesRead <= sizeof ctx->VpdImage ? ctx->VpdBytesRead : 0;
    r.half = r.n / 2;
    const uint32_t got = r.n ? HxVpdReadBlock(ctx, ctx, r.saved, 0, r.n) : 0;
    if (r.n == 0 || got != r.n) {
        HxDgPrint(ctx, "Unable to read VPD data, %d bytes read\n", int(got));
        set(r, kReadShort);
        return finish(r);
    }
    buildPattern(r);
    if (runParts(r)) finalRestore(r);
    return finish(r);
}
