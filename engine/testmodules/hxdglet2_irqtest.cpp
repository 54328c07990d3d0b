// Test 708: the software interrupt reaches the interrupt source, and each
// list-element unit refuses every element it has no use for with its error
// interrupt. Only list-element chips have either.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/frame/hxdgtests.h"
#include "engine/hardware/hxgeregs.h"

namespace {

using namespace hxge;

// HxDgWaitIrq takes the awaited interrupt bits in a mask and leaves set those that did not arrive.
// Both checks in this test read the mask that way.
constexpr uint32_t kIrqSoftware = 1u << 25;
constexpr uint16_t kSoftIrqOn = 0x0080;
constexpr uint8_t kOwn = 0x80;
constexpr uint32_t kPortRingStart = 0x10;
constexpr uint32_t kLeQueueSize = 256;
enum { kNoSwIrq = 635, kUnitAccepted = 636 };

struct Unit {
    int number;  // the queue of the put; 3: the special-action unit
    const char* name;
    uint32_t irq[2];  // its error interrupt per port
    const uint8_t* valid;
    size_t validCount;
};

// The opcodes (without OWN) each unit takes.
const uint8_t kRxValid[] = {0x41, 0x40, 0x21, 0x12, 0x00};
const uint8_t kTxValid[] = {0x41, 0x40, 0x21, 0x24, 0x22, 0x23, 0x26, 0x12, 0x16, 0x18, 0x1F, 0x1B, 0x19, 0x43};
const uint8_t kSpecialValid[] = {0x70, 0x00};

// In the order the test walks them.
const Unit kUnits[] = {
    {3, "Special Action", {1u << 27, 1u << 27}, kSpecialValid, sizeof kSpecialValid},
    {2, "Tx Sync", {1u << 1, 1u << 9}, kTxValid, sizeof kTxValid},
    {1, "Tx Async", {1u << 0, 1u << 8}, kTxValid, sizeof kTxValid},
    {0, "Rx", {1u << 2, 1u << 10}, kRxValid, sizeof kRxValid},
};

// Chips 0xB6 and 0xB7 are treated as having no sync transmit queue, so the test leaves out unit 2
// on them.
bool hasSyncQueue(const HxDgAdapterContext* ctx) { return ctx->ChipId != 0xB6 && ctx->ChipId != 0xB7; }

// An element is valid only with the OWN bit set and its lower seven bits in the unit's list. For
// the Rx unit 0xC1 is valid (OWN plus 0x41), while 0x41 without OWN must be refused. A list entry
// of 0x00 stands for the byte 0x80.
bool validFor(const Unit& u, uint8_t b) {
    if (!(b & kOwn)) return false;
    return std::memchr(u.valid, b & 0x7F, u.validCount) != nullptr;
}

int fail(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

// The special-action unit takes its elements from the port ring: one slot
// per port, started by the ring's control register.
void putSpecial(HxDgAdapterContext* ctx, int port, uint8_t opcode) {
    // Slots are 8 bytes apart, so port 1 uses the one at LePortRing + 8.
    uint8_t* slot = HxDgPtr(ctx->LePortRing + uint32_t(port) * 8);
    std::memset(slot, 0, 8);
    slot[6] = uint8_t(port);
    // The byte holds OWN and the opcode together. It goes in after the rest of the slot has been
    // cleared and filled, and before the ring is started.
    slot[7] = opcode;
    HxWr32(ctx, kPortRingCtrl, kPortRingStart);
}

// Puts one bad element at a time and waits for the unit's error interrupt before the next, so a
// missing interrupt can be pinned to one byte. The first element that raises none ends the test.
int refusesAll(HxDgAdapterContext* ctx, int port, const Unit& u) {
    const int ports = int(portCount(ctx));
    for (int b = 0; b <= 0xFE; ++b) {
        // Valid elements are left out because the unit would carry them out instead of raising its
        // error.
        if (validFor(u, uint8_t(b))) continue;
        if (u.number == 3)
            putSpecial(ctx, port, uint8_t(b));
        else
            HxDgLePut(ctx, port, u.number, uint8_t(b), 0, 0, 0, 0, 0, 0);
        uint32_t irq = u.irq[port], hwe = 0;
        HxDgWaitIrq(ctx, 2, &irq, &hwe);
        // A bit still set means the error interrupt did not come, so the unit took the element.
        if (irq) {
            HxDgPrint(ctx, "Port %d %s Unit failed test for own bit %d and opcode 0x%02X\n", port, u.name, b >> 7,
                      b & 0x7F);
            return fail(ctx, kUnitAccepted);
        }
        // Each port has an equal share of the bar, and every unit runs through that share again.
        // With two ports, port 1 ends at 50 + 255 * 100 / 510 = 100.
        HxDgProgress(ctx, (100 / ports) * port + ((b + 1) * 100) / (ports * 255));
    }
    return 0;
}

int softwareIrq(HxDgAdapterContext* ctx) {
    HxDgInitIo(ctx);
    HxWr16(ctx, kCtrlStat, kSoftIrqOn);
    uint32_t irq = kIrqSoftware, hwe = 0;
    HxDgWaitIrq(ctx, 2, &irq, &hwe);
    // The bit is still set if the interrupt did not arrive within the wait.
    if (irq & kIrqSoftware) return fail(ctx, kNoSwIrq);
    HxDgPrint(ctx, "o.k.\n");
    return 0;
}

int body(HxDgAdapterContext* ctx, int, int) { return HxDgIrqLeTest(ctx); }

// The constructor of the static g_install registers the body during static initialisation, so no
// explicit call is needed.
struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_IRQ_LE, body); }
} g_install;

}  // namespace

int HxDgIrqLeTest(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "Testing SW IRQ generation ... ");
    if (!ctx->IsT2) {
        HxDgPrint(ctx, "skipped\n");
        return 0;
    }
    if (int r = softwareIrq(ctx)) return r;
    HxDgPrint(ctx, "Testing LE Opcodes ... ");
    // The board is started only now because softwareIrq re-initialises the adapter with
    // HxDgInitIo.
    if (int r = HxDgStartBrd(ctx, HXDG_LOOP_MAC, -1, 1, 0, 0)) return r;
    for (int port = 0; port < int(portCount(ctx)); ++port) {
        // The list-element queues are set up afresh for each port, before the first element is
        // put.
        HxDgLeInitPort(ctx, port, kLeQueueSize, kLeQueueSize, kLeQueueSize, kLeQueueSize);
        for (const Unit& u : kUnits) {
            if (u.number == 2 && !hasSyncQueue(ctx)) continue;
            if (int r = refusesAll(ctx, port, u)) return r;
        }
        HxDgLeReset(ctx);
    }
    HxDgPrint(ctx, "o.k.\n");
    HxDgProgress(ctx, 100);
    return 0;
}
