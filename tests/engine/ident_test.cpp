// Identification on the simulated machine's configuration spaces: the values
// it records, the PCI set-ups it refuses (with their lines on standard output
// and standard error), the bus master correction, the adapter's name, and the
// bus detection from configuration 0x7C. The register side is a chip window
// of the tests' own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chipwindow.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxgeinit.h"
#include "hwaccess/hwaccess.h"
#include "lifetest.h"
#include "sim/sim.h"
#include "tests/common/teststate.h"

namespace {

using inittest::ChipBoard;
using inittest::ChipTest;
using lifetest::cfgRead;
using lifetest::cfgWrite;

// 0:2 a GMAC board (subsystem of its own), 0:3 chip 0xB3 on 64-bit 66 MHz
// PCI, 0:4 chip 0xB3 on PCI-X at 133 MHz, 0:5 chip 0xB6 on PCI Express with a
// 2 KB VPD EEPROM and the device id as subsystem id.
const char* const kMachine = R"({
  "adapters": [
    {"name": "g0", "bus": 0, "device": 2, "chip": "0xB0", "subsystem": "0x4321", "listed": false,
     "ports": [{"mac": "02:1D:5A:00:00:11"}]},
    {"name": "p3", "bus": 0, "device": 3, "chip": "0xB3", "busKind": "pci", "busWidth": 64, "busClock": 66,
     "listed": false, "ports": [{"mac": "02:1D:5A:00:00:21"}]},
    {"name": "x3", "bus": 0, "device": 4, "chip": "0xB3", "busKind": "pcix", "busClock": 133,
     "listed": false, "ports": [{"mac": "02:1D:5A:00:00:31"}]},
    {"name": "e6", "bus": 0, "device": 5, "chip": "0xB6", "listed": false, "vpd": {"size": 2048},
     "ports": [{"mac": "02:1D:5A:00:00:41"}]}
  ]
})";

// All tests of this fixture put this one board behind the register window, whichever adapter they
// select. The chip ids in kMachine belong to the simulated adapters and do not change the window.
const ChipBoard kB0 = {0xB0, 0x01, 0, 0, 0, 'T', 'J', 0, 0, 0};

class Identification : public ChipTest {
protected:
    // The base fixture comes first, then the machine boots, and only then is a handle opened on
    // it; TearDown goes the opposite way. If the assertion fails, googletest skips the test body
    // but still calls TearDown.
    void SetUp() override {
        ChipTest::SetUp();
        sim::bootFromText(kMachine, nptest::stateDir());
        ASSERT_EQ(HxDgInit(&handle_), 0u);
    }
    void TearDown() override {
        HxDgDeinit(handle_);
        ChipTest::TearDown();
    }
    // The adapter at 0:device, with a B0 board behind the register window.
    void select(uint32_t dev) {
        // Register accesses end in this window, while configuration accesses go to the simulated
        // adapter named by PciBus and PciDevice. The tests set further context fields only after
        // this call.
        remapBoard(kB0);
        ctx->PciBus = 0;
        ctx->PciDevice = uint16_t(dev);
    }
    // Both streams are captured around a single call, so a caller can compare each text exactly
    // and also tell on which stream a message came out.
    int identify(std::string* out, std::string* err) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int r = HxDgIdentifyAdapter(0);
        *out = testing::internal::GetCapturedStdout();
        *err = testing::internal::GetCapturedStderr();
        return r;
    }

private:
    HxDgHandle handle_ = 0;
};

TEST_F(Identification, RecordsTheConfigurationValues) {
    select(2);
    ASSERT_EQ(HxDgCheckPciSetup(ctx), 0);
    EXPECT_EQ(ctx->CfgVendorId, 0x1D5A);
    EXPECT_EQ(ctx->CfgDeviceId, 0x4320);
    EXPECT_EQ(ctx->CfgSubVendorId, 0x1D5A);
    EXPECT_EQ(ctx->CfgSubsystemId, 0x4321);
    EXPECT_EQ(ctx->PciCacheLineSize, 8);
    EXPECT_EQ(ctx->CfgLatency, 0x40);
    EXPECT_EQ(ctx->CfgOurReg2, cfgRead(2, 0x44, 4));
    // The low bits of a BAR are flags, not address. The memory base drops bits 0 to 13, and the
    // I/O base below drops bits 0 to 7.
    EXPECT_EQ(ctx->MemBase, cfgRead(2, 0x10, 4) & ~0x3FFFu);
    EXPECT_NE(ctx->MemBase, 0u);
    EXPECT_EQ(ctx->IoBase, cfgRead(2, 0x14, 4) & ~0xFFu);
    EXPECT_EQ(ctx->IrqLine, 11);
    EXPECT_EQ(ctx->CmdWord & 0x6, 0x6);
    EXPECT_EQ(ctx->FlashPageSize, 1u);
    EXPECT_EQ(ctx->FlashPages, 0x20000u);
}

