// The flash PROM models through the adapter's registers: the parallel JEDEC
// parts behind the flash window, the 28F010 family's pulses, the SPI parts
// behind the SPI controller and behind the loader of chips 0xB1/0xB2, their
// timing on the platform clock, persistence and faults.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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
   "ip": {"address": "127.0.90.3", "mask": "255.0.0.0"}, "instanceId": "{6A1F3B20-9003-4C00-9A00-00005A200000}"},
  {"name": "l", "bus": 0, "device": 5, "chip": "0xB1", "ports": [{"mac": "02:1D:5A:00:09:04"}],
   "ip": {"address": "127.0.90.4", "mask": "255.0.0.0"}, "instanceId": "{6A1F3B20-9004-4C00-9A00-00005A200000}"},
  {"name": "q", "bus": 0, "device": 6, "chip": "0xB0", "flash": {"device": "iN28F010", "size": 131072},
   "ports": [{"mac": "02:1D:5A:00:09:05"}],
   "ip": {"address": "127.0.90.5", "mask": "255.0.0.0"}, "instanceId": "{6A1F3B20-9005-4C00-9A00-00005A200000}"}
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

// The contents reach the state file once the host reads below what it
// programmed, and the machine's next boot has them.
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

// An erase no read follows is written out when the machine is replaced and
// when the process ends normally; a killed process leaves the old contents.
TEST_F(FlashModel, EraseOnItsOwnIsWrittenAtReplacementOrNormalEnd) {
    const std::string erased(131072, '\xFF');
    auto eraseChip = [] {
        Spi f{simtest::window("a")};
        f.opcodes(0x15, 0x52, 0x62);
        f.command(0xC);
        f.command(0xF);
        f.waitReady();
    };
    auto programmed = [&] {
        Spi f = spi("a");
        f.opcodes(0x15, 0x52, 0x62);
        f.program(0x100, 0);
        f.read(0);
        return stateFile("a");
    };
    const std::string before = programmed();
    ASSERT_NE(before, erased);
    eraseChip();
    EXPECT_EQ(stateFile("a"), before) << "nothing written while a program may follow";
    simtest::boot(kFlashMachine);
    EXPECT_EQ(stateFile("a"), erased) << "the machine was replaced";
    for (bool killed : {false, true}) {
        const std::string old = programmed();
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            eraseChip();
            if (killed) kill(getpid(), SIGKILL);
            std::exit(0);
        }
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
        EXPECT_EQ(stateFile("a"), killed ? old : erased) << (killed ? "killed" : "ended");
    }
}

// ---- The loader of chips 0xB1/0xB2 ------------------------------------------

constexpr uint32_t kLoader = 0x128, kTestControl1 = 0x158, kWindow = 0x3D2, kWindowData = 0x3D4;

struct Loader {
    simtest::Window w;
    void route(bool toFlash) const {
        w.wr(kTestControl1, 1, 0x02);  // configuration writes open
        w.wr(kLoader, 4, toFlash ? 1u << 19 : 0);
    }
    uint32_t read(uint32_t window) const {
        w.wr(kWindow, 2, window);
        EXPECT_TRUE(w.rd(kWindow, 2) & 0x8000) << "the read transfer is done";
        return w.rd(kWindowData);
    }
    void write(uint32_t window, uint32_t v) const {
        w.wr(kWindowData, 4, v);
        w.wr(kWindow, 2, window | 0x8000);
        EXPECT_FALSE(w.rd(kWindow, 2) & 0x8000) << "the write transfer is done";
    }
};

// Routed, the window reaches the flash a dword at a time, its two low bits
// choosing the 32 KB block; unrouted it is the VPD EEPROM's again, which the
// flash's transfers left alone.
TEST_F(FlashModel, LoaderWindowReachesTheFlashByBlockAndDword) {
    const Loader l{simtest::window("l")};
    l.route(false);
    const uint32_t vpdWord = l.read(1);
    l.route(true);
    EXPECT_EQ(l.read(1), 0xFFFFFFFFu) << "an erased flash";
    l.write(1, 0x11223344);       // block 1, dword 0: flash byte 0x8000
    l.write((5 << 2) | 3, 0x55667788);  // block 3, dword 5: 0x18014
    EXPECT_EQ(l.read(1), 0x11223344u);
    EXPECT_EQ(l.read(0), 0xFFFFFFFFu) << "the read below writes the contents out";
    const std::string saved = stateFile("l");
    ASSERT_EQ(saved.size(), 131072u);
    EXPECT_EQ(saved.substr(0x8000, 4), "\x44\x33\x22\x11");
    EXPECT_EQ(saved.substr(0x18014, 4), "\x88\x77\x66\x55");
    l.route(false);
    EXPECT_EQ(l.read(1), vpdWord);
}

