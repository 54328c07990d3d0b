// The MAC and PHY layer of both MAC families: PHY register access (the
// XMAC's PHY port, the GMAC's serial management interface), the receive
// filter and receive/transmit switches, the per-port MAC resets, the MAC
// statistics counters, the port MAC set-up, the PHY set-up per PHY kind and
// the evaluation of an auto-negotiation result.
//
// Every operation takes the context twice, as adapter and as I/O context (the
// same pointer), and a port 0 or 1. Results are 0 = success. Complaints go to
// standard output as the callers expect them; traces through Print.
//
// Register widths: the port's PHY control register (0x0F04 + port x 0x80) is
// a 32-bit register whose byte 0 takes the reset commands (1 hold, 2
// release); the resets write that byte, except that first-generation GMAC
// chips release the PHY with the whole word, whose upper bits carry the
// PHY's strapping. "GMAC IRQ Mask" keeps its six bits in byte 0 and is
// written as a byte; "Rx GMAC FIFO Ctrl/T" takes byte commands in byte 0, a
// 16-bit set-up and a 32-bit FIFO mode, each access reaching only its own
// bytes.
//
// PHY waits: the time-stamp timer, the SMI's time base, only counts while
// the time stamp is switched on, so every PHY wait is bounded by the engine
// clock as well (one to two ticks); a PHY that never answers gives the
// timeout result instead of hanging the engine.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// Results of the PHY access routines.
enum HxMacPhyResult {
    HXMAC_PHY_OK = 0,
    HXMAC_PHY_DEAD = 1,     // SMI reads all ones (adapter gone) or refused the command
    HXMAC_PHY_TIMEOUT = 2,  // the PHY did not finish in time
};

// ---- PHY access
int HxXmPhyRead(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int reg, uint16_t* value);
int HxXmPhyWrite(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int reg, uint16_t value);
int HxGmPhyRead(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int reg, uint16_t* value);
int HxGmPhyWrite(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int reg, uint16_t value);
// Through the context's PhyReadFn / PhyWriteFn (1 when level 1 set none).
int HxMacPhyRead(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int reg, uint16_t* value);
int HxMacPhyWrite(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int reg, uint16_t value);

// ---- receive filter and switches
void HxMacPromiscMode(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int on);
void HxMacHashing(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int on);
// Mode bit pairs (lower bit set, upper bit clear): 0x1/0x2, 0x4/0x8,
// 0x10/0x20, 0x40/0x80 (0x40 frames longer than 1514 bytes, 0x80 normal
// frames), 0x100/0x200.
void HxMacSetRxCmd(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint32_t mode);
void HxXmSetRxCmd(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint32_t mode);
void HxGmSetRxCmd(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint32_t mode);
void HxMacSetTxCrc(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int on);
void HxXmClrExactAddr(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int first, int last);
void HxXmSetModeFlag(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
void HxXmSetModeFlagLow(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
// MAC control bits by pairs (0x1/0x2, 0x4/0x8, 0x10/0x20), receiver and
// transmitter on.
void HxMacSetCtrl(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint32_t mode);
void HxMacRxTxDisable(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
void HxMacSetDiagMode(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int on);
void HxMacTimeStamp(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int on);
void HxMacIrqDisable(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);

// ---- resets
void HxMacSoftRst(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);   // PortState 1
void HxMacHardRst(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);   // PortState 0, LinkUp 0
void HxMacClearRst(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);  // MAC and PHY out of reset
void HxXmHardRst(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
void HxXmClearRst(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
void HxGmHardRst(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
void HxGmClearRst(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);

// Fills the MAC layer's slots of g_HxGeLayerHooks (done as the library
// loads; tests that clear the record call it again).
void HxMacInstallHooks();

// ---- statistics counters (the context's UpdateStatsFn .. OverflowStatusFn)
// 0, or 1 when the refresh did not finish.
int MacUpdateStats(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
int GmMacUpdateStats(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
// XMAC counter number 0x280-0x37C / GMAC offset 0x100-0x258: 0, or 1
// ("MacStatistic(): illegal statistic base address", value untouched).
int XmMacStatistic(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint32_t counter, uint32_t* value);
int GmMacStatistic(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint32_t counter, uint32_t* value);
int XmMacResetCounter(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
int GmMacResetCounter(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
// Mask 0x20 receive flags into bits 32-63, 0x10 transmit flags into bits 0-31.
int XmMacOverflowStatus(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint16_t mask,
                        uint64_t* status);
int GmMacOverflowStatus(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint16_t mask,
                        uint64_t* status);

// The GMAC counters by name, ended by an offset of 0xFFFFFFFF.
struct HxGmStatName {
    uint32_t offset;
    const char* name;
};
extern const HxGmStatName HxGmStatNames[41];

// ---- port MAC set-up, PHY set-up, link evaluation
void HxXmInitMac(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
void HxGmInitMac(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
void HxMacInitPhy(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int loopback);
void HxXmInitPhyInt(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int loopback);
void HxXmInitPhyBc(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int loopback);
void HxGmInitPhy(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, int loopback);
// 0 ok; 1 remote fault, master/slave fault or an XMAC PHY kind other than 0
// and 1; 2 not resolved.
int HxMacAutoNegDone(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
int HxMacApplyLink(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
void HxXmInitDupMd(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);
void HxXmInitPauseMd(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port);

// PHY register numbers.
enum HxPhyReg {
    HXPHY_CTRL = 0x00,
    HXPHY_STAT = 0x01,
    HXPHY_ID0 = 0x02,
    HXPHY_ID1 = 0x03,
    HXPHY_AUNE_ADV = 0x04,
    HXPHY_AUNE_LP = 0x05,
    HXPHY_1000T_CTRL = 0x09,
    HXPHY_1000T_STAT = 0x0A,
    HXPHY_XM_RES_ABI = 0x10,   // XMAC internal PHY "Resolved Ability"
    HXPHY_BC_EXT_CTRL = 0x10,  // Broadcom
    HXPHY_BC_AUX_CTRL = 0x18,
    HXPHY_BC_AUX_STAT = 0x19,
    HXPHY_BC_ISRC = 0x1A,
    HXPHY_BC_IMASK = 0x1B,
    HXPHY_GM_SPEC_CTRL = 0x10,  // GM PHY
    HXPHY_GM_SPEC_STAT = 0x11,
    HXPHY_GM_IMASK = 0x12,
    HXPHY_GM_ISTAT = 0x13,
    HXPHY_GM_EXT_CTRL = 0x14,
    HXPHY_GM_PAGE = 0x16,
    HXPHY_GM_LED_CTRL = 0x18,
    HXPHY_GM_LED_OVER = 0x19,
    HXPHY_GM_CABLE = 0x1A,
    HXPHY_GM_EXT_ADDR = 0x1D,
    HXPHY_GM_EXT_DATA = 0x1E,
};
