// The test table and the test runs. A test number N = group * 100 + slot
// (group 0..22, slot 1..10) names one row of the table: the test body it runs,
// the fixed arguments of the body, the named parameters it sets for the run
// (and restores afterwards) and the question it asks before. One body serves
// many numbers; the rows are data and one wrapper runs them all.
//
// A body that is not built yet has no function in the body table, so the
// numbers that use it count as empty slots and the dispatcher answers -3.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// A test entry with its context alone (0 pass, -1 cancelled, else the error number).
using HxDgTestFunc = int (*)(HxDgAdapterContext* ctx);
// A test body with the two fixed arguments of its row (their meaning is the body's).
using HxDgTestBody = int (*)(HxDgAdapterContext* ctx, int arg1, int arg2);

enum HxDgBodyId : uint8_t {
    HXDG_BODY_NONE,
    HXDG_BODY_ASIC_REG_CHECK,  // HxDgAsicRegCheck
    HXDG_BODY_MAC_REG_CHECK,   // HxDgMacRegCheck
    HXDG_BODY_BUF_RAM,         // HxDgBufRamTest
    HXDG_BODY_RATE_CTRL,       // HxDgRateCtrlTest
    HXDG_BODY_FRAG_TRANSFER,   // HxDgFragTransferTest
    HXDG_BODY_LOOPBACK,        // HxDgLoopbackTests(loop kind, jumbo)
    HXDG_BODY_TCP_SEG,         // HxDgTcpSegTest
    HXDG_BODY_ASF_LOOP,        // HxDgAsfLoopTest
    HXDG_BODY_DMA_SPEED,       // HxDgDmaSpeedTest
    HXDG_BODY_CSUM_READ,       // HxDgCSumReadTest (needs CheckCSum)
    HXDG_BODY_CSUM_WRITE,      // HxDgCSumWriteTest (needs CheckCSum)
    HXDG_BODY_CSUM_VLAN,       // HxDgCSumVlanTest(port, -1 all)
    HXDG_BODY_SENSOR_HW,       // HxDgSensorHwTest
    HXDG_BODY_SENSOR_SW,       // HxDgSensorSwTest
    HXDG_BODY_VPD,             // HxDgVpdTest
    HXDG_BODY_PCI_PARITY,      // HxDgPciParityTest
    HXDG_BODY_BMU_DEV0,        // HxDgBmuDev0Test
    HXDG_BODY_DISABLE_CRC,     // HxDgDisableCrcTest
    HXDG_BODY_TIMESTAMP,       // HxDgTimestampTest
    HXDG_BODY_PM_CAP,          // HxDgPmCapTest
    HXDG_BODY_SPECIAL,         // HxDgSpecialTests
    HXDG_BODY_IRQ_LE,          // HxDgIrqLeTest
    HXDG_BODY_FLASH_PROM,      // HxDgFlashPromTest
    HXDG_BODY_ECHO,            // HxDgEchoTest
    HXDG_BODY_LINK,            // HxDgLinkTests
    HXDG_BODY_LED,             // HxDgLedTest(variant 0..5)
    HXDG_BODY_MULTICAST,       // HxDgMulticastTest
    HXDG_BODY_WAVEFORM,        // HxDgWaveformTest
    HXDG_BODY_WOL,             // HxDgWolTest
    HXDG_BODY_PME,             // HxDgPmeTest
    HXDG_BODY_PROGRESS,        // HxDgProgressTest
    HXDG_BODY_FLUSH,           // HxDgFlushTest
    HXDG_BODY_RSS_HASH,        // HxDgRssHashTest
    HXDG_BODY_TRUNCATE,        // HxDgTruncateTest
    HXDG_BODY_CHECK_CSUM,      // CheckCSum(port, mode 1 read / 0 write), under the checksum procedures
    HXDG_BODY_COUNT
};

// What a wrapper asks before its body runs.
enum HxDgPrompt : uint8_t {
    HXDG_PROMPT_NONE,
    HXDG_PROMPT_EXT_REP_GROUP,    // CONFIRM_EXT_REP before the first test of a group
    HXDG_PROMPT_WRAP_PLUG_GROUP,  // CONFIRM_WRAP_PLUG before the first test of a group
    HXDG_PROMPT_LOOP_CABLE_EVERY, // CONFIRM_LOOP_CABLE on every run
};

struct HxDgParamSetting {
    const char* name;  // null: unused
    uint32_t value;
};

struct HxDgTestRow {
    int32_t number;
    HxDgBodyId body;
    int arg1, arg2;
    HxDgParamSetting settings[3];
    uint8_t earlySettings;   // settings applied before the question (LinkPort of the link tests)
    HxDgPrompt prompt;
    uint32_t extConnection;  // stored in the context and kept after the run; 0 = none stored
};

constexpr int kHxDgTestGroups = 23;
constexpr int kHxDgTestSlots = 10;
constexpr int kHxDgTestRowCount = 108;
extern const HxDgTestRow HxDgTestRows[kHxDgTestRowCount];

// The row of a test number, or null for a number that names no test.
const HxDgTestRow* HxDgTestLookup(int32_t number);
// A row whose body (and what the body needs) is built.
bool HxDgTestSlotFilled(int32_t number);

// Installs the function of a body (null empties it); returns the previous one.
// The body modules register here; tests install recording bodies.
HxDgTestBody HxDgInstallTestBody(HxDgBodyId id, HxDgTestBody fn);
HxDgTestBody HxDgTestBodyOf(HxDgBodyId id);

// The test-variant wrapper: saves the parameters of the row, asks its
// question, sets them, runs the body and restores them.
int HxDgRunTestRow(HxDgAdapterContext* ctx, const HxDgTestRow* row);

// The test procedures of the frame.
int HxDgProgressTest(HxDgAdapterContext* ctx);  // 1901
int HxDgCSumReadTest(HxDgAdapterContext* ctx);
int HxDgCSumWriteTest(HxDgAdapterContext* ctx);
