// The 108 tests: number, body, the body's two fixed arguments, the parameters
// set for the run, how many of them are set before the question, the question
// and the ExtConnection stored. Groups: 0 chip, 1 loopback, 2 DMA speed,
// 3 jumbo loopback, 4 checksum, 5 sensors, 6 VPD, 7 PCI and interrupts,
// 8 flash, 9 echo, 10 link tests at an external repeater, 11 link tests on a
// loop cable, 12 LEDs, 13 multicast, 14 PHY waveform, 15 power management,
// 16 and 17 wrap plug on port A and B, 18 port to port, 19 progress,
// 20 flush, RSS and truncation, 21 and 22 external repeater on port A and B.
//
// The loopback rows set LoopMode to their loop kind as well, since a non-zero
// LoopMode left by the user would otherwise redirect the body to another loop.
#include "engine/frame/hxdgtests.h"

namespace {

// Describes the tests as plain data, so that many numbers can share one body and differ only in
// arguments, parameters and question. The hundreds of a number give its group: 1607 belongs to
// group 16, and 1 to 5 to group 0. Four short names for the questions keep the rows readable. A
// row with kNone asks nothing, which does not mean that it loops inside the chip: the port to port
// rows of group 18 carry it too, with LoopMode 5.
constexpr HxDgPrompt kNone = HXDG_PROMPT_NONE;
// Used by the echo rows, the link rows of group 10 and groups 21 and 22. The echo rows and the two
// loopback groups store ExtConnection 0 and select the repeater through LoopMode 6, or through the
// same value as first body argument in the plain loopback rows. The link rows set no LoopMode and
// store ExtConnection 3 instead. The question alone therefore does not tell which connection value
// a row stores, and a new row has to state both.
constexpr HxDgPrompt kRepG = HXDG_PROMPT_EXT_REP_GROUP;
// Goes with LoopMode 4: each row of groups 16 and 17 has both, and no other row has either. The
// two groups run the same eight bodies in the same order, group 16 on port 0 and group 17 on port
// 1, so 1606 and 1706 are the same multicast test on different ports. The port is given as
// LoopPort except in the checksum VLAN rows, where it is the first body argument: 0 in 1607 and
// 1707 has 1.
constexpr HxDgPrompt kPlugG = HXDG_PROMPT_WRAP_PLUG_GROUP;
// Used by group 11 alone, always with ExtConnection 2. Its rows repeat the body and parameters of
// group 10 one for one, so 1003 and 1103 both run LinkPort 0 with SubTest 2 and differ only in
// question and stored connection. A change to one link group usually belongs in the other as well.
// In both, odd numbers take port 0 and even ones port 1, and SubTest rises every second row: the
// fourth row, 1104, has port 1 and SubTest 2.
constexpr HxDgPrompt kCableE = HXDG_PROMPT_LOOP_CABLE_EVERY;

}  // namespace