// A 64-bit BAR fills two slots: 0x10 holds the lower half and 0x14 the upper. The I/O BAR
// therefore moves to 0x18, whereas device 2 in the test above has it at 0x14.
TEST_F(Identification, A64BitBarTakesItsUpperHalfAndTheIoBarAfterIt) {
    select(5);
    ASSERT_EQ(HxDgCheckPciSetup(ctx), 0);
    const uint32_t bar0 = cfgRead(5, 0x10, 4);
    // Bits 1 and 2 of a memory BAR give its type, and 2 means 64-bit. This is asserted first
    // because the offsets used below hold only for that type.
    ASSERT_EQ((bar0 >> 1) & 3u, 2u) << "PCI Express boards have a 64-bit register BAR";
    EXPECT_EQ(ctx->MemBase, (uint64_t(cfgRead(5, 0x14, 4)) << 32) | (bar0 & ~0x3FFFu));
    EXPECT_EQ(ctx->IoBase, cfgRead(5, 0x18, 4) & ~0xFFu);
    EXPECT_NE(ctx->IoBase, 0u);
}

TEST_F(Identification, RefusedPciSetupsLeaveTheRegistersAlone) {
    struct Case {
        const char* what;
        uint32_t offset;
        unsigned width;
        uint32_t value;
        int result;
        const char* out;
        const char* err;
    };
    // Each row spoils one configuration register. Command word 0x0005, for example, keeps I/O
    // space (bit 0) and bus master (bit 2) but lacks memory space (bit 1), which gives result 4.
    const Case cases[] = {
        {"memory space off", 0x04, 2, 0x0005, 4, "FATAL ERROR: Memory Space not enabled !\n",
         "Ethernet Adapter error: MEM Base not configured !\n"},
        {"IRQ line 255", 0x3C, 1, 255, 5, "FATAL ERROR: IRQ Line not configured !\n",
         "Ethernet Adapter error: IRQ Line not set or wrong !\n"},
        {"IRQ line 0", 0x3C, 1, 0, 5, "FATAL ERROR: IRQ Line not configured !\n",
         "Ethernet Adapter error: IRQ Line not set or wrong !\n"},
        // Last: the way back to D0 resets the chip's configuration.
        {"power state D3", 0x4C, 2, 3, 6, "FATAL ERROR: Adapter not operational (D3 state)\n",
         "Ethernet Adapter error: Not operational (not in D0 state)\n"},
    };
    select(2);
    for (const Case& c : cases) {
        // The good value is saved and put back at the end of each round, so that a row fails for
        // its own reason and not for the one before.
        const uint32_t good = cfgRead(2, c.offset, c.width);
        cfgWrite(2, c.offset, c.width, c.value);
        std::string out, err;
        EXPECT_EQ(identify(&out, &err), c.result) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
        // The log is not cleared between rows, so it must stay empty through the whole table: the
        // set-up is refused before the first register access.
        EXPECT_TRUE(chip.log.empty()) << c.what;
        cfgWrite(2, c.offset, c.width, good);
    }
}

TEST_F(Identification, MissingBusMasterIsSetAndIdentificationGoesOn) {
    select(2);
    // I/O and memory space are on, bus master (bit 2) is off. Unlike the refused set-ups, this one
    // is corrected with a warning on standard output.
    cfgWrite(2, 0x04, 2, 0x0003);
    chip.bytes[0x0007] = 0x5A;
    std::string out, err;
    ASSERT_EQ(identify(&out, &err), 0);
    EXPECT_EQ(out, "WARNING: Bus Master Enable was not set !\n");
    EXPECT_EQ(err, "");
    // The correction must reach both the configuration register and the copy kept in the context.
    EXPECT_EQ(cfgRead(2, 0x04, 2) & 0x7u, 0x7u);
    EXPECT_EQ(ctx->CmdWord & 0x7u, 0x7u);
    EXPECT_EQ(ctx->SavedCtrl7, 0x5A) << "register 0x0007 as found, before level 1 writes it";
    EXPECT_EQ(ctx->InitLevel, 1u);
    EXPECT_STREQ(ctx->VpdName, "Unknown Adapter") << "no VPD layer yet";
    EXPECT_STREQ(ctx->PmdText, "10/100/1000BT");
    EXPECT_STREQ(ctx->ConnectorText, "UTP");
    // This address comes from the register window; the port of g0 in kMachine has
    // 02:1D:5A:00:00:11 instead.
    const uint8_t mac0[6] = {0x02, 0x1D, 0x5A, 0x00, 0x01, 0x10};
    EXPECT_EQ(std::memcmp(ctx->MacAddress, mac0, 6), 0);
}

