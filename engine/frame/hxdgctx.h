// The engine's one adapter context, its process-wide globals and the register
// accessors. Every hardware-layer routine, test and command handler takes the
// context as first argument (hardware-layer routines twice, as adapter and as
// I/O context: the same pointer both times).
//
// Register access: the adapter's 16 KB window is only an address (Regs); a
// register is never reached by dereferencing it, because a device register is
// not memory (strobes, write-1-to-clear bits, clear-on-read counters, doorbells
// that start DMA). Every access goes through HxRd8/16/32 and HxWr8/16/32 below,
// which hand it to the platform's MMIO dispatch.
#pragma once
#include <stdint.h>

#include <atomic>

#include "engine/frame/hxdgrecords.h"
#include "engine/probeengine.h"
#include "hwaccess/hwaccess.h"
#include "platform/mmio.h"

struct HxDgAdapterContext {
    uint32_t ChipId;  // register 0x11B: 10 XMAC family, 0xB0-0xB7 GMAC family
    uint32_t ChipRev;
    uint8_t PciRevId;
    uint8_t BusType;  // 1 PCI, 2 PCI-X, 4 PCI Express
    uint8_t IsXmac;
    uint8_t IsGmac;
    uint8_t Reg123Present;
    uint8_t IsT2;  // list-element chips; configuration mirror at 0x1C00
    uint8_t ConnectorType;
    uint8_t PmdType;
    uint8_t IsCopper;
    uint8_t Bus64Bit;
    uint8_t Bus66MHz;
    uint8_t VauxPresent;
    uint8_t NoSensorBus;
    uint8_t AsfEnabled;
    uint16_t PhyLedFlags;
    uint32_t NumPorts;
    uint32_t ChipRevLow;
    uint32_t HostClock;  // MHz
    uint32_t InitLevel;
    uint32_t RamSize;  // KB
    uint32_t WolRegOffset;
    uint32_t RamOffset;
    uint32_t GIPollTimerVal;
    uint32_t IrqMask;
    uint32_t HwErrIrqMask;
    HxGePort Port[2];
    uint32_t ChipFlags[4];
    uint32_t ChipFlagsClear[4];
    uint32_t ChipFlagsSet[4];
    int (*UpdateStatsFn)(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
    int (*StatisticFn)(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint32_t counter,
                       uint32_t* value);
    int (*ResetCounterFn)(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
    int (*OverflowStatusFn)(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint16_t mask,
                            uint64_t* status);
    int (*PhyReadFn)(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int reg, uint16_t* value);
    int (*PhyWriteFn)(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int reg, uint16_t value);
    uint32_t VpdCfgCycles;
    uint8_t DataBigEndian;
    uint8_t TestFlag;  // flag byte of the running test; cleared by I/O initialisation
    uint8_t StatCheckPending[2];
    uint32_t TestErrors;  // error count of the running test; cleared by I/O initialisation
    uint32_t StopOnError;
    uint32_t ExtConnection;  // 0 none, 1 wrap plug, 2 loop cable, 3 external repeater
    uint32_t LoopSpeed;      // port speed code: 2 10, 3 100, 4 1000 Mbit/s
    // DMA memory: 32-bit process addresses (the low 2 GB), see HxDgPtr.
    uint32_t PatternArea;  // DmaArea + 0x80000
    uint32_t DmaArea;      // 1 MB, physically contiguous
    uint32_t IsrcSeen;
    uint32_t IsrcEnable;
    uint32_t HweSeen;
    uint16_t MacIsrSeen;
    uint16_t WaveWork;  // working half-word of the PHY waveform test
    void* PatternHeapBlock;
    uint32_t DescPoolRaw;  // 82000 bytes, physically contiguous
    uint32_t DescPoolStart;
    uint32_t DescPoolNext;
    uint32_t DescPoolLeft;
    uint32_t RandState;
    uint32_t DgXmWkType;
    HxDgPortQueues Queues[2];
    uint16_t LeStatusSize;
    uint32_t LeStatusRing;
    uint16_t LeStatusGet;
    uint32_t LePortRing;
    uint8_t ChipTuneDone;
    HxTwsiSensor Sensors[8];
    uint32_t SensorIndex;
    uint32_t SensorCount;
    uint32_t SensorState;  // 0 not set up, 1 set up
    uint32_t SensorStep;
    uint32_t IoBase;
    uint8_t IrqLine;
    uint32_t FlashPageSize;
    uint32_t FlashPages;
    uint32_t FlashPageIndex;
    uint16_t PciBus;     // 0xFFFF = none selected
    uint16_t PciDevice;  // 0xFFFF = none selected
    uint64_t MemBase;
    uint32_t ExtraDmaBlock1;
    uint32_t ExtraDmaBlock2;
    uint32_t RomBase;
    uint16_t CmdWord;
    uint32_t CfgOurReg1;  // configuration 0x40
    uint32_t CfgOurReg2;  // configuration 0x44
    uint8_t SavedCtrl7;
    uint32_t AdvancedPrint;  // trace flag
    uint32_t AdvancedMode;
    uint32_t LastError;
    uint8_t RereadAfterOut;
    uint8_t ReinitAdapter;
    uint16_t CfgVendorId;
    uint16_t CfgDeviceId;
    uint16_t CfgSubVendorId;
    uint16_t CfgSubsystemId;
    uint8_t PciCacheLineSize;
    uint8_t CfgLatency;
    const char* VpdName;
    uint32_t Regs;  // process address of the 16 KB register window, 0 = none mapped
    const char* PmdText;
    const char* ConnectorText;
    uint8_t MacAddress[6];
    uint8_t VpdStatus[12];
    uint8_t VpdImage[512];
    uint32_t VpdSize;
    uint32_t VpdBytesRead;
    HxDgCallbacks Callbacks;  // copies of the caller's slots
};

// Process-wide state beside the context. Engine calls never overlap and hand
// over between the program's threads through its own locks, so these need no
// guard; the cancel flag is the one written while a test runs on another
// thread, hence atomic.
struct HxDgEngineGlobals {
    std::atomic<uint32_t> CancelFlag{0};
    int32_t LockDepth = 0;
    HxDgCardInfo* CardArray = nullptr;
    uint16_t CommandWord = 0;
    uint8_t DriverlessFlag = 0;
    uint8_t LastDiagState = 0;
    // 1 while the engine holds the selected adapter's ASF firmware; the one
    // record of the hold, read by the lock and by the adapter's stop.
    uint8_t FirmwareHold = 0;
    HxDgHandle Handle = 0;
    int32_t PciCount = -1;  // -1 = not scanned
    int32_t LastTestGroup = -1;
    uint8_t GroupChanged = 1;
    uint32_t TickBase = 0;
    uint32_t TickStarted = 0;
    HxDgTimerSlots Timers{};
    uint32_t FlashType = 0;
    HxDgSensorInfo SensorInfo[8]{};
    HxDgSensorValue SensorValue[8]{};
    char SensorText[256]{};
};

extern HxDgAdapterContext g_HxDgContext;           // zero at load
extern HxDgAdapterContext* const g_HxDgCtx;       // always &g_HxDgContext
extern HxDgEngineGlobals g_HxDg;

// An adapter is chosen once the selection has recorded its location, even
// when it got no further (a selection refused half-way stays chosen until it
// is deselected). A selected adapter has its register window mapped as well.
inline bool HxDgAdapterChosen(const HxDgAdapterContext* ctx) {
    return ctx->PciBus != 0xFFFF && ctx->PciDevice != 0xFFFF;
}
inline bool HxDgAdapterSelected(const HxDgAdapterContext* ctx) { return ctx->Regs != 0 && HxDgAdapterChosen(ctx); }

// A 32-bit process address of DMA memory as a pointer.
inline uint8_t* HxDgPtr(uint32_t address) {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
}

// ---- register accessors: window base + (offset AND 0x3FFF). Without a window
// nothing reaches the platform; a read the platform refuses returns all ones,
// as an absent device does on the bus. A register without read side effects,
// with nothing due in the device, is read inline (plat::mmioReadDirect).
inline uint32_t HxDgWinRead(const HxDgAdapterContext* ctx, uint32_t off, unsigned width) {
    if (ctx->Regs == 0) return 0xFFFFFFFFu;
    const uint32_t address = ctx->Regs + (off & 0x3FFFu);
    uint32_t direct;
    if (plat::mmioReadDirect(address, width, &direct)) return direct;
    uint32_t v = 0xFFFFFFFFu;
    if (!plat::mmioRead(address, width, &v)) return 0xFFFFFFFFu;
    return v;
}
inline void HxDgWinWrite(const HxDgAdapterContext* ctx, uint32_t off, unsigned width, uint32_t v) {
    if (ctx->Regs != 0) plat::mmioWrite(ctx->Regs + (off & 0x3FFFu), width, v);
}
inline uint8_t HxRd8(const HxDgAdapterContext* ctx, uint32_t off) { return uint8_t(HxDgWinRead(ctx, off, 1)); }
inline uint16_t HxRd16(const HxDgAdapterContext* ctx, uint32_t off) { return uint16_t(HxDgWinRead(ctx, off, 2)); }
inline uint32_t HxRd32(const HxDgAdapterContext* ctx, uint32_t off) { return HxDgWinRead(ctx, off, 4); }
inline void HxWr8(const HxDgAdapterContext* ctx, uint32_t off, uint8_t v) { HxDgWinWrite(ctx, off, 1, v); }
inline void HxWr16(const HxDgAdapterContext* ctx, uint32_t off, uint16_t v) { HxDgWinWrite(ctx, off, 2, v); }
inline void HxWr32(const HxDgAdapterContext* ctx, uint32_t off, uint32_t v) { HxDgWinWrite(ctx, off, 4, v); }

// ---- callbacks: a slot that is null is never called.
template <typename... Args>
inline void HxDgPrint(const HxDgAdapterContext* ctx, const char* format, Args... args) {
    if (ctx->Callbacks.Print) ctx->Callbacks.Print(format, args...);
}
inline void HxDgProgress(const HxDgAdapterContext* ctx, int percent) {
    if (ctx->Callbacks.Progress) ctx->Callbacks.Progress(percent);
}
// The answer, or HXDG_BTN_NONE when there is nobody to ask.
inline int HxDgAsk(const HxDgAdapterContext* ctx, HxDgMessageCode code, HxDgButtonCode b1, HxDgButtonCode b2,
                   HxDgButtonCode b3) {
    return ctx->Callbacks.Question ? ctx->Callbacks.Question(code, b1, b2, b3) : HXDG_BTN_NONE;
}
