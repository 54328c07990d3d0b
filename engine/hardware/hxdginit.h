// Identification and basic (I/O) initialisation of the selected adapter, its
// stop when it is given up, the bus detection and the wait after link-up.
// The selection calls them in this order: HxDgIdentifyAdapter (which runs
// HxDgInitIo itself), HxDgInitIo again before every test run, and
// HxDgStopAdapter (under the engine lock, ChipRev set to 0 first) when the
// adapter is given up.
//
// All of them work on the engine's one context (g_HxDgCtx) with PciBus,
// PciDevice and Regs set; configuration reads go through the operating-system
// layer (hxdgos.h), registers through the accessors of hxdgctx.h.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// ---- identification

// Results of HxDgIdentifyAdapter (0 = identified and initialised).
enum HxDgIdentResult {
    HXDG_IDENT_OK = 0,
    HXDG_IDENT_NO_ADAPTER = 1,
    HXDG_IDENT_MANY_ADAPTERS = 2,
    HXDG_IDENT_NO_IO_PORT = 3,
    HXDG_IDENT_NO_MEM_BASE = 4,   // memory space disabled
    HXDG_IDENT_NO_IRQ = 5,        // IRQ line 0 or 255
    HXDG_IDENT_NOT_D0 = 6,        // not in power state D0
};

// Checks the PCI set-up and records the configuration values in the engine's
// context; on success records register 0x0007, runs HxDgInitIo, reads the
// adapter's name and sets the medium texts. A failure prints
// "Ethernet Adapter error: %s\n" to standard error and leaves the adapter's
// registers untouched. The argument is not used.
int HxDgIdentifyAdapter(uint32_t unused);

// 0, 2 memory space disabled, 3 IRQ line not configured, 4 not in D0.
int HxDgCheckPciSetup(HxDgAdapterContext* ctx);

// The adapter's VPD name, or "Unknown Adapter"; never null.
const char* HxDgReadAdapterName(HxDgAdapterContext* ctx);

// MacAddress from registers 0x0100-0x0105, PmdText and ConnectorText from
// the medium and connector codes of level 1.
void HxDgSetPmdTexts(HxDgAdapterContext* ctx);

// The text of a medium code (PmdType) and of a connector code.
const char* HxDgPmdText(const HxDgAdapterContext* ctx, uint8_t pmdType);
const char* HxDgConnectorText(uint8_t connectorType);

// ---- I/O initialisation and stop

// Levels 0 and 1 of the chip, port resets, RAM interfaces, control register,
// descriptor pool and the running test's counters. A failing level 1 ends the
// process: "Error in Init I/O (%d)\n" and exit code 1 (HxDgFatalInitIo).
void HxDgInitIo(HxDgAdapterContext* ctx);

// Hands the ASF firmware back when the engine holds it, de-initialises the
// chip and, on GMAC adapters, powers the PHYs down and restores register 0x0007.
void HxDgStopAdapter(HxDgAdapterContext* ctx);

// BusType from configuration 0x7C ("PCI_OUR_STATUS"): 0, or 1 when the word
// is inconsistent (the line "Inconsistent PCI setup, ..." through Print).
int HxDgDetectBus(HxDgAdapterContext* ctx);

// Waits the parameter "WaitAfterUp" seconds on timer slot 1. Not cancellable.
void HxDgWaitAfterUp(uint32_t unused);
