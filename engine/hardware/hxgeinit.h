// Chip and port initialisation of the hardware layer: the three levels of
// HxGeInit, port set-up and stop, the buffer-RAM queues, the RAM interfaces,
// the synchronous transmit arbiter and the chip's de-initialisation.
//
// Every operation takes the context twice, as adapter and as I/O context (the
// same pointer), and a port 0 or 1 where it works on one. Results are plain
// integers, 0 = success; complaints go to standard output exactly as the
// callers and the users expect them (no line end).
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// Results of HxGeInit.
enum HxGeInitResult {
    HXGE_INIT_OK = 0,
    HXGE_INIT_IRQMOD_FAILED = 2,  // "IRQ mod init value" did not hold its pattern
    HXGE_INIT_BAD_LEVEL = 3,
    HXGE_INIT_NOT_LEVEL1 = 4,     // level 2 asked while InitLevel is not 1
    HXGE_INIT_BAD_PHY = 5,        // XMAC PHY type byte other than 0 or 1
};

// Kinds of HxGeInitRamBuffer.
enum HxGeRamBufferKind {
    HXGE_RB_SMALL_RX = 1,
    HXGE_RB_RX = 2,
    HXGE_RB_TX = 3,
};

int HxGeInit(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int level);
void HxGeDeInit(HxDgAdapterContext* adapter, HxDgAdapterContext* io);
// 0; 1 queue sizes wrong; 2 the port is running.
int HxGeInitPort(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
// direction bit 0 transmit, bit 1 receive; resetMode 1 soft, other hard.
void HxGeStopPort(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint32_t direction,
                  uint32_t resetMode);
void HxGeInitRamBuffer(HxDgAdapterContext* adapter, HxDgAdapterContext* io, uint32_t queueBase, uint32_t start,
                       uint32_t end, uint32_t kind);
void HxGeInitRamInterface(HxDgAdapterContext* adapter, HxDgAdapterContext* io);
// 0; 1 invalid values; 2 the port has no synchronous queue.
int HxGeCfgSync(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint32_t interval, uint32_t limit,
                uint32_t mode);
void HxGeSetControl(HxDgAdapterContext* adapter, HxDgAdapterContext* io, uint32_t on);

// Register switches the engine itself does not use.
void HxGeSetGmacFifoMode(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint8_t on);
void HxGeSetRxHash(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint8_t on);
void HxGeSetRxChecksum(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint8_t on);
void HxGeSetRxQueueOper(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint8_t on);
void HxGeSetTxQueueOper(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint8_t on);

// The steps of initialisation and stop that belong to the MAC, PHY, LED,
// two-wire-bus, VPD, descriptor-pool and link-monitor layers. Each layer fills
// its slots when it lands; a null slot is a step with nothing to do yet (no
// MAC layer means no MAC state to reset), so the chip-level sequences above
// stay whole and testable on their own. The per-family statistics and PHY
// routines are copied into the context by level 1.
using HxGePortFn = void (*)(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
struct HxGeFamilyOps {
    int (*UpdateStats)(HxDgAdapterContext*, HxDgAdapterContext*, int);
    int (*Statistic)(HxDgAdapterContext*, HxDgAdapterContext*, int, uint32_t, uint32_t*);
    int (*ResetCounter)(HxDgAdapterContext*, HxDgAdapterContext*, int);
    int (*OverflowStatus)(HxDgAdapterContext*, HxDgAdapterContext*, int, uint16_t, uint64_t*);
    int (*PhyRead)(HxDgAdapterContext*, HxDgAdapterContext*, int, int, uint16_t*);
    int (*PhyWrite)(HxDgAdapterContext*, HxDgAdapterContext*, int, int, uint16_t);
};
struct HxGeLayerHooks {
    HxGeFamilyOps Xmac;
    HxGeFamilyOps Gmac;
    HxGePortFn MacRxTxDisable;
    HxGePortFn MacSoftRst;   // sets PortState 1
    HxGePortFn MacHardRst;   // sets PortState 0
    HxGePortFn MacClearRst;  // takes MAC and PHY out of reset
    HxGePortFn XmSetModeFlag;
    HxGePortFn InitMac;      // XMAC or GMAC set-up of the port
    // LED counter block (0x0C20/0x0D20 + port x 0x80), mode 1 start, 0 stop.
    void (*SetLedCounter)(HxDgAdapterContext* adapter, HxDgAdapterContext* io, uint32_t block, uint32_t mode);
    void (*TwsiStopPending)(HxDgAdapterContext* adapter, HxDgAdapterContext* io);
    // The VPD keyword "Name" (the identifier string) into buf (size bytes,
    // zero-terminated), reading the image first when it is not valid: 0 on
    // success.
    int (*VpdReadName)(HxDgAdapterContext* ctx, char* buf, uint32_t size);
    void (*DescPoolReset)(HxDgAdapterContext* ctx);
    void (*LinkMonitorStop)(HxDgAdapterContext* ctx, int port);
};
extern HxGeLayerHooks g_HxGeLayerHooks;

// Bases of the register blocks.
constexpr uint32_t kHxGeQueueRegs = 0x0400;  // + queue base: BMU CSR 0x34, flag 0x38, 0x40, prefetch 0x50
constexpr uint32_t kHxGeRamBufRegs = 0x0800;  // + queue base: RAM buffer registers
constexpr uint32_t kHxGePortStride = 0x80;
