// A process killed while it writes a VPD keyword leaves the EEPROM's
// non-volatile copy with the old value or the new one, never a mixture of
// both: the state file is replaced once per change.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/probeengine.h"
#include "platform/clock.h"
#include "sim/sim.h"
#include "sim/vpd.h"
#include "tests/common/teststate.h"
#include "vpdtest.h"

namespace vpdtest {
namespace {

const std::string kA(40, 'A'), kB(40, 'B');

// The child: writes V1 with 40 'A', then 40 'B', and so on, until killed.
[[noreturn]] void writeForever() {
    plat::clockSetMode(plat::ClockMode::Fast);
    sim::bootFromText(kMachine, nptest::stateDir());
    static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
    if (HxDgCoreInit() != 0) _exit(2);
    HxDgCardInfo* card = HxDgListCards(ours);
    while (card && card->VendorId && card->Device != kG1.device) ++card;
    if (!card || !card->VendorId || HxDgSelectCard(card) != 0) _exit(3);
    for (unsigned i = 0;; ++i)
        if (HxDgVpdWrite("V1", (i % 2 ? kB : kA).c_str()) != 0) _exit(4);
}

std::vector<uint8_t> stateFile() {
    std::ifstream in(nptest::stateDir() + "/vpd-" + kG1.adapter + ".bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(VpdKill, AKilledWriteLeavesTheOldValueOrTheNew) {
    const std::string original = "first";  // V1 as kMachine describes it
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) writeForever();
        // Long enough for the child to boot and write now and then; the
        // kill falls somewhere into a write.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 7 * round));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << WEXITSTATUS(status);
        const std::vector<uint8_t> image = stateFile();
        if (image.empty()) continue;  // killed before its first change was kept
        const std::string v1 = sim::vpdKeyword(image, "V1");
        EXPECT_TRUE(v1 == original || v1 == kA || v1 == kB) << "round " << round << ": V1 = \"" << v1 << "\"";
    }
}

}  // namespace
}  // namespace vpdtest
