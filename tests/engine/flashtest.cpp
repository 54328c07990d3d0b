/*
 * Builds a simulated machine with one adapter for each entry of the board table and drives the
 * engine's flash save and load calls on it. SetUp boots the machine from a generated JSON text and
 * the test's state directory; plant and reboot boot it again and refuse to once the engine has
 * started. select starts the engine on demand and picks a card by its device number, and save and
 * load then work with that selection. started_ and selected_ record what stop has to undo.
 */
#include "flashtest.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/hardware/hxflash.h"
#include "enginetest.h"
#include "platform/clock.h"
#include "sim/sim.h"
#include "tests/common/teststate.h"

namespace flashtest {

const Board kBoards[] = {
    {"p1", 2, 0xB0, "AM29F010", HXFLASH_JEDEC, 0x20000, 0x20000},
    {"p2", 3, 0x0A, "SST39VF010", HXFLASH_JEDEC, 0x20000, 0x20000},
    {"p3", 11, 0x0A, "iN28F010", HXFLASH_28F010, 0x20000, 0x20000},
    {"l1", 12, 0xB1, "AT25F1024", HXFLASH_SPI_LOADER, 0x20000, 0x20000},
    {"l2", 13, 0xB2, "SST25VF010", HXFLASH_SPI_LOADER, 0x20000, 0x20000},
    {"s1", 4, 0xB3, "AT25F2048", HXFLASH_SPI, 0x40000, 0x40000},
    {"s2", 5, 0xB6, "SST25VF010", HXFLASH_SPI, 0x20000, 0x20000},
    {"s3", 6, 0xB6, "M25P10", HXFLASH_SPI, 0x20000, 0x20000},
    {"s4", 7, 0xB3, "AT25F1024", HXFLASH_SPI, 0x20000, 0x20000},
    {"s5", 9, 0xB6, "SST25VF040", HXFLASH_SPI, 0x80000, 0x80000},
    {"n3", 10, 0xB3, "AM29F010", HXFLASH_NO_SPI, 0, 0x20000},
    {"n7", 8, 0xB7, "AT25F2048", HXFLASH_28F010, 0, 0x40000},  // no detection settles a type
};
const size_t kBoardCount = sizeof kBoards / sizeof kBoards[0];

// An unknown name throws, as there is no board a reference could be returned to.
const Board& board(const char* adapter) {
    for (const Board& b : kBoards)
        if (std::string(b.adapter) == adapter) return b;
    throw std::runtime_error("no board");
}

namespace {

// The device number keeps the identities apart: device 10 gets a MAC address ending in 0A, an IP
// address ending in 10 and a GUID whose second group is 800A.
std::string machineText() {
    std::ostringstream s;
    s << "{\"adapters\": [";
    for (size_t i = 0; i < kBoardCount; ++i) {
        const Board& b = kBoards[i];
        char mac[32], ip[32], guid[64];
        std::snprintf(mac, sizeof mac, "02:1D:5A:00:08:%02X", unsigned(b.device));
        std::snprintf(ip, sizeof ip, "127.0.80.%u", unsigned(b.device));
        std::snprintf(guid, sizeof guid, "{6A1F3B20-8%03X-4C00-9A00-00005A200000}", unsigned(b.device));
        // The stream prints the chip in decimal, since JSON has no hexadecimal numbers. The flash
        // size is partSize, so a board with size 0 is still described with a part.
        s << (i ? "," : "") << "{\"name\": \"" << b.adapter << "\", \"bus\": 0, \"device\": " << b.device
          << ", \"slot\": " << b.device << ", \"chip\": " << b.chip << ", \"ports\": [{\"mac\": \"" << mac
          << "\"}], \"flash\": {\"device\": \"" << b.part << "\", \"size\": " << b.partSize
          << "}, \"ip\": {\"address\": \"" << ip << "\", \"mask\": \"255.0.0.0\"}, \"instanceId\": \"" << guid
          << "\"}";
    }
    s << "]}";
    return s.str();
}

}  // namespace

std::vector<uint8_t> imageOf(uint32_t seed, uint32_t size) {
    std::vector<uint8_t> v(size);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : v) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after a short
        // period. Seed 0 starts with x = 1, which becomes 0x41C67EA6 and gives 0xC6.
        b = uint8_t(x >> 16);
    }
    return v;
}

void Flash::SetUp() {
    plat::clockSetMode(plat::ClockMode::Fast);
    sim::bootFromText(machineText(), nptest::stateDir());
    callbacks.Print = enginetest::CapturePrint;
    enginetest::g_printed.clear();
}

void Flash::TearDown() {
    sim::clearFaults();
    stop();
}

void Flash::plant(const Board& b, const std::vector<uint8_t>& bytes) {
    ASSERT_FALSE(started_) << "the machine cannot boot again under a running engine";
    std::ofstream out(nptest::stateDir() + "/flash-" + b.adapter + ".bin", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing first flushes the stream, so the check below also sees a write that fails only then.
    out.close();
    ASSERT_TRUE(out.good());
    sim::bootFromText(machineText(), nptest::stateDir());
}

void Flash::reboot() {
    ASSERT_FALSE(started_) << "the machine cannot boot again under a running engine";
    sim::bootFromText(machineText(), nptest::stateDir());
}

int Flash::inChild(const std::function<int()>& body) {
    // Output still buffered at the fork would be printed by both processes.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int rc = body();
        stop();
        // Exiting here keeps the child out of the rest of the test run. Only the low eight bits of
        // rc reach the parent, so body must answer 0 to 255.
        std::exit(rc);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void Flash::start() {
    if (started_) return;
    ASSERT_EQ(HxDgCoreInit(), 0);
    started_ = true;
}

// The card is deselected before the engine goes down. Both members are reset, so a second call,
// such as TearDown's after a test's own, does nothing.
void Flash::stop() {
    if (selected_) HxDgDeselectCard(selected_);
    selected_ = nullptr;
    if (started_) HxDgCoreDeinit();
    started_ = false;
}

bool Flash::select(const Board& b) {
    start();
    static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
    for (HxDgCardInfo* c = HxDgListCards(ours); c && c->VendorId != 0; ++c) {
        if (c->Bus != 0 || c->Device != b.device) continue;
        // Recorded before the selection is tried, so stop deselects the card even when that fails.
        selected_ = c;
        return HxDgSelectCard(c) == 0;
    }
    ADD_FAILURE() << "no card for " << b.adapter;
    return false;
}

std::vector<uint8_t> Flash::save() {
    std::vector<uint8_t> buffer(kHxFlashMaxImage);
    // Goes in as the room in the buffer and comes back as the length of the image, to which the
    // buffer is then cut.
    uint32_t size = uint32_t(buffer.size());
    if (HxDgSaveFProm(buffer.data(), &size, &callbacks) != HXDG_EVERYTHING_OK) return {};
    buffer.resize(size);
    return buffer;
}

int32_t Flash::load(const std::vector<uint8_t>& image) {
    return HxDgLoadFProm(image.data(), uint32_t(image.size()), &callbacks);
}

}  // namespace flashtest