// Fields are filled by position. The count before the question covers the first parameters of the
// list: the link rows have 1, so LinkPort is set before the question and SubTest after it, and
// swapping the two would change that. The second loopback argument is 1 exactly where JumboXmFlush
// is set. Checksum VLAN rows without a single port pass -1, where their neighbours set LoopPort 2.
// LoopMode 0 in group 4 is written out so that an earlier value does not carry over. Too few rows
// would still compile and leave zeroed entries at the end, so the row count must change with the
// list.
const HxDgTestRow HxDgTestRows[kHxDgTestRowCount] = {
    {1, HXDG_BODY_ASIC_REG_CHECK, 0, 0, {}, 0, kNone, 0},
    {2, HXDG_BODY_MAC_REG_CHECK, 0, 0, {}, 0, kNone, 0},
    {3, HXDG_BODY_BUF_RAM, 0, 0, {}, 0, kNone, 0},
    {4, HXDG_BODY_RATE_CTRL, 0, 0, {}, 0, kNone, 0},
    {5, HXDG_BODY_FRAG_TRANSFER, 0, 0, {}, 0, kNone, 0},

    {101, HXDG_BODY_LOOPBACK, 1, 0, {{"LoopPort", 2}, {"LoopMode", 1}}, 0, kNone, 0},
    {102, HXDG_BODY_LOOPBACK, 2, 0, {{"LoopPort", 2}, {"LoopMode", 2}}, 0, kNone, 0},
    {103, HXDG_BODY_LOOPBACK, 3, 0, {{"LoopPort", 2}, {"LoopMode", 3}}, 0, kNone, 0},
    {104, HXDG_BODY_TCP_SEG, 0, 0, {{"LoopPort", 2}, {"LoopMode", 1}}, 0, kNone, 0},
    {105, HXDG_BODY_TCP_SEG, 0, 0, {{"LoopPort", 2}, {"LoopMode", 2}}, 0, kNone, 0},
    {106, HXDG_BODY_TCP_SEG, 0, 0, {{"LoopPort", 2}, {"LoopMode", 3}}, 0, kNone, 0},
    {107, HXDG_BODY_ASF_LOOP, 0, 0, {}, 0, kNone, 0},

    {201, HXDG_BODY_DMA_SPEED, 0, 0, {}, 0, kNone, 0},

    {301, HXDG_BODY_LOOPBACK, 3, 1, {{"LoopPort", 2}, {"LoopMode", 3}, {"JumboXmFlush", 0}}, 0, kNone, 0},
    {302, HXDG_BODY_LOOPBACK, 3, 1, {{"LoopPort", 2}, {"LoopMode", 3}, {"JumboXmFlush", 1}}, 0, kNone, 0},

    {401, HXDG_BODY_CSUM_READ, 0, 0, {{"LoopPort", 2}, {"LoopMode", 0}}, 0, kNone, 0},
    {402, HXDG_BODY_CSUM_WRITE, 0, 0, {{"LoopPort", 2}, {"LoopMode", 0}}, 0, kNone, 0},
    {403, HXDG_BODY_CSUM_VLAN, -1, 0, {{"LoopMode", 0}}, 0, kNone, 0},

    {501, HXDG_BODY_SENSOR_HW, 0, 0, {}, 0, kNone, 0},
    {502, HXDG_BODY_SENSOR_SW, 0, 0, {}, 0, kNone, 0},

    {601, HXDG_BODY_VPD, 0, 0, {{"SubTest", 0}}, 0, kNone, 0},
    {602, HXDG_BODY_VPD, 0, 0, {{"SubTest", 1}}, 0, kNone, 0},
    {603, HXDG_BODY_VPD, 0, 0, {{"SubTest", 2}}, 0, kNone, 0},
    {604, HXDG_BODY_VPD, 0, 0, {{"SubTest", 3}}, 0, kNone, 0},
    {605, HXDG_BODY_VPD, 0, 0, {{"SubTest", 4}}, 0, kNone, 0},

    {701, HXDG_BODY_PCI_PARITY, 0, 0, {}, 0, kNone, 0},
    {702, HXDG_BODY_BMU_DEV0, 0, 0, {}, 0, kNone, 0},
    {703, HXDG_BODY_DISABLE_CRC, 0, 0, {}, 0, kNone, 0},
    {704, HXDG_BODY_TIMESTAMP, 0, 0, {}, 0, kNone, 0},
    {705, HXDG_BODY_PM_CAP, 0, 0, {{"SubTest", 1}}, 0, kNone, 0},
    {706, HXDG_BODY_PM_CAP, 0, 0, {{"SubTest", 2}}, 0, kNone, 0},
    {707, HXDG_BODY_SPECIAL, 0, 0, {}, 0, kNone, 0},
    {708, HXDG_BODY_IRQ_LE, 0, 0, {}, 0, kNone, 0},

    {801, HXDG_BODY_FLASH_PROM, 0, 0, {}, 0, kNone, 0},

    {901, HXDG_BODY_ECHO, 0, 0, {{"RepPort", 0}, {"LoopMode", 6}}, 0, kRepG, 0},
    {902, HXDG_BODY_ECHO, 0, 0, {{"RepPort", 1}, {"LoopMode", 6}}, 0, kRepG, 0},

    {1001, HXDG_BODY_LINK, 0, 0, {{"LinkPort", 0}, {"SubTest", 1}}, 1, kRepG, 3},
    {1002, HXDG_BODY_LINK, 0, 0, {{"LinkPort", 1}, {"SubTest", 1}}, 1, kRepG, 3},
    {1003, HXDG_BODY_LINK, 0, 0, {{"LinkPort", 0}, {"SubTest", 2}}, 1, kRepG, 3},
    {1004, HXDG_BODY_LINK, 0, 0, {{"LinkPort", 1}, {"SubTest", 2}}, 1, kRepG, 3},
    {1005, HXDG_BODY_LINK, 0, 0, {{"LinkPort", 0}, {"SubTest", 3}}, 1, kRepG, 3},
    {1006, HXDG_BODY_LINK, 0, 0, {{"LinkPort", 1}, {"SubTest", 3}}, 1, kRepG, 3},

    {1101, HXDG_BODY_LINK, 0, 0, {{"LinkPort", 0}, {"SubTest", 1}}, 1, kCableE, 2},
    {1102, HXDG_BODY_LINK, 0, 0, {{"LinkPort", 1}, {"SubTest", 1}}, 1, kCableE, 2},
    {1103, HXDG_BODY_LINK, 0, 0, {{"LinkPort", 0}, {"SubTest", 2}}, 1, kCableE, 2},
    {1104, HXDG_BODY_LINK, 0, 0, {{"LinkPort", 1}, {"SubTest", 2}}, 1, kCableE, 2},
    {1105, HXDG_BODY_LINK, 0, 0, {{"LinkPort", 0}, {"SubTest", 3}}, 1, kCableE, 2},
    {1106, HXDG_BODY_LINK, 0, 0, {{"LinkPort", 1}, {"SubTest", 3}}, 1, kCableE, 2},

    {1201, HXDG_BODY_LED, 0, 0, {}, 0, kNone, 0},
    {1202, HXDG_BODY_LED, 1, 0, {}, 0, kNone, 0},
    {1203, HXDG_BODY_LED, 2, 0, {}, 0, kNone, 0},
    {1204, HXDG_BODY_LED, 3, 0, {}, 0, kNone, 0},
    {1205, HXDG_BODY_LED, 4, 0, {}, 0, kNone, 0},
    {1206, HXDG_BODY_LED, 5, 0, {}, 0, kNone, 0},

    {1301, HXDG_BODY_MULTICAST, 0, 0, {{"LoopPort", 0}, {"LoopMode", 2}}, 0, kNone, 0},
    {1302, HXDG_BODY_MULTICAST, 0, 0, {{"LoopPort", 1}, {"LoopMode", 2}}, 0, kNone, 0},

    {1401, HXDG_BODY_WAVEFORM, 0, 0, {{"WavePort", 0}, {"SubTest", 1}}, 0, kNone, 0},
    {1402, HXDG_BODY_WAVEFORM, 0, 0, {{"WavePort", 1}, {"SubTest", 1}}, 0, kNone, 0},
    {1403, HXDG_BODY_WAVEFORM, 0, 0, {{"WavePort", 0}, {"SubTest", 2}}, 0, kNone, 0},
    {1404, HXDG_BODY_WAVEFORM, 0, 0, {{"WavePort", 1}, {"SubTest", 2}}, 0, kNone, 0},
    {1405, HXDG_BODY_WAVEFORM, 0, 0, {{"WavePort", 0}, {"SubTest", 3}}, 0, kNone, 0},
    {1406, HXDG_BODY_WAVEFORM, 0, 0, {{"WavePort", 1}, {"SubTest", 3}}, 0, kNone, 0},
    {1407, HXDG_BODY_WAVEFORM, 0, 0, {{"WavePort", 0}, {"SubTest", 4}}, 0, kNone, 0},
    {1408, HXDG_BODY_WAVEFORM, 0, 0, {{"WavePort", 1}, {"SubTest", 4}}, 0, kNone, 0},

    {1501, HXDG_BODY_WOL, 0, 0, {{"WOLMode", 3}}, 0, kNone, 0},
    {1502, HXDG_BODY_PME, 0, 0, {{"WOLMode", 1}, {"DState", 0}}, 0, kNone, 0},
    {1503, HXDG_BODY_PME, 0, 0, {{"WOLMode", 4}, {"DState", 0}}, 0, kNone, 0},

    {1601, HXDG_BODY_LOOPBACK, 4, 0, {{"LoopPort", 0}, {"LoopMode", 4}}, 0, kPlugG, 0},
    {1602, HXDG_BODY_LOOPBACK, 4, 1, {{"LoopPort", 0}, {"LoopMode", 4}, {"JumboXmFlush", 0}}, 0, kPlugG, 0},
    {1603, HXDG_BODY_LOOPBACK, 4, 1, {{"LoopPort", 0}, {"LoopMode", 4}, {"JumboXmFlush", 1}}, 0, kPlugG, 0},
    {1604, HXDG_BODY_CSUM_READ, 0, 0, {{"LoopPort", 0}, {"LoopMode", 4}, {"CSumLen", 64}}, 0, kPlugG, 0},
    {1605, HXDG_BODY_CSUM_WRITE, 0, 0, {{"LoopPort", 0}, {"LoopMode", 4}, {"CSumLen", 64}}, 0, kPlugG, 0},
    {1606, HXDG_BODY_MULTICAST, 0, 0, {{"LoopPort", 0}, {"LoopMode", 4}}, 0, kPlugG, 0},
    {1607, HXDG_BODY_CSUM_VLAN, 0, 0, {{"LoopMode", 4}}, 0, kPlugG, 0},
    {1608, HXDG_BODY_TCP_SEG, 0, 0, {{"LoopPort", 0}, {"LoopMode", 4}}, 0, kPlugG, 0},

    {1701, HXDG_BODY_LOOPBACK, 4, 0, {{"LoopPort", 1}, {"LoopMode", 4}}, 0, kPlugG, 0},
    {1702, HXDG_BODY_LOOPBACK, 4, 1, {{"LoopPort", 1}, {"LoopMode", 4}, {"JumboXmFlush", 0}}, 0, kPlugG, 0},
    {1703, HXDG_BODY_LOOPBACK, 4, 1, {{"LoopPort", 1}, {"LoopMode", 4}, {"JumboXmFlush", 1}}, 0, kPlugG, 0},
    {1704, HXDG_BODY_CSUM_READ, 0, 0, {{"LoopPort", 1}, {"LoopMode", 4}}, 0, kPlugG, 0},
    {1705, HXDG_BODY_CSUM_WRITE, 0, 0, {{"LoopPort", 1}, {"LoopMode", 4}}, 0, kPlugG, 0},
    {1706, HXDG_BODY_MULTICAST, 0, 0, {{"LoopPort", 1}, {"LoopMode", 4}}, 0, kPlugG, 0},
    {1707, HXDG_BODY_CSUM_VLAN, 1, 0, {{"LoopMode", 4}}, 0, kPlugG, 0},
    {1708, HXDG_BODY_TCP_SEG, 0, 0, {{"LoopPort", 1}, {"LoopMode", 4}}, 0, kPlugG, 0},

    {1801, HXDG_BODY_LOOPBACK, 5, 0, {{"LoopPort", 2}, {"LoopMode", 5}}, 0, kNone, 0},
    {1802, HXDG_BODY_CSUM_READ, 0, 0, {{"LoopPort", 2}, {"LoopMode", 5}}, 0, kNone, 0},
    {1803, HXDG_BODY_CSUM_WRITE, 0, 0, {{"LoopPort", 2}, {"LoopMode", 5}}, 0, kNone, 0},
    {1804, HXDG_BODY_MULTICAST, 0, 0, {{"LoopPort", 2}, {"LoopMode", 5}}, 0, kNone, 0},
    {1805, HXDG_BODY_CSUM_VLAN, -1, 0, {{"LoopMode", 5}}, 0, kNone, 0},

    {1901, HXDG_BODY_PROGRESS, 0, 0, {}, 0, kNone, 0},

    {2001, HXDG_BODY_FLUSH, 0, 0, {}, 0, kNone, 0},
    {2002, HXDG_BODY_RSS_HASH, 0, 0, {}, 0, kNone, 0},
    {2003, HXDG_BODY_TRUNCATE, 0, 0, {}, 0, kNone, 0},

    {2101, HXDG_BODY_LOOPBACK, 6, 0, {{"LoopPort", 0}, {"LoopMode", 6}}, 0, kRepG, 0},
    {2102, HXDG_BODY_LOOPBACK, 6, 1, {{"LoopPort", 0}, {"LoopMode", 6}, {"JumboXmFlush", 0}}, 0, kRepG, 0},
    {2103, HXDG_BODY_LOOPBACK, 6, 1, {{"LoopPort", 0}, {"LoopMode", 6}, {"JumboXmFlush", 1}}, 0, kRepG, 0},
    {2104, HXDG_BODY_CSUM_READ, 0, 0, {{"LoopPort", 0}, {"LoopMode", 6}, {"CSumLen", 64}}, 0, kRepG, 0},
    {2105, HXDG_BODY_CSUM_WRITE, 0, 0, {{"LoopPort", 0}, {"LoopMode", 6}, {"CSumLen", 64}}, 0, kRepG, 0},
    {2106, HXDG_BODY_MULTICAST, 0, 0, {{"LoopPort", 0}, {"LoopMode", 6}}, 0, kRepG, 0},
    {2107, HXDG_BODY_CSUM_VLAN, 0, 0, {{"LoopMode", 6}}, 0, kRepG, 0},
    {2108, HXDG_BODY_TCP_SEG, 0, 0, {{"LoopPort", 0}, {"LoopMode", 6}}, 0, kRepG, 0},

    {2201, HXDG_BODY_LOOPBACK, 6, 0, {{"LoopPort", 1}, {"LoopMode", 6}}, 0, kRepG, 0},
    {2202, HXDG_BODY_LOOPBACK, 6, 1, {{"LoopPort", 1}, {"LoopMode", 6}, {"JumboXmFlush", 0}}, 0, kRepG, 0},
    {2203, HXDG_BODY_LOOPBACK, 6, 1, {{"LoopPort", 1}, {"LoopMode", 6}, {"JumboXmFlush", 1}}, 0, kRepG, 0},
    {2204, HXDG_BODY_CSUM_READ, 0, 0, {{"LoopPort", 1}, {"LoopMode", 6}}, 0, kRepG, 0},
    {2205, HXDG_BODY_CSUM_WRITE, 0, 0, {{"LoopPort", 1}, {"LoopMode", 6}}, 0, kRepG, 0},
    {2206, HXDG_BODY_MULTICAST, 0, 0, {{"LoopPort", 1}, {"LoopMode", 6}}, 0, kRepG, 0},
    {2207, HXDG_BODY_CSUM_VLAN, 1, 0, {{"LoopMode", 6}}, 0, kRepG, 0},
    {2208, HXDG_BODY_TCP_SEG, 0, 0, {{"LoopPort", 1}, {"LoopMode", 6}}, 0, kRepG, 0},
};
