// Link tests (module hxdglink): the auto-negotiation of the port LinkPort
// against a wrap plug, the other port on a port-to-port cable, an external
// repeater station or the port itself (MAC loopback). For each configuration
// of duplex and pause, master/slave role and remote-fault code the link is
// brought up, frames pass for LinkSecs seconds, and the resolved duplex, the
// pause frames sent and received, the resolved role or the partner's
// remote-fault bits are compared with tables of expected results.
//
// hxdglinktest.cpp: the case tables and HxDgLinkTests; hxdglinktest_run.cpp:
// one link run; hxdglinktest_check.cpp: the result checks and the remote-fault
// test.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

enum HxDgLinkError {
    HXDG_LINK_NO_LINK = 1,          // no link at the end of a run, or nothing received
    HXDG_LINK_INVALID = 800,        // the expected-result tables give 0xFF
    HXDG_LINK_DUPLEX = 801,         // resolved duplex differs from the expected one
    HXDG_LINK_NOT_SENT = 802,       // the link came up as expected but no frame was sent
    HXDG_LINK_NO_COMMON = 803,      // a link came up where no common mode exists
    HXDG_LINK_PAUSE_RX = 805,       // pause frames received where none were expected
    HXDG_LINK_PAUSE_TX = 807,       // pause frames sent where none were expected
    HXDG_LINK_PAUSE_MISSING = 808,  // no pause frames sent where they were expected
    HXDG_LINK_MS_ROLE = 810,        // resolved master/slave role differs
    HXDG_LINK_MS_NO_FAULT = 812,    // a configuration fault was expected, yet frames passed
    HXDG_LINK_RF_NO_LINK = 814,     // no link within 2 x LinkSecs in the remote-fault test
    HXDG_LINK_RF_BITS = 815,        // the partner's remote-fault bits or status bit 4 do not match
};

// Expected-result codes of the duplex and master/slave tables.
constexpr uint8_t kHxDgLinkHalf = 0x40, kHxDgLinkFull = 0x20, kHxDgLinkNone = 0x00, kHxDgLinkNoCheck = 'c',
                  kHxDgLinkInvalid = 0xFF;
constexpr uint8_t kHxDgMsMaster = 2, kHxDgMsSlave = 3, kHxDgMsFault = 4;

// The tables, rows and columns 0-based by setting - 1.
extern const uint8_t HxDgLinkDuplexExp2[5][5];  // [P's mode][T's mode]
extern const uint8_t HxDgLinkDuplexExp1[4][5];  // [partner's duplex abilities][T's mode]
extern const uint8_t HxDgLinkPauseExp[4][4];    // [partner's pause setting][T's flow mode]
extern const uint8_t HxDgLinkMsExp[3][3];       // [P's role][T's role]

int HxDgLinkTests(HxDgAdapterContext* ctx);
// port -1 = both ports; partner -1 = none. 0, 1 or an error number.
int HxDgLinkRun(HxDgAdapterContext* ctx, uint32_t mode, uint32_t frames, int port, int partner, int pauseFlag);
int HxDgCheckPauseResult(HxDgAdapterContext* ctx, int partner, int sent, uint32_t mode);
int HxDgCheckMsResult(HxDgAdapterContext* ctx, int partner, int sent);
int HxDgRemoteFaultTest(HxDgAdapterContext* ctx, uint32_t mode, uint32_t filter, int port, int partner);

// The expected duplex code of the run (two-port table with a partner port,
// the one-port table from T's partner abilities otherwise).
uint8_t HxDgLinkExpectedDuplex(const HxDgAdapterContext* ctx, int partner);
uint8_t HxDgLinkExpectedMs(const HxDgAdapterContext* ctx, int partner);
