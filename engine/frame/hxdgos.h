// The operating-system layer under the hardware layer and the tests: the
// engine clock, sleeps and delays, time of day, PCI configuration access of
// the selected adapter, DMA address translation and a few hooks that have
// nothing to do on this platform.
//
// Every time the engine reads comes from the platform's one clock (the
// process clock that the simulated machine runs on too): in fast time a wait
// of seconds costs nothing and the adapter models see the time pass.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// Engine clock in ticks of 50 ms (20 per second), taken from the time of day:
// (seconds - seconds at the first call) * 20 + milliseconds * 20 / 1000. The
// first value is therefore the scaled millisecond part, 0..19.
uint32_t HxDgOsTicks(HxDgAdapterContext* ctx);
constexpr uint32_t kHxDgTicksPerSecond = 20;

void HxDgOsSleep(uint32_t ms);
// Waits `seconds` * 1000 ms (HxDgDelayMs); its result (0 after the wait).
int32_t HxDgOsDelaySec(HxDgAdapterContext* ctx, uint32_t seconds);

// Time of day from the process clock: whole seconds since 1970 and the
// millisecond part. The tests seed their pseudo-random generators with the
// seconds (or with HxDgOsTicks).
void HxDgOsTimeOfDay(uint32_t* seconds, uint32_t* milliseconds);
uint32_t HxDgOsTimeSec();

// Physical address of DMA memory and back, through the engine's hwaccess
// session; 0 when the address belongs to no block.
uint32_t HxDgOsVirt2Phys(uint32_t address);
uint32_t HxDgOsPhys2Virt(uint32_t physical);

// PCI configuration space of the adapter in PciBus/PciDevice: 0 ok, 1 failed.
// On second-generation chips offsets from 0x100 go to the window's
// configuration mirror at 0x1C00 (writes with the configuration write enable,
// register byte 0x158, switched on around them).
int HxDgOsCfgReadU8(HxDgAdapterContext* ctx, uint32_t offset, uint8_t* value);
int HxDgOsCfgReadU16(HxDgAdapterContext* ctx, uint32_t offset, uint16_t* value);
int HxDgOsCfgReadU32(HxDgAdapterContext* ctx, uint32_t offset, uint32_t* value);
// The value of a configuration read; a read that fails leaves 0, which the
// checks refuse (memory space off, IRQ line 0), so a function that does not
// answer never passes as set up.
inline uint8_t HxDgOsCfg8(HxDgAdapterContext* ctx, uint32_t offset) {
    uint8_t v = 0;
    HxDgOsCfgReadU8(ctx, offset, &v);
    return v;
}
inline uint16_t HxDgOsCfg16(HxDgAdapterContext* ctx, uint32_t offset) {
    uint16_t v = 0;
    HxDgOsCfgReadU16(ctx, offset, &v);
    return v;
}
inline uint32_t HxDgOsCfg32(HxDgAdapterContext* ctx, uint32_t offset) {
    uint32_t v = 0;
    HxDgOsCfgReadU32(ctx, offset, &v);
    return v;
}
int HxDgOsCfgWriteU8(HxDgAdapterContext* ctx, uint32_t offset, uint8_t value);
int HxDgOsCfgWriteU16(HxDgAdapterContext* ctx, uint32_t offset, uint16_t value);
int HxDgOsCfgWriteU32(HxDgAdapterContext* ctx, uint32_t offset, uint32_t value);

// Nothing interrupts a register sequence in this process, no key is pressed
// at a library's console and there is nothing to do when idle.
int HxDgOsIntrOff();
void HxDgOsIntrRestore(int state);
void HxDgOsIdle();
int HxDgOsKbHit();
// The key the probe reported; -1 when there is none (always, here).
int HxDgOsGetChar();

// The user confirmed a cabling prompt (CONFIRM_EXT_REP, CONFIRM_WRAP_PLUG,
// CONFIRM_LOOP_CABLE) or a cable step of the power-management tests
// (READY_FOR_MAGIC, CHECK_LINK, REMOVE_CABLE, REMOVE_AND_PLUG, PLUG_CABLE)
// for the selected adapter: the operating system hears
// of it (a machine whose cables follow the operator re-plugs them; real
// hardware has nothing to do). Nothing without a selected adapter.
void HxDgOsCablingConfirmed(const HxDgAdapterContext* ctx, uint32_t prompt);

// "DD:HH:MM:SS" of a duration, in a static buffer.
const char* HxDgOsElapsedText(uint32_t seconds);
