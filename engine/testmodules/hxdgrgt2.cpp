// Module hxdgrgt2: the register reset-value and access check of the
// list-element chips (hxdgrgt2.h).
#include "engine/testmodules/hxdgrgt2.h"

#include <algorithm>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdginit.h"
#include "engine/testmodules/hxdgareg.h"
#include "regmap/chips.h"
#include "regmap/config.h"
#include "regmap/gmac2.h"

namespace {

constexpr uint32_t kCfgCommand = 0x04;
constexpr uint16_t kIntxDisable = 1u << 10;
// Marks a row as present on every bus: any nonzero BusType shares a bit with it in the walk's
// filter. extendedOnly also compares against this exact value, so a row for all buses has to carry
// it unchanged.
constexpr uint32_t kBusAllBits = 0xFFFFFFFF;

// The chips the table has rows for and their bits.
struct ChipBit {
    uint8_t id;
    uint32_t bit;
};
constexpr ChipBit kChipBits[] = {{0xB3, kHxDgRgB3}, {0xB6, kHxDgRgB6}, {0xB7, kHxDgRgB7}};

// The link is zero-based, with -1 meaning none, and is printed one-based. An unlinked group of two
// without an instance table names its second copy "NAME 1"; with link 0 that becomes "NAME 1 Link
// 1". Groups with an instance table are told apart by their prefix instead of a number.
std::string windowName(const regmap::Row& row, const regmap::Group* g, unsigned instance) {
    std::string name;
    int link = -1;
    if (g && g->instances) {
        name = g->instances[instance].prefix;
        link = g->instances[instance].link;
    } else if (g) {
        link = g->link;
    }
    name += row.name;
    if (g && !g->instances && g->count > 1) name += " " + std::to_string(instance);
    if (link >= 0) name += " Link " + std::to_string(link + 1);
    return name;
}

void addWindowRows(std::vector<HxDgRgEntry>& table) {
    const regmap::Map& m = regmap::kGmac2Map;
    struct Placed {
        uint32_t offset;
        HxDgRgEntry entry;
    };
    std::vector<Placed> placed;
    auto add = [&](const regmap::Row& row, const regmap::Group* g, uint32_t offset, unsigned instance, uint32_t limit) {
        if (offset >= m.mirrorBase) return;  // the MACs' blocks lie beyond the mirror: test 2's
        const int link = g ? (g->instances ? g->instances[instance].link : g->link) : -1;
        // The initializer is positional, so its order must follow the fields of HxDgRgEntry.
        // Widths arrive in bytes and are kept in bits. A row on link index 1 gets the second-link
        // bit, which HxDgRgChipBits sets only for chip 0xB3 with at least two ports, so other
        // boards skip it.
        HxDgRgEntry e{regmap::checkedWritable(row, limit), regmap::checkedReadOnly(row, limit), row.restore, row.reset,
                      uint32_t(row.width) * 8, kHxDgRgWindow | offset, link == 1 ? kHxDgRgB3Link2 : kHxDgRgAll,
                      kBusAllBits, windowName(row, g, instance)};
        if (offset != regmap::kPowerCtrl) {
            placed.push_back({offset, e});
            return;
        }
        // The power control comes up at each chip's own value.
        for (const ChipBit& c : kChipBits)
            for (const regmap::Chip& chip : regmap::kChips)
                if (chip.id == c.id) {
                    // The same entry is reused for each chip; both chip-dependent fields are
                    // overwritten before every copy, so nothing carries over from the previous
                    // one. The chip mask then lets just one of the copies through on a given
                    // board.
                    e.Reset = chip.powerCtrlReset;
                    e.ChipMask = c.bit;
                    placed.push_back({offset, e});
                }
    };
    // Rows outside a group have no limit, hence all ones; grouped rows pass their group's own
    // limit to the same mask helpers.
    for (size_t i = 0; i < m.size; ++i) add(m.rows[i], nullptr, m.rows[i].offset, 0, ~0u);
    for (size_t gi = 0; gi < m.groupCount; ++gi) {
        const regmap::Group& g = m.groups[gi];
        if (!g.resetChecked) continue;
        for (unsigned n = 0; n < g.count; ++n)
            for (size_t i = 0; i < g.size; ++i) add(g.rows[i], &g, regmap::placedOffset(g, n, g.rows[i]), n, g.limit);
    }
    // Groups are appended one after another, so the sort is what makes the walk run in ascending
    // offset. Being stable, it keeps rows with equal offsets in the order they were added.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.offset < b.offset; });
    for (const Placed& p : placed) table.push_back(p.entry);
}

void addConfigRows(std::vector<HxDgRgEntry>& table) {
    for (const regmap::CfgRow& c : regmap::kGmac2ConfigRows) {
        const uint32_t bits = regmap::widthBits(c.width);
        // Untested bits are dropped from both masks, so checkBits skips them. For an 8-bit
        // register with writable 0x0F and untested 0x81, the writable mask becomes 0x0E and the
        // read-only mask 0x70; bits 0 and 7 are in neither.
        table.push_back({c.writable & ~c.untested, bits & ~c.writable & ~c.untested, c.restore, c.reset,
                         uint32_t(c.width) * 8, kHxDgRgConfig | c.offset, kHxDgRgAll,
                         c.buses == regmap::kBusAll ? kBusAllBits : c.buses, c.name});
    }
}

bool isWindow(const HxDgRgEntry& row) { return (row.Address & kHxDgRgWindow) != 0; }
uint32_t low16(const HxDgRgEntry& row) { return row.Address & 0xFFFF; }
// Shifting a 32-bit value by 32 is undefined, so full width is handled apart; 8 gives 0xFF.
uint32_t widthMask(uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// Registers whose value after reset the board or the selection decides
// (configuration: command, status, the base addresses, the EEPROM control;
// window: the SPI EPROM's address, data and opcodes).
bool resetAlwaysPasses(const HxDgRgEntry& row) {
    // The two spaces need separate lists because their offsets overlap as numbers: 0x60 is exempt
    // in the window but is still compared in configuration space.
    static const uint32_t kConfig[] = {0x04, 0x06, 0x10, 0x14, 0x18, 0x5A};
    static const uint32_t kWindow[] = {0x60, 0x64, 0x68, 0x78, 0x7C};
    const uint32_t at = low16(row);
    if (isWindow(row)) return std::find(std::begin(kWindow), std::end(kWindow), at) != std::end(kWindow);
    return std::find(std::begin(kConfig), std::end(kConfig), at) != std::end(kConfig);
}

// A configuration register of the PCI Express extended space only: its
// read-only bits are read without being written.
bool extendedOnly(const HxDgRgEntry& row) {
    return !isWindow(row) && low16(row) >= 0x100 && (row.BusMask & 4) && row.BusMask != kBusAllBits;
}

// Hands the code back so that a caller can report and record it in one statement; the message
// appears only with advanced printing.
int fail(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

}  // namespace

// Built on the first call and kept for the life of the program, so references to its rows stay
// valid. Window rows come first, then the configuration rows in their map order.
const std::vector<HxDgRgEntry>& HxDgRgTable() {
    static const std::vector<HxDgRgEntry> table = [] {
        std::vector<HxDgRgEntry> t;
        addWindowRows(t);
        addConfigRows(t);
        return t;
    }();
    return table;
}

// A chip without rows yields 0, which matches no chip mask, so the register walk skips every row.
uint32_t HxDgRgChipBits(const HxDgAdapterContext* ctx) {
    switch (ctx->ChipId) {
    case 0xB3: return ctx->NumPorts >= 2 ? kHxDgRgB3 | kHxDgRgB3Link2 : kHxDgRgB3;
    case 0xB6: return kHxDgRgB6;
    case 0xB7: return kHxDgRgB7;
    default: break;
    }
    return 0;
}

// The flag in the address selects the space, and the width is in bits; a width other than 8 or 16
// is accessed as 32. Masking strips the flag and leaves the offset within the 16 KB window.
void HxDgRgRead(HxDgAdapterContext* ctx, uint32_t address, uint32_t width, uint32_t* value) {
    if (address & kHxDgRgWindow) {
        const uint32_t off = address & 0x3FFF;
        *value = width == 8 ? HxRd8(ctx, off) : width == 16 ? HxRd16(ctx, off) : HxRd32(ctx, off);
        return;
    }
    const uint32_t off = address & 0xFFFF;
    if (width == 8) {
        uint8_t v = 0;
        HxDgOsCfgReadU8(ctx, off, &v);
        *value = v;
    } else if (width == 16) {
        uint16_t v = 0;
        HxDgOsCfgReadU16(ctx, off, &v);
        *value = v;
    } else {
        uint32_t v = 0;
        HxDgOsCfgReadU32(ctx, off, &v);
        *value = v;
    }
}

void HxDgRgWrite(HxDgAdapterContext* ctx, uint32_t address, uint32_t width, uint32_t value) {
    if (address & kHxDgRgWindow) {
        const uint32_t off = address & 0x3FFF;
        if (width == 8)
            HxWr8(ctx, off, uint8_t(value));
        else if (width == 16)
            HxWr16(ctx, off, uint16_t(value));
        else
            HxWr32(ctx, off, value);
        return;
    }
    const uint32_t off = address & 0xFFFF;
    if (width == 8)
        HxDgOsCfgWriteU8(ctx, off, uint8_t(value));
    else if (width == 16)
        HxDgOsCfgWriteU16(ctx, off, uint16_t(value));
    else
        HxDgOsCfgWriteU32(ctx, off, value);
}

// Returns 1 for a pass and 0 for a mismatch. It has to run before checkBits touches the same
// register, since the bit patterns written there replace the reset value.
int HxDgRgCheckReset(HxDgAdapterContext* ctx, const HxDgRgEntry& row, int check) {
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, "Checking the reset value for %s register \"%s\"(0x%x)\n",
                  isWindow(row) ? "DEVICE CONTROL" : "PCI CONFIG", row.Name.c_str(), low16(row));
    if (resetAlwaysPasses(row)) return 1;
    uint32_t v = 0;
    HxDgRgRead(ctx, row.Address, row.Width, &v);
    // With the check turned off the register is still read, but a differing value passes.
    if (v == row.Reset || !check) return 1;
    HxDgPrint(ctx, "COMPARE ERROR: Reg. 0x%X reset value is 0x%X, exp. 0x%X.\n", low16(row), v, row.Reset);
    return 0;
}

int HxDgRgCheckBit(HxDgAdapterContext* ctx, const HxDgRgEntry& row, int bit, int expected) {
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, "Check bit %d of %s reg \"%s\" (0x%x) with %u\n", bit, isWindow(row) ? "CONTROL" : "PCI_CFG",
                  row.Name.c_str(), low16(row), unsigned(expected));
    uint32_t v = 0;
    HxDgRgRead(ctx, row.Address, row.Width, &v);
    const uint32_t b = 1u << bit;
    if (((v & b) != 0) == (expected != 0)) return 1;
    // The expected value is the one read with just the tested bit corrected: reading 0x05 when bit
    // 1 should be set prints 0x07.
    HxDgPrint(ctx, "COMPARE ERROR: Reg. 0x%X is 0x%X, exp. 0x%X\n", low16(row), v, expected ? v | b : v & ~b);
    return 0;
}

