// The adapter's LEDs, for the LED tests 1201-1206 (the user confirms each
// state through the Question callback) and for locating the adapter in the
// machine. The wanted state lives for the whole process (I/O initialisation
// does not reset it); each user changes only the settings it names and then
// applies the whole state. XMAC boards have four LEDs per adapter driven by
// adapter registers; the GMAC family has up to five, driven by the PHY's LED
// override register. Register and PHY write results are not evaluated.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// XMAC settings (register codes, written as they stand).
enum : uint32_t {
    HXDG_XM_LINK_OFF = 1,
    HXDG_XM_LINK_ON = 0x16,     // on, sync wire off, blinking off
    HXDG_XM_LINK_BLINK = 0x26,  // on, sync wire off, blinking on
    HXDG_XM_CNT_OFF = 0,        // receive / transmit LED counter modes
    HXDG_XM_CNT_NORMAL = 1,
    HXDG_XM_CNT_ON = 2,
    HXDG_XM_STATUS_OFF = 1,
    HXDG_XM_STATUS_ON = 2,
};

struct HxDgXmLeds {
    uint32_t Link = HXDG_XM_LINK_ON;
    uint32_t Receive = HXDG_XM_CNT_OFF;
    uint32_t Transmit = HXDG_XM_CNT_OFF;
    uint32_t Status = HXDG_XM_STATUS_ON;
};

// GMAC flags, 1 = on.
struct HxDgGmLeds {
    uint8_t Duplex = 0, Speed10 = 0, Speed100 = 0, Speed1000 = 0, Activity = 0;
};

extern HxDgXmLeds g_HxDgXmLeds;
extern HxDgGmLeds g_HxDgGmLeds;

// 0 passed, -1 cancelled, the user's other answer (4 NO), 1 for a variant
// the adapter's family does not have (no question asked).
int HxDgLedTest(HxDgAdapterContext* ctx, int variant);
// All LEDs on / the state without locate; both re-initialise the I/O first.
void HxDgLocateOn(HxDgAdapterContext* ctx);
void HxDgLocateOff(HxDgAdapterContext* ctx);

// Write the module's state to the adapter (and print its picture).
void HxDgXmLedApply(HxDgAdapterContext* ctx);
void HxDgGmLedApply(HxDgAdapterContext* ctx);
// GMAC LEDs blinking (on) or off, without printing; only on IsGmac adapters.
void HxDgGmLedBlink(HxDgAdapterContext* ctx, uint8_t on);

// A port's link LED register (0x0C3C + port x 0x80).
void HxDgSetLedReg(HxDgAdapterContext* ctx, int port, uint8_t value);
// A port's LED counter block (0x0C20 receive / 0x0D20 transmit + port x
// 0x80): mode 1 normal (counts traffic), 2 on, anything else off.
void HxGeSetLedCounter(HxDgAdapterContext* adapter, HxDgAdapterContext* io, uint32_t block, uint32_t mode);
