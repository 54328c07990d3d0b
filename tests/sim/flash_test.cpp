// The flash PROM models through the adapter's registers: the parallel JEDEC
// parts behind the flash window, the SPI parts behind the SPI controller,
// their timing on the platform clock, persistence and faults.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "adaptertest.h"
#include "platform/clock.h"
#include "sim/sim.h"
#include "simtest.h"
#include "tests/common/teststate.h"

namespace {

const char* const kFlashMachine = R"({"adapters": [
  {"name": "p", "bus": 0, "device": 2, "chip": "0xB0", "ports": [{"mac": "02:1D:5A:00:09:01"}],
   "ip": {"address": "127.0.90.1", "mask": "255.0.0.0"}, "instanceId": "{6A1F3B20-9001-4C00-9A00-00005A200000}"},
  {"name": "a", "bus": 0, "device": 3, "chip": "0xB3", "flash": {"device": "AT25F1024", "size": 131072},
   "ports": [{"mac": "02:1D:5A:00:09:02"}],
   "ip": {"address": "127.0.90.2", "mask": "255.0.0.0"}, "instanceId": "{6A1F3B20-9002-4C00-9A00-00005A200000}"},
  {"name": "s", "bus": 0, "device": 4, "chip": "0xB6", "flash": {"device": "SST25VF010", "size": 131072},
   "ports": [{"mac": "02:1D:5A:00:09:03"}],
   "ip": {"address": "127.0.90.3", "mask": "255.0.0.0"}, "instanceId": "{6A1F3B20-9003-4C00-9A00-00005A200000}"}
]})";

constexpr uint32_t kAddr = 0x120, kData = 0x124;
constexpr uint32_t kCtl = 0x60, kSpiAddr = 0x64, kSpiData = 0x68, kSpiId = 0x6C, kOp1 = 0x78, kOp2 = 0x7C;

struct Parallel {
    simtest::Window w;
    void put(uint32_t a, uint8_t v) const {
        w.wr(kAddr, 4, a);
        w.wr(kData, 1, v);
    }
    uint8_t get(uint32_t a) const {
        w.wr(kAddr, 4, a);
        return uint8_t(w.rd(kData, 1));
    }
    void command(uint8_t c) const {
        put(0x5555, 0xAA);
        put(0x2AAA, 0x55);
        put(0x5555, c);
    }
    void program(uint32_t a, uint8_t v) const {
        command(0xA0);
        put(a, v);
    }
    void eraseSector(uint32_t a) const {
        command(0x80);
        put(0x5555, 0xAA);
        put(0x2AAA, 0x55);
        put(a, 0x30);
    }
};

// The SPI controller with the opcodes every part in the machine shares;
// read id and erase opcodes per part.
struct Spi {
    simtest::Window w;
    void opcodes(uint8_t readId, uint8_t sectorErase, uint8_t chipErase) const {
        w.wr(kOp1, 4, 0x05000300u | uint32_t(readId) << 16);
        w.wr(kOp2, 4, 0x00000206u | uint32_t(sectorErase) << 16 | uint32_t(chipErase) << 24);
    }
    void command(uint32_t c, uint32_t extra = 0) const { w.wr(kCtl, 4, c << 16 | extra); }
    uint8_t status() const {
        command(0xB);
        return uint8_t(w.rd(kCtl));
    }
    void waitReady() const {
        while (status() & 1) plat::clockSleepUs(1000);
    }
    uint32_t read(uint32_t a) const {
        w.wr(kSpiAddr, 4, a);
        command(0x9);
        return w.rd(kSpiData);
    }
    void program(uint32_t a, uint32_t v) const {
        command(0xC);
        w.wr(kSpiAddr, 4, a);
        w.wr(kSpiData, 4, v);
        command(0xD);
        waitReady();
    }
};

class FlashModel : public ::testing::Test {
protected:
    void SetUp() override {
        plat::clockSetMode(plat::ClockMode::Fast);
        simtest::boot(kFlashMachine);
    }
    void TearDown() override { sim::clearFaults(); }
    Parallel parallel() { return {simtest::window("p")}; }
    Spi spi(const char* name) { return {simtest::window(name)}; }
};

TEST_F(FlashModel, ParallelPartAnswersAutoselectOnlyAfterTheUnlockCycles) {
    Parallel f = parallel();
    f.put(0x5555, 0x90);  // no unlock: a write to a reading part
    EXPECT_EQ(f.get(0), 0xFF);
    f.command(0x90);
    EXPECT_EQ(f.get(0), 0x01) << "manufacturer";
    EXPECT_EQ(f.get(1), 0x20) << "device";
    f.put(0, 0xF0);
    EXPECT_EQ(f.get(0), 0xFF) << "reading again after the reset";
}

// Programming clears bits only; while it runs, bit 7 reads inverted.
TEST_F(FlashModel, ParallelProgramClearsBitsAndPollsUntilDone) {
    Parallel f = parallel();
    f.program(0x100, 0xF0);
    f.w.wr(kAddr, 4, 0x100);
    EXPECT_EQ(f.w.rd(kData, 1) & 0x80, 0u) << "data polling: bit 7 of 0xF0 inverted";
    plat::clockSleepUs(100);
    EXPECT_EQ(f.get(0x100), 0xF0);
    f.program(0x100, 0x0F);
    plat::clockSleepUs(100);
    EXPECT_EQ(f.get(0x100), 0x00) << "a program cannot set bits";
}

