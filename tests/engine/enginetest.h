// Shared pieces of the engine tests: a fixture that starts every test from
// the state at load (context zero, parameters at their defaults, no hooks,
// the frame's own bodies only), a Print callback that collects the text, and
// a register window backed by a small recording device.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgframe.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "platform/mmio.h"

namespace enginetest {

// Everything printed through CapturePrint since the last clear.
extern std::string g_printed;
int CapturePrint(const char* format, ...);

// Runs the (disabled) test `name` of this program in a process of its own,
// with this process's environment (so its state directory): its exit status,
// -1 when it could not run or did not exit.
int runAlone(const std::string& name);

// A 16 KB register file that records every access it is handed.
struct Access {
    bool write;
    uint32_t offset;
    unsigned width;
    uint32_t value;
};
class RecordingDevice : public plat::MmioDevice {
public:
    uint32_t mmioRead(uint32_t offset, unsigned width) override;
    void mmioWrite(uint32_t offset, unsigned width, uint32_t value) override;
    std::vector<Access> log;
    uint8_t bytes[0x4000] = {};
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Maps a window onto `device` and selects it in the context as adapter (bus 1, device 2).
    void selectFakeAdapter();

    HxDgAdapterContext* ctx = g_HxDgCtx;
    RecordingDevice device;
    uint32_t window = 0;

private:
    uint32_t savedValues_[kHxDgParaRows] = {};
    HxDgTestBody savedBodies_[HXDG_BODY_COUNT] = {};
};

}  // namespace enginetest
