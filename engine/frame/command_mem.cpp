// The interpreter's own commands: eval, the memory dump and stores (dm, sm,
// sb) on the engine's DMA memory, the register window dump (dio) and help.
//
// Memory addresses are physical addresses of the engine's two DMA areas (the
// frames area and the descriptor pool), translated byte by byte through
// hwaccess; an address outside them is refused, never dereferenced, also when
// it belongs to another block of the session. Bytes move by memcpy, so no
// access assumes an alignment.
//
// The dumps poll the cancel flag after every line and are bounded: dm by the
// larger area (a longer dump must leave it), dio by one pass over the 16 KB
// register window, so a mistyped count cannot hold the worker (and with it
// the program's shutdown) for an hour.
#include <cinttypes>
#include <cstring>

#include "engine/frame/command.h"
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgdma.h"
#include "engine/frame/hxdgos.h"

namespace {

constexpr uint32_t kDmDefaultBytes = 32;
constexpr uint32_t kDioDefaultWords = 32;
constexpr uint32_t kDioLimit = 0x4000;
// The buffer RAM access registers: reading them moves the RAM interface.
constexpr uint32_t kRamRegsFirst = 0x181;
constexpr uint32_t kRamRegsLast = 0x18F;
constexpr uint32_t kPerLine = 8;
constexpr int64_t kDmMaxBytes = kHxDgDmaAreaSize;
constexpr int64_t kDioMaxWords = kDioLimit / 2;

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

bool inArea(uint32_t address, uint32_t length, uint32_t areaStart, uint32_t areaSize) {
    return areaStart != 0 && address >= areaStart && length <= areaSize &&
           address - areaStart <= areaSize - length;
}

// Says which memory the commands can reach and abandons the command.
[[noreturn]] void outOfUserRange(HxDgAdapterContext* ctx, uint32_t physical) {
    HxDgCmdPrintf(ctx, "\nPhysical address 0x%08" PRIx32 " out of user range\n", physical);
    HxDgCmdPrintf(ctx, "\nAccessable: \n\t - descriptors area(address: 0x%08" PRIx32 " size: 0x%04" PRIx32 ")",
                  HxDgOsVirt2Phys(ctx->DescPoolRaw), kHxDgDescPoolSize);
    HxDgCmdPrintf(ctx, "\n\t - frames area (address: 0x%08" PRIx32 " size: 0x%04" PRIx32 ")\t",
                  HxDgOsVirt2Phys(ctx->DmaArea), kHxDgDmaAreaSize);
    HxDgCmdAbandon();
}

uint8_t* reachable(HxDgAdapterContext* ctx, uint32_t physical) {
    uint8_t* p = HxDgCmdPhysToVirt(physical);
    if (!p) outOfUserRange(ctx, physical);
    return p;
}

// Stores the values that follow on the line, `width` bytes each, from the
// even (words) or any (bytes) address on.
void storeValues(HxDgAdapterContext* ctx, uint32_t width) {
    uint32_t address = uint32_t(HxDgCmdExpression(ctx));
    if (width == 2) address = (address + 1) & ~1u;
    while (!HxDgCmdAtEnd()) {
        uint32_t value = uint32_t(HxDgCmdExpression(ctx));
        uint8_t bytes[4];
        std::memcpy(bytes, &value, sizeof bytes);  // the low bytes first, as the host stores them
        uint8_t* target[2] = {reachable(ctx, address), nullptr};
        if (width == 2) target[1] = reachable(ctx, address + 1);
        for (uint32_t i = 0; i < width; ++i) std::memcpy(target[i], &bytes[i], 1);
        address += width;
    }
}

}  // namespace

bool HxDgCmdInDmaAreas(uint32_t address, uint32_t length) {
    const HxDgAdapterContext* ctx = g_HxDgCtx;
    if (!ctx) return false;
    return inArea(address, length, ctx->DmaArea, kHxDgDmaAreaSize) ||
           inArea(address, length, ctx->DescPoolRaw, kHxDgDescPoolSize);
}

uint8_t* HxDgCmdPhysToVirt(uint32_t physical) {
    uint32_t address = HxDgOsPhys2Virt(physical);
    return address && HxDgCmdInDmaAreas(address, 1) ? HxDgPtr(address) : nullptr;
}

void HxDgCmdEval(HxDgAdapterContext* ctx, const HxDgCmdArg* args) {
    HxDgCmdPrintf(ctx, "%" PRId32 "\t0x%" PRIx32 "\n", args[0].value, uint32_t(args[0].value));
}