namespace {

// The bit tests of one row; the result is the last error found.
int checkBits(HxDgAdapterContext* ctx, const HxDgRgEntry& row, uint32_t base) {
    int result = 0;
    for (uint32_t bit = 0; bit < row.Width; ++bit) {
        const uint32_t b = 1u << bit;
        // Each bit starts from the base value, so the pattern left by the previous bit does not
        // affect it.
        HxDgRgWrite(ctx, row.Address, row.Width, base);
        int found = 0;
        // Set on its own, then cleared with every other writable bit set;
        // each way that fails is reported.
        if (row.Writable & b) {
            for (const int expected : {1, 0}) {
                // With writable 0x0E and bit 1, this writes 0x02 and expects the bit set, then
                // writes 0x0C and expects it clear. The second pattern also shows a bit that
                // follows its neighbours.
                HxDgRgWrite(ctx, row.Address, row.Width, expected ? b : row.Writable & ~b);
                if (HxDgRgCheckBit(ctx, row, int(bit), expected)) continue;
                HxDgPrint(ctx, "Writeable bit %d, register %s(0x%x) can not be written\n", int(bit), row.Name.c_str(),
                          low16(row));
                found = fail(ctx, 701);
                // Leaves only the set/clear loop; the test of found further down ends the walk
                // over the bits.
                if (ctx->StopOnError) break;
            }
        }
        if (row.ReadOnly & b) {
            uint32_t v = 0;
            HxDgRgRead(ctx, row.Address, row.Width, &v);
            // Only the tested bit is inverted and the others are written back as read: from 0x70,
            // bit 4 writes 0x60 and must still read as 1. For extended-only rows nothing is
            // written, so the check just compares two reads.
            if (!extendedOnly(row)) HxDgRgWrite(ctx, row.Address, row.Width, (v ^ b) & widthMask(row.Width));
            if (!HxDgRgCheckBit(ctx, row, int(bit), (v & b) ? 1 : 0)) {
                HxDgPrint(ctx, "Read-only bit %d, register %s (0x%x) can be written\n", int(bit), row.Name.c_str(),
                          low16(row));
                found = fail(ctx, 702);
            }
        }
        if (found) {
            result = found;
            if (ctx->StopOnError) break;
        }
    }
    return result;
}

}  // namespace

