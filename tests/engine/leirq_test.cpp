// Test 708 against the list-element units of the simulated adapters: each
// unit refuses the elements it must, and a chip whose units take anything is
// found.
#include "engine/hardware/hxdgirq.h"
#include "letest.h"
#include "sim/sim.h"

namespace {

using letest::LeMachine;

TEST_F(LeMachine, ElementUnitsRefuseInvalidOpcodesOrTest708Reports636) {
    struct Case {
        const char* what;
        uint32_t device;
        const char* fault;
        int result;
    };
    const Case cases[] = {
        {"0xB3, two ports", letest::kB3, nullptr, 0},
        {"0xB6", letest::kE1, nullptr, 0},
        {"0xB3 taking anything", letest::kB3, "b3.le.accept-invalid", 636},
        {"0xB6 taking anything", letest::kE1, "e1.le.accept-invalid", 636},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(select(c.device));
        sim::clearFaults();
        if (c.fault) sim::setFault(c.fault, 1);
        EXPECT_EQ(HxDgIrqLeTest(ctx), c.result);
    }
}

}  // namespace
