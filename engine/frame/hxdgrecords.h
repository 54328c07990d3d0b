// The records that live inside the adapter context: the per-port record of
// chip initialisation, the per-port queue state, the hardware descriptor, the
// checksum request, the list element, the sensor record and the software
// deadline timers. Records that hold no pointer keep their exact layout
// (pinned below); DMA memory addresses are 32-bit process addresses, as the
// adapter sees them in descriptors, so these records stay pointer-free.
#pragma once
#include <stdint.h>

#include <cstddef>

struct HxDgAdapterContext;

// PHY kinds of HxGePort::PhyType.
enum HxGePhyType {
    HXGE_PHY_XMAC_INTERNAL = 0,
    HXGE_PHY_BROADCOM = 1,
    HXGE_PHY_GM_COPPER = 4,
    HXGE_PHY_GM_FIBRE = 5,
};

// Per-port record of chip initialisation (two in the context).
struct HxGePort {
    int32_t PRxQSize;  // receive queue size in KB of buffer RAM
    int32_t PXSQSize;  // synchronous transmit queue size in KB; 0 = none
    int32_t PXAQSize;  // asynchronous transmit queue size in KB
    uint32_t RxRamStart, RxRamEnd;  // byte addresses in buffer RAM, end inclusive
    uint32_t XsRamStart, XsRamEnd;
    uint32_t XaRamStart, XaRamEnd;
    uint32_t RxQBase;  // port 0 0x000, port 1 0x080
    uint32_t XsQBase;  // port 0 0x200, port 1 0x300
    uint32_t XaQBase;  // port 0 0x280, port 1 0x380
    int32_t PhyType;   // HxGePhyType
    int32_t PortState;  // 0 reset, 1 stopped, 2 initialised, 3 running
    int32_t PortUsage;  // 1, 2 or 3 (3 = large frames)
    uint16_t PhyId1;
    uint16_t PhyAddr;
    uint16_t XmIsrcSaved;
    uint8_t LinkUp;
    uint8_t LinkModeCfg;   // 1 half, 2 full, 3 auto half, 4 auto full, 5 auto both
    uint8_t DuplexMode;    // 1 not resolved, 2 half, 3 full, 4 auto half, 5 auto full
    uint8_t SpeedCapMask;  // bit 1 10, bit 2 100, bit 3 1000 Mbit/s
    uint8_t LinkSpeedCfg;  // 1 auto, 2 10, 3 100, 4 1000 Mbit/s
    uint8_t Speed;         // 1 not resolved, 2 10, 3 100, 4 1000 Mbit/s
    uint8_t FlowModeCfg;   // 1 none, 2 local send, 3 symmetric, 4 symmetric or remote
    uint8_t FlowCtrl;      // 1 none, 2 remote sends, 3 local sends, 4 both
    uint8_t MsModeCfg;     // 1 auto, 2 master, 3 slave
    uint8_t MsStatus;      // 1 not resolved, 2 master, 3 slave, 4 fault
    uint8_t AutoNegPending;
    uint8_t CableLength;   // 0-7 from the GM PHY
    int32_t PMacColThres;
    int32_t PMacJamLen;
    int32_t PMacJamIpgVal;
    int32_t PMacJamIpgData;
    int32_t PMacBackOffLim;
    int32_t PMacDataBlind;
    int32_t PMacIpgData;
    uint16_t MacAddr[3];  // first byte in the low half of word 0
    uint8_t PMacLimit4;
};

// One hardware descriptor in DMA memory (ten little-endian 32-bit words).
// On transmit, the low half of TimeStamp is checksum field 1 and Csum1/Csum2
// are checksum fields 2 and 3. CsumStart1/CsumStart2 form the word at 0x1C,
// whose bit 31 is a second OWN bit on chip 0xB2.
struct HxDgDesc {
    uint32_t Ctrl;  // bit 31 OWN, 30 start, 29 end of frame, 16-23 opcode, 0-15 length
    uint32_t NextPhys;
    uint32_t BufPhysLo;
    uint32_t BufPhysHi;  // always 0
    uint32_t Status;     // receive: frame status; transmit: marker 0x11223344
    uint32_t TimeStamp;
    uint16_t Csum1;
    uint16_t Csum2;
    uint16_t CsumStart1;
    uint16_t CsumStart2;
    uint32_t NextVirt;  // process address of the next descriptor
    uint32_t BufVirt;   // process address of the buffer
};

// The checksum request a caller may give with a descriptor.
struct HxDgCsumReq {
    uint16_t Flags;  // bit 0 the transmit checksum applies, bit 1 fields filled
    uint16_t RxStart1;
    uint16_t RxStart2;
    uint16_t TxField[3];
};

// Per-port queue state (two in the context).
struct HxDgPortQueues {
    uint8_t Initialised;
    uint8_t LinkBroken;
    uint16_t LpAbility;
    uint16_t ResAbility;  // bit 14 = master role
    uint32_t ShortEvents;
    uint32_t RxOverflows;
    uint32_t Put[3];  // per queue 0 Rx, 1 XA, 2 XS: process addresses
    uint32_t Get[3];
    uint8_t LemActive;
    uint32_t LemAverage;
    uint32_t LinkEstimate;
    uint32_t LemErrors;
    uint32_t FalseCarrier;
    uint16_t LeQueueSize[3];
};

