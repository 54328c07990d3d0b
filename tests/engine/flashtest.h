// The flash PROM of selected adapters on a small simulated machine: one
// board per flash family, whose flash contents a test may plant in the
// state directory (as a board would come with them) before the machine
// boots.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/frame/hxdgctx.h"
#include "engine/probeengine.h"

namespace flashtest {

struct Board {
    const char* adapter;
    uint32_t device;   // bus 0
    uint32_t chip;
    const char* part;  // the flash device the description names
    int32_t type;      // the flash type the detection settles on
    uint32_t size;     // the flash the engine finds, 0 none
    uint32_t partSize; // the part's size, as the description gives it
};
// Parallel JEDEC flash on GMAC 0xB0 and XMAC boards, a 28F010-family part
// on an XMAC board; the SPI flash behind the loader of chips 0xB1/0xB2; SPI
// flash of each
// command set on chips 0xB3 and 0xB6, one of them larger than the room test
// 801 would leave at a fixed pattern offset; a chip 0xB3 board whose SPI bus
// is empty (its part is a parallel one); chip 0xB7, which has none (whatever
// the description names: it has no controller for it).
extern const Board kBoards[];
inline void PrintTo(const Board* b, std::ostream* os) { *os << b->adapter; }
extern const size_t kBoardCount;
const Board& board(const char* adapter);

// A reproducible image: bytes from a seed.
std::vector<uint8_t> imageOf(uint32_t seed, uint32_t size);

class Flash : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Before the engine starts: the board's flash holds `bytes`.
    void plant(const Board& b, const std::vector<uint8_t>& bytes);
    // The machine boots again from the state directory (engine stopped).
    void reboot();
    void start();
    void stop();
    // Runs `body` in a child process that then ends normally: its exit
    // status is what `body` answered (-1 when the child did not end so).
    int inChild(const std::function<int()>& body);
    bool select(const Board& b);
    // The whole flash through the save export (empty when it fails).
    std::vector<uint8_t> save();
    int32_t load(const std::vector<uint8_t>& image);

    HxDgAdapterContext* ctx = g_HxDgCtx;
    HxDgCallbacks callbacks{};
    bool started_ = false;
    HxDgCardInfo* selected_ = nullptr;
};

}  // namespace flashtest
