// Waits on the process clock and the debug level in the registry.
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/winerr.h"
#include "testmachine.h"

namespace {

// Checks that the two waits move the process clock, and that a debug level set once is stored in
// two registry keys. Each wait must take at least the time asked and less than one millisecond
// more: 100 ms must advance the clock by 100000 to 100999 microseconds.
TEST(Waits, DelayAndSleepPassClockTime) {
    plat::clockSetMode(plat::ClockMode::Fast);
    for (uint32_t ms : {0u, 1u, 100u, 60000u}) {
        uint64_t before = plat::clockNowUs();
        EXPECT_EQ(HxDgDelayMs(ms), 0);
        uint64_t afterDelay = plat::clockNowUs();
        EXPECT_GE(afterDelay - before, uint64_t(ms) * 1000) << ms;
        EXPECT_LT(afterDelay - before, uint64_t(ms) * 1000 + 1000) << ms;
        HxDgSleep(ms);
        uint64_t afterSleep = plat::clockNowUs();
        EXPECT_GE(afterSleep - afterDelay, uint64_t(ms) * 1000) << ms;
        EXPECT_LT(afterSleep - afterDelay, uint64_t(ms) * 1000 + 1000) << ms;
    }
}

// Gives 0xDEAD when the key or value is absent or the type is not a DWORD, so a failed lookup
// cannot pass for the expected 7.
uint32_t readDword(const char* path) {
    plat::RegKey* key = nullptr;
    if (plat::regOpenKey(plat::RegRoot::LocalMachine, path, false, &key) != 0) return 0xDEAD;
    uint32_t v = 0, type = 0, size = 4;
    uint32_t e = plat::regQueryValue(key, "DebugLevel", &type, &v, &size);
    plat::regCloseKey(key);
    return e == 0 && type == plat::kRegDword ? v : 0xDEAD;
}

TEST(DebugLevel, KeptForTheLibraryAndTheDriverService) {
    plat::regClear();
    EXPECT_EQ(HxDgGetDebugLevel(), plat::kErrFileNotFound) << "no key yet";
    EXPECT_EQ(HxDgSetDebugLevel(7), 0u);
    EXPECT_EQ(HxDgGetDebugLevel(), 7u);
    EXPECT_EQ(readDword("Software\\FELDRUN\\HWACCESS\\Parameters"), 7u);
    EXPECT_EQ(readDword("System\\CurrentControlSet\\Services\\hwaccdrv\\Parameters"), 7u);
    // Leaves no level behind for later tests in this process.
    plat::regClear();
}

}  // namespace
