// The register check engine: a check list row names a register definition
// and the bits to walk through it; CheckReg walks them on every instance of
// the register (each port, queue or address word its class covers) and
// reports each bit that behaves wrongly with the number of the register's
// kind. The definitions' access routines turn a definition and an instance
// into a configuration access, a register-window access or a PHY register
// access.
//
// The lists themselves are data of the test modules. Definitions and rows
// are constant: a test that adjusts a row for a chip works on a copy.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// Classes: how an instance number becomes an address (i instance, r register).
enum HxDgRegClass : uint32_t {
    HXDG_REG_WINDOW = 0,        // window register r
    HXDG_REG_CONFIG = 1,        // configuration register r, widths 'b', 'w', 'd'
    HXDG_REG_MAC_BLOCK = 2,     // r + i x 0x80; port B's block only on XMAC boards
    HXDG_REG_QUEUE = 3,         // r + i + 0x400 over the six queues
    HXDG_REG_RX_QUEUE = 4,      // as 3 over the two receive queues
    HXDG_REG_RAM_BUFFER = 5,    // r + i + 0x800 over the six queues
    HXDG_REG_RX_RAM_BUFFER = 6, // as 5 over the two receive queues
    HXDG_REG_XMAC = 7,          // XMAC register r of port i
    HXDG_REG_XMAC_ADDR = 8,     // word i mod 3 of the three-word address r of port i / 3
    HXDG_REG_XMAC_EXACT = 9,    // the exact-match table: port i / 48, entry i mod 16, word (i / 16) mod 3
    HXDG_REG_PHY = 10,          // PHY register r of port i (16 bits)
    HXDG_REG_GMAC = 11,         // GMAC register r of port i
    HXDG_REG_CFG_MIRROR = 13,   // configuration register r through the window's mirror
};

// Widths: 'b' 8, 'w' 16, 'd' 32 bits; 'x' 32 bits in two 16-bit XMAC
// registers (low half at the class 7 address, high half 4 bytes on).
struct HxDgRegDef {
    uint32_t Reg;
    char Width;
    uint8_t Writable;  // 1: the walked bits read back as written; 0: read-only
    uint32_t Class;
    const char* Name;
};

// One row of a check list; a row whose definition is null ends a list.
// The row applies when its selection mask holds all the selection bits the
// caller passes. Prerequisites (up to the first null definition) are written
// at the same instance before the register is examined. CmpDef null: compare
// with the walked bit (writable) or the start value (read-only); CmpDef ==
// Def: compare with Expected; another definition: with that register's value
// at the same instance.
struct HxDgRegCheckRow {
    const HxDgRegDef* Def;
    uint16_t SelMask;
    const HxDgRegDef* Pre1Def;
    uint32_t Pre1Val;
    const HxDgRegDef* Pre2Def;
    uint32_t Pre2Val;
    uint32_t WalkMask;
    const HxDgRegDef* CmpDef;
    uint32_t Expected;
};

// Error numbers of the register kinds.
enum HxDgRegError {
    HXDG_REG_ERR_CONFIG = 100,  // class 1
    HXDG_REG_ERR_WINDOW = 101,  // classes 0, 2-6, 13
    HXDG_REG_ERR_MAC = 110,     // classes 7, 8, 9, 11
    HXDG_REG_ERR_PHY = 111,     // class 10
};

// 0 when every instance passed, else the error number of the last mismatch.
// Every failing bit of every instance is reported; all instances are run.
int32_t CheckReg(HxDgAdapterContext* ctx, const HxDgRegCheckRow* row, uint16_t selection);
// The same for one instance.
int32_t HxDgCheckRegInst(HxDgAdapterContext* ctx, const HxDgRegCheckRow* row, int32_t instance, uint16_t selection);

// The instances CheckReg walks for a class on the context's adapter, into
// `out` (room for 96); their count.
int32_t HxDgRegInstances(const HxDgAdapterContext* ctx, uint32_t regClass, int32_t* out);
// The window address of a definition at an instance (classes other than 1
// and 10).
uint32_t HxDgRegAddress(const HxDgAdapterContext* ctx, const HxDgRegDef* def, int32_t instance);

// The value of the definition at the instance, 8- and 16-bit values
// zero-extended; the write of the low 8, 16 or 32 bits ('x': low half, then
// high half).
uint32_t HxDgRegReadInst(HxDgAdapterContext* ctx, const HxDgRegDef* def, int32_t instance);
void HxDgRegWriteInst(HxDgAdapterContext* ctx, const HxDgRegDef* def, int32_t instance, uint32_t value);

// The configuration read and write of a definition's register with its width.
uint32_t HxDgRegRead(HxDgAdapterContext* ctx, const HxDgRegDef* def);
void HxDgRegWrite(HxDgAdapterContext* ctx, const HxDgRegDef* def, uint32_t value);

// Prints the report of one failing bit and returns the error number of the
// definition's class.
int32_t HxDgReportRegError(const HxDgRegCheckRow* row, int32_t instance, uint32_t is, uint32_t expected);