// One list element of the second-generation queues. For the opcodes that
// carry two 16-bit values, value 2 is the low half of Addr and value 1 the
// high half.
struct HxDgListElem {
    uint32_t Addr;    // buffer physical address (low 32 bits) or data word
    uint16_t Length;  // or a 16-bit parameter of the opcode
    uint8_t Ctrl;
    uint8_t Opcode;   // HxDgLeOpcode, bit 7 = OWN
};

enum HxDgLeOpcode : uint8_t {
    HXDG_LE_OWN = 0x80,
    HXDG_LE_RX_CSUM_START = 0x12,
    HXDG_LE_CMD_16 = 0x16,
    HXDG_LE_CMD_19 = 0x19,
    HXDG_LE_CMD_1B = 0x1B,
    HXDG_LE_TX_CSUM = 0x1F,
    HXDG_LE_TX_VLAN = 0x22,
    HXDG_LE_CMD_23 = 0x23,
    HXDG_LE_TX_LSO_MSS = 0x24,
    HXDG_LE_CMD_26 = 0x26,
    HXDG_LE_BUF = 0x40,
    HXDG_LE_BUF_FIRST = 0x41,
    HXDG_LE_LSO_BUF = 0x43,
    HXDG_LE_PORT = 0xF0,
    HXDG_LE_ST_RX = 0x60,
    HXDG_LE_ST_TSTAMP = 0x61,
    HXDG_LE_ST_VLAN = 0x62,
    HXDG_LE_ST_TSTAMP_VLAN = 0x63,
    HXDG_LE_ST_CSUM = 0x64,
    HXDG_LE_ST_HASH = 0x65,
    HXDG_LE_ST_VLAN_CSUM = 0x66,
    HXDG_LE_ST_TXIDX = 0x68,
};

// Control bits of transmit data elements.
enum : uint8_t {
    HXDG_LE_CTRL_EOP = 0x80,
    HXDG_LE_CTRL_VLAN = 0x20,
    HXDG_LE_CTRL_CSUM = 0x02,
    HXDG_LE_CTRL_CSUM_EXTRA = 0x01,
};

// One monitored value on the adapter's two-wire bus.
struct HxTwsiSensor {
    const char* Name;  // "unknown" after a reset
    uint32_t Type;     // 1 tenths of a degree C, 2 mV, 3 rpm; 0 after a reset
    int32_t Value;
    int32_t HighErr;
    int32_t HighWarn;
    int32_t LowErr;
    int32_t LowWarn;  // 0 marks a sensor that is listed but not read
    uint8_t AutoLimits;  // 10: limits chosen from the first reading
    uint32_t ReadState;  // 0 idle, 1 value read requested, 2 half-degree read requested
    int (*ReadFn)(HxDgAdapterContext* adapter, HxDgAdapterContext* io, HxTwsiSensor* sensor);
    uint16_t Lm80Reg;
    uint8_t DevAddr;  // 0x28
    uint8_t Pending;  // the temperature's whole degrees while its half degree is read
};

// Five software deadlines in engine ticks. Slot 0 flash window accessors,
// 1 general waits, 2 and 3 the station loops and the flush test, 4 loopback
// and multicast tests.
struct HxDgTimerSlots {
    uint32_t Deadline[5];
};

static_assert(sizeof(HxGePort) == 116, "HxGePort layout");
static_assert(offsetof(HxGePort, PhyType) == 48, "");
static_assert(offsetof(HxGePort, PhyId1) == 60, "");
static_assert(offsetof(HxGePort, LinkUp) == 66, "");
static_assert(offsetof(HxGePort, CableLength) == 77, "");
static_assert(offsetof(HxGePort, PMacColThres) == 80, "");
static_assert(offsetof(HxGePort, MacAddr) == 108, "");
static_assert(offsetof(HxGePort, PMacLimit4) == 114, "");
static_assert(sizeof(HxDgDesc) == 40, "a descriptor is ten 32-bit words");
static_assert(offsetof(HxDgDesc, Status) == 0x10, "");
static_assert(offsetof(HxDgDesc, Csum1) == 0x18, "");
static_assert(offsetof(HxDgDesc, CsumStart1) == 0x1C, "");
static_assert(offsetof(HxDgDesc, NextVirt) == 0x20, "");
static_assert(offsetof(HxDgDesc, BufVirt) == 0x24, "");
static_assert(sizeof(HxDgCsumReq) == 12, "");
static_assert(offsetof(HxDgCsumReq, TxField) == 6, "");
static_assert(sizeof(HxDgPortQueues) == 68, "HxDgPortQueues layout");
static_assert(offsetof(HxDgPortQueues, ShortEvents) == 8, "");
static_assert(offsetof(HxDgPortQueues, Put) == 16, "");
static_assert(offsetof(HxDgPortQueues, Get) == 28, "");
static_assert(offsetof(HxDgPortQueues, LemActive) == 40, "");
static_assert(offsetof(HxDgPortQueues, LeQueueSize) == 60, "");
static_assert(sizeof(HxDgListElem) == 8, "a list element is 8 bytes");
static_assert(offsetof(HxDgListElem, Length) == 4, "");
static_assert(offsetof(HxDgListElem, Ctrl) == 6, "");
static_assert(offsetof(HxDgListElem, Opcode) == 7, "");
static_assert(sizeof(HxDgTimerSlots) == 20, "");