void HxDgCmdDm(HxDgAdapterContext* ctx, const HxDgCmdArg*) {
    uint32_t address = g_HxDgCmd.dmNext;
    int32_t length = int32_t(kDmDefaultBytes);
    if (!HxDgCmdAtEnd()) {
        address = uint32_t(HxDgCmdExpression(ctx));
        if (!HxDgCmdAtEnd()) length = HxDgCmdExpression(ctx);
    }
    HxDgCmdEndOfLine(ctx);
    if (length > kDmMaxBytes) length = int32_t(kDmMaxBytes);
    HxDgCmdLine line;
    HxDgCmdLineStart(&line);
    for (int32_t i = 0; i < length; ++i) {
        if (i % kPerLine == 0 && cancelled()) {
            length = i;
            break;
        }
        uint32_t a = address + uint32_t(i);
        uint8_t* p = HxDgCmdPhysToVirt(a);
        if (!p) {
            HxDgCmdLineFlush(ctx, &line);
            outOfUserRange(ctx, a);
        }
        uint8_t byte = 0;
        std::memcpy(&byte, p, 1);
        if (i % kPerLine == 0) HxDgCmdLineAdd(&line, "0x%08" PRIx32 " : ", a);
        HxDgCmdLineAdd(&line, "%02x ", byte);
        if (i % kPerLine == kPerLine - 1) {
            HxDgCmdLineAdd(&line, "\n");
            HxDgCmdLineFlush(ctx, &line);
        }
    }
    if (line.length > 0) HxDgCmdLineAdd(&line, "\n");
    HxDgCmdLineFlush(ctx, &line);
    g_HxDgCmd.dmNext = address + uint32_t(length > 0 ? length : 0);
}

void HxDgCmdDio(HxDgAdapterContext* ctx, const HxDgCmdArg*) {
    // 64 bits, so that raising 0xFFFFFFFF to even does not wrap to 0.
    uint64_t offset = g_HxDgCmd.dioNext;
    int64_t words = kDioDefaultWords;
    if (!HxDgCmdAtEnd()) {
        offset = uint32_t(HxDgCmdExpression(ctx));
        if (!HxDgCmdAtEnd()) words = (int64_t(HxDgCmdExpression(ctx)) + 1) / 2;
    }
    HxDgCmdEndOfLine(ctx);
    offset = (offset + 1) & ~uint64_t(1);
    if (offset > kDioLimit) {
        HxDgCmdPrintf(ctx, "address out of range\n");
        return;
    }
    if (words > kDioMaxWords) words = kDioMaxWords;
    HxDgCmdLine line;
    HxDgCmdLineStart(&line);
    for (int64_t i = 0; i < words; ++i) {
        if (i % kPerLine == 0 && cancelled()) {
            words = i;
            break;
        }
        uint32_t reg = uint32_t(offset + uint64_t(i) * 2) & 0x3FFFu;
        uint16_t value = 0;
        if (reg < kRamRegsFirst || reg > kRamRegsLast) value = HxRd16(ctx, reg);
        if (i % kPerLine == 0) HxDgCmdLineAdd(&line, "%04" PRIx32 " : ", reg);
        HxDgCmdLineAdd(&line, "%04x ", unsigned(value));
        if (i % kPerLine == kPerLine - 1) {
            HxDgCmdLineAdd(&line, "\n");
            HxDgCmdLineFlush(ctx, &line);
        }
    }
    if (line.length > 0) HxDgCmdLineAdd(&line, "\n");
    HxDgCmdLineFlush(ctx, &line);
    g_HxDgCmd.dioNext = uint32_t(offset + uint64_t(words > 0 ? words : 0) * 2);
}

void HxDgCmdSm(HxDgAdapterContext* ctx, const HxDgCmdArg*) { storeValues(ctx, 2); }

void HxDgCmdSb(HxDgAdapterContext* ctx, const HxDgCmdArg*) { storeValues(ctx, 1); }

void HxDgPrintHelp(HxDgAdapterContext* ctx, uint32_t minimum) {
    HxDgCmdPrintf(ctx, "Command line syntax : [time] [loop count] command <parameter>\n");
    HxDgCmdPrintf(ctx, "Commands :\n");
    for (const HxDgCmdEntry* e = HxDgCmdTable; e->name; ++e)
        if (e->level >= minimum) HxDgCmdPrintf(ctx, "%s\n", e->help);
    HxDgCmdPrintf(ctx, "quit\t\t\t/* return to command interpreter*/\n");
}

void HxDgCmdHelp(HxDgAdapterContext* ctx, const HxDgCmdArg*) { HxDgPrintHelp(ctx, 0); }

void HxDgCmdHelpAll(HxDgAdapterContext* ctx, const HxDgCmdArg*) { HxDgPrintHelp(ctx, 1); }