TEST_F(Identification, AdapterNameFromTheVpdLayer) {
    // The counter is static so that lambdas without captures can use it, as plain function
    // pointers require. It is set to 0 by hand because a static outlives a repeated run of the
    // test.
    static int calls;
    calls = 0;
    const auto readName = [](HxDgAdapterContext* c, char* buf, uint32_t size) {
        ++calls;
        EXPECT_EQ(c->VpdStatus[2] & 1, 0) << "the image is read afresh";
        std::snprintf(buf, size, "%s", "Gigabit Test Board");
        return 0;
    };
    select(2);
    g_HxGeLayerHooks.VpdReadName = readName;
    // Marks the image as already read. The hook above then checks that bit 0 has been cleared by
    // the time it is called.
    ctx->VpdStatus[2] = 0x01;
    ASSERT_EQ(HxDgCheckPciSetup(ctx), 0);
    EXPECT_STREQ(HxDgReadAdapterName(ctx), "Gigabit Test Board");
    // A hook result other than 0 means that no name was read, and the fallback name must appear.
    g_HxGeLayerHooks.VpdReadName = [](HxDgAdapterContext*, char*, uint32_t) {
        ++calls;
        return 1;
    };
    EXPECT_STREQ(HxDgReadAdapterName(ctx), "Unknown Adapter");
    EXPECT_EQ(calls, 2);
    // A board whose subsystem id is its device id with EEPROM size code 3 has
    // no name to read.
    select(5);
    // The succeeding hook is back, so a wrong call for this board would show twice: as the test
    // board's name and as a third call.
    g_HxGeLayerHooks.VpdReadName = readName;
    ASSERT_EQ(HxDgCheckPciSetup(ctx), 0);
    ASSERT_EQ(ctx->CfgSubsystemId, ctx->CfgDeviceId);
    ASSERT_EQ((cfgRead(5, 0x44, 4) >> 14) & 7u, 3u);
    EXPECT_STREQ(HxDgReadAdapterName(ctx), "Unknown Adapter");
    EXPECT_EQ(calls, 2);
}

TEST_F(Identification, BusDetectionFromTheStatusWord) {
    struct Case {
        uint32_t device;
        uint8_t busType;
        const char* said;
    };
    const Case cases[] = {
        {3, 1, "Detected bus in use: 64 bits PCI@, 66 MHz\n"},
        {4, 2, "Detected bus in use: PCI-X@133MHz\n"},
        {5, 4, ""},
    };
    for (const Case& c : cases) {
        select(c.device);
        // Set here for the "Detected bus" line. The next test leaves it alone and still expects
        // its message about an inconsistent set-up.
        ctx->AdvancedPrint = 1;
        ctx->Callbacks.Print = enginetest::CapturePrint;
        enginetest::g_printed.clear();
        EXPECT_EQ(HxDgDetectBus(ctx), 0) << c.device;
        EXPECT_EQ(ctx->BusType, c.busType) << c.device;
        EXPECT_EQ(enginetest::g_printed, c.said) << c.device;
    }
}

TEST_F(Identification, InconsistentBusStatusIsReported) {
    // PCI with PCI-X clock bits; then PCI Express with any bit set.
    const uint32_t words[] = {0x24000000, 0x00000010};
    const uint8_t types[] = {1, 4};
    for (int i = 0; i < 2; ++i) {
        // Raises bits on top of the present status word. Device 3 goes from 0x8C000000 to
        // 0xAC000000, as bit 26 of the raised value was already set and only bit 29 is new; device
        // 5 goes from 0 to 0x10.
        ASSERT_TRUE(sim::configRaise(0, i == 0 ? 3 : 5, 0, 0x7C, 4, words[i]));
        const uint32_t now = cfgRead(i == 0 ? 3 : 5, 0x7C, 4);
        ASSERT_EQ(now, i == 0 ? (1u << 26) | (1u << 31) | (1u << 27) | words[i] : words[i])
            << "the model's status word took the raised bits";
        select(i == 0 ? 3 : 5);
        ctx->Callbacks.Print = enginetest::CapturePrint;
        enginetest::g_printed.clear();
        // The result reports the inconsistency, but the bus type is still recorded, as the next
        // check shows.
        EXPECT_EQ(HxDgDetectBus(ctx), 1);
        EXPECT_EQ(ctx->BusType, types[i]);
        char line[80];
        std::snprintf(line, sizeof line, "Inconsistent PCI setup, PCI_OUR_STATUS = %08x\n", now);
        EXPECT_EQ(enginetest::g_printed, line);
    }
}

}  // namespace