TEST_F(FlashModel, ParallelSectorEraseSetsItsSectorOnlyAndTakesTime) {
    Parallel f = parallel();
    for (uint32_t a : {0x3FFFu, 0x4000u, 0x7FFFu, 0x8000u}) {
        f.program(a, 0x00);
        plat::clockSleepUs(100);
    }
    f.eraseSector(0x4123);
    EXPECT_EQ(f.get(0x4000) & 0x80, 0u) << "busy: bit 7 reads 0 until the erase is done";
    plat::clockSleepUs(2000000);
    EXPECT_EQ(f.get(0x3FFF), 0x00);
    EXPECT_EQ(f.get(0x4000), 0xFF);
    EXPECT_EQ(f.get(0x7FFF), 0xFF);
    EXPECT_EQ(f.get(0x8000), 0x00);
}

TEST_F(FlashModel, ParallelFaultsKeepTheCells) {
    Parallel f = parallel();
    f.program(0x10, 0x55);
    plat::clockSleepUs(100);
    sim::setFault("p.flash.program-fail", 1);
    f.program(0x10, 0x00);
    plat::clockSleepUs(100);
    EXPECT_EQ(f.get(0x10), 0x55);
    sim::setFault("p.flash.erase-fail", 1);
    f.eraseSector(0);
    plat::clockSleepUs(10000000);
    EXPECT_EQ(f.get(0x10) & 0x80, 0u) << "still busy long after the erase time";
    f.put(0, 0xF0);
    EXPECT_EQ(f.get(0x10), 0x55) << "after the reset: the cells as they were";
}

struct IdCase {
    const char* what;
    const char* adapter;
    uint8_t readId;
    bool withAddress;
    uint16_t expected;
};
void PrintTo(const IdCase& c, std::ostream* os) { *os << c.what; }

class SpiIds : public FlashModel, public ::testing::WithParamInterface<IdCase> {};

// A part answers its own read-id opcode, sent with or without address bytes
// as it expects; otherwise the line stays high.
TEST_P(SpiIds, AnswerOnlyTheirOwnReadId) {
    const IdCase& c = GetParam();
    Spi f = spi(c.adapter);
    f.opcodes(c.readId, 0, 0);
    f.command(0xA, c.withAddress ? 1u << 28 : 0);
    EXPECT_EQ(f.w.rd(kSpiId, 2), c.expected);
}

const IdCase kIds[] = {
    {"AtmelOwnOpcode", "a", 0x15, false, 0x1F60},
    {"AtmelWithAddressBytes", "a", 0x15, true, 0xFFFF},
    {"AtmelAskedTheSstWay", "a", 0x90, true, 0xFFFF},
    {"SstOwnOpcode", "s", 0x90, true, 0xBF49},
    {"SstWithoutAddressBytes", "s", 0x90, false, 0xFFFF},
};
INSTANTIATE_TEST_SUITE_P(Cases, SpiIds, ::testing::ValuesIn(kIds),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(FlashModel, SpiProgramNeedsWriteEnableAndEraseSetsTheSector) {
    Spi f = spi("a");
    f.opcodes(0x15, 0x52, 0x62);
    f.w.wr(kSpiAddr, 4, 0x40);
    f.w.wr(kSpiData, 4, 0x12345678);
    f.command(0xD);  // no write enable
    f.waitReady();
    EXPECT_EQ(f.read(0x40), 0xFFFFFFFFu);
    f.program(0x40, 0x12345678);
    EXPECT_EQ(f.read(0x40), 0x12345678u);
    f.program(0x8000, 0);
    f.command(0xC);
    f.w.wr(kSpiAddr, 4, 0x7FFF);
    f.command(0xE);
    EXPECT_EQ(f.status() & 1, 1) << "write in progress";
    f.waitReady();
    EXPECT_EQ(f.read(0x40), 0xFFFFFFFFu);
    EXPECT_EQ(f.read(0x8000), 0u) << "the next sector keeps its contents";
}

// SST parts leave the factory protected: nothing is programmed until the
// status register is written with the protection bits clear.
TEST_F(FlashModel, SstPartIsProtectedUntilItsStatusIsWritten) {
    Spi f = spi("s");
    f.opcodes(0x90, 0x20, 0x60);
    EXPECT_EQ(f.status() & 0x0C, 0x0C);
    f.program(0, 0x00);
    EXPECT_EQ(f.read(0), 0xFFFFFFFFu);
    f.w.wr(kOp1, 4, 0x05900100);  // the read command sends write-status
    f.w.wr(kOp2, 4, 0x60200250);  // write enable sends enable-write-status
    f.command(0xC);
    f.w.wr(kSpiData, 4, 0);
    f.command(0x9);
    f.opcodes(0x90, 0x20, 0x60);
    EXPECT_EQ(f.status() & 0x0C, 0);
    f.program(0, 0x000000AB);  // one byte at a time on SST parts
    EXPECT_EQ(f.read(0), 0xFFFFFFABu);
}

std::string stateFile(const char* adapter) {
    std::ifstream in(nptest::stateDir() + "/flash-" + adapter + ".bin", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The contents reach the state file once the host reads elsewhere, and the
// machine's next boot has them.
TEST_F(FlashModel, ContentsPersistAcrossABoot) {
    Spi f = spi("a");
    f.opcodes(0x15, 0x52, 0x62);
    f.program(0x100, 0xA5A5A5A5);
    EXPECT_EQ(f.read(0x100), 0xA5A5A5A5u) << "the read-back of a program";
    f.read(0);
    const std::string saved = stateFile("a");
    ASSERT_EQ(saved.size(), 131072u);
    EXPECT_EQ(uint8_t(saved[0x100]), 0xA5);
    simtest::boot(kFlashMachine);
    Spi again = spi("a");
    again.opcodes(0x15, 0x52, 0x62);
    EXPECT_EQ(again.read(0x100), 0xA5A5A5A5u);
}

}  // namespace