// Bit 15 erases the block of bits 22-23; bit 0 shows it running for the
// part's time. A failing erase keeps the cells and runs past 5 s.
TEST_F(FlashModel, LoaderErasesA32KBlockWhileBit0Shows) {
    const Loader l{simtest::window("l")};
    l.route(true);
    l.write(2, 0);  // block 2: 0x10000
    l.write(3, 0);  // block 3: 0x18000
    l.w.wr(kLoader, 4, (2u << 22) | 0x8000);
    EXPECT_EQ(l.w.rd(kLoader) & 1, 1u);
    plat::clockSleepUs(400000);
    EXPECT_EQ(l.w.rd(kLoader) & 1, 1u);
    plat::clockSleepUs(200000);
    EXPECT_EQ(l.w.rd(kLoader) & 1, 0u);
    l.route(true);
    EXPECT_EQ(l.read(2), 0xFFFFFFFFu);
    EXPECT_EQ(l.read(3), 0u) << "another block";
    sim::setFault("l.flash.erase-fail", 1);
    l.w.wr(kLoader, 4, (3u << 22) | 0x8000);
    plat::clockSleepUs(5000000);
    EXPECT_EQ(l.w.rd(kLoader) & 1, 1u);
    plat::clockSleepUs(3100000);
    EXPECT_EQ(l.w.rd(kLoader) & 1, 0u);
    l.route(true);
    EXPECT_EQ(l.read(3), 0u) << "the failed erase kept the cells";
}

// ---- The 28F010 family -------------------------------------------------------

struct Pulsed {
    simtest::Window w;
    void put(uint32_t a, uint8_t v) const {
        w.wr(kAddr, 4, a);
        w.wr(kData, 1, v);
    }
    uint8_t get(uint32_t a) const {
        w.wr(kAddr, 4, a);
        return uint8_t(w.rd(kData, 1));
    }
    // A program pulse of `us`, then the program verify read.
    uint8_t program(uint32_t a, uint8_t v, uint64_t us) const {
        put(a, 0x40);
        put(a, v);
        plat::clockSleepUs(us);
        put(a, 0xC0);
        return get(a);
    }
    // An erase pulse of `us`, then the erase verify read at `a`.
    uint8_t erasePulse(uint32_t a, uint64_t us) const {
        put(0, 0x20);
        put(0, 0x20);
        plat::clockSleepUs(us);
        put(a, 0xA0);
        return get(a);
    }
};

// No unlock cycles; the identifier; a program pulse shorter than the
// part's 10 us leaves the cell; the cells erase only once their pulses add
// up to 1 s; a dead pulse adds nothing.
TEST_F(FlashModel, PulsedPartTakesItsPulsesAndVerifyCommands) {
    const Pulsed q{simtest::window("q")};
    q.put(0, 0x90);
    EXPECT_EQ(q.get(0), 0x89);
    EXPECT_EQ(q.get(1), 0xB4);
    q.put(0, 0x00);
    EXPECT_EQ(q.get(0x123), 0xFF);
    EXPECT_EQ(q.program(0x123, 0x5A, 1), 0xFF) << "a pulse too short";
    EXPECT_EQ(q.program(0x123, 0x5A, 10), 0x5A);
    EXPECT_EQ(q.program(0x124, 0x00, 10), 0x00);
    for (int i = 0; i < 99; ++i) ASSERT_EQ(q.erasePulse(0x123, 10000), 0x5A) << i;
    sim::setFault("q.flash.erase-fail", 1);
    EXPECT_EQ(q.erasePulse(0x123, 10000), 0x5A) << "a dead pulse";
    EXPECT_EQ(q.erasePulse(0x124, 10000), 0xFF) << "the hundredth pulse that took";
    q.put(0, 0x00);
    EXPECT_EQ(q.get(0x123), 0xFF);
}

}  // namespace