// Returns 1 if bus detection fails, otherwise the last of the errors 700 to 702, or the result of
// the MAC address check when the walk found none.
int HxDgRegResetCheck(HxDgAdapterContext* ctx) {
    const int check = int(HxDgParaGet("RegisterDefaultValuesCheck"));
    if (HxDgDetectBus(ctx) != 0) {
        HxDgPrint(ctx, "Fatal error! Can not continue\n");
        return 1;
    }
    // Interrupts stay off while the walk sets bits that would raise them;
    // the command register gets back the interrupt-disable bit it had.
    uint16_t command = 0;
    HxDgOsCfgReadU16(ctx, kCfgCommand, &command);
    HxDgOsCfgWriteU16(ctx, kCfgCommand, uint16_t(command | kIntxDisable));

    const uint32_t chips = HxDgRgChipBits(ctx);
    int result = 0;
    for (const HxDgRgEntry& row : HxDgRgTable()) {
        // A row must share a bit with both the chip and the bus.
        if (!(row.ChipMask & chips) || !(row.BusMask & ctx->BusType)) continue;
        if (!HxDgRgCheckReset(ctx, row, check)) {
            HxDgPrint(ctx, "Register %s(0x%x)\n", row.Name.c_str(), low16(row));
            result = fail(ctx, 700);
            // Stopping here precedes any write to this register, so there is nothing to restore.
            if (ctx->StopOnError) break;
        }
        // A zero restore value means the row has no fixed one; the current content is taken
        // instead, and must be read before the bit tests overwrite it.
        uint32_t base = row.Restore;
        if (!base) HxDgRgRead(ctx, row.Address, row.Width, &base);
        const int found = checkBits(ctx, row, base);
        // Comes before the error test so that the register gets its base back even when the walk
        // stops on this row.
        HxDgRgWrite(ctx, row.Address, row.Width, base);
        if (found) {
            result = found;
            if (ctx->StopOnError) break;
        }
        // Cancelling takes effect between rows, after the current register has been restored.
        if (g_HxDg.CancelFlag.load()) break;
    }

    // Every break above arrives here. The register is read again so that only bit 10 comes from
    // the saved copy: saved 0x0007 and current 0x0407 give 0x0007.
    uint16_t now = 0;
    HxDgOsCfgReadU16(ctx, kCfgCommand, &now);
    HxDgOsCfgWriteU16(ctx, kCfgCommand, uint16_t((now & ~kIntxDisable) | (command & kIntxDisable)));
    // A cancelled walk skips the address check and the "o.k.", and returns whatever error it had
    // found so far, or 0.
    if (result == 0 && !g_HxDg.CancelFlag.load()) {
        result = HxDgMacAddrCheck(ctx);
        if (result == 0) {
            HxDgPrint(ctx, "o.k.\n");
            HxDgProgress(ctx, 100);
        }
    }
    return result;
}
