// The hardware-error check and poll on the simulated machine: each broken
// unit's condition gives its error number on every chip family that has the
// unit, acknowledged at the unit.
#include <string>
#include <vector>

#include "engine/hardware/hxdgirq.h"
#include "engine/probeengine.h"
#include "enginetest.h"
#include "lifetest.h"
#include "sim/sim.h"

namespace {

// One adapter for each chip family under test. The names double as the prefix of the fault names,
// as in "b3.hwerr.rx-queue-2", and the device numbers 2 to 6 must stay in the order that deviceOf
// assumes. Only x2 and b3 have two ports.
const char* const kMachine = R"({
  "adapters": [
    {"name": "x2", "bus": 0, "device": 2, "slot": 2, "chip": "0x0A",
     "ports": [{"phy": "xmac-internal", "mac": "02:1D:5A:00:09:01"}, {"phy": "xmac-internal", "mac": "02:1D:5A:00:09:02"}],
     "ip": {"address": "127.0.42.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1302-4C00-9A00-00005A130002}"},
    {"name": "g0", "bus": 0, "device": 3, "slot": 3, "chip": "0xB0",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:09:11"}],
     "ip": {"address": "127.0.42.2", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1303-4C00-9A00-00005A130003}"},
    {"name": "b3", "bus": 0, "device": 4, "slot": 4, "chip": "0xB3",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:09:21"}, {"phy": "gm-copper", "mac": "02:1D:5A:00:09:22"}],
     "ip": {"address": "127.0.42.3", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1304-4C00-9A00-00005A130004}"},
    {"name": "b6", "bus": 0, "device": 5, "slot": 5, "chip": "0xB6",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:09:31"}],
     "ip": {"address": "127.0.42.4", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1305-4C00-9A00-00005A130005}"},
    {"name": "b7", "bus": 0, "device": 6, "slot": 6, "chip": "0xB7",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:09:41"}],
     "ip": {"address": "127.0.42.5", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1306-4C00-9A00-00005A130006}"}
  ],
  "devices": [
    {"name": "host", "kind": "host-bridge", "bus": 0, "device": 0, "vendor": "0x1C0A", "deviceId": "0x0100"}
  ]
})";

// Turns an adapter name into its PCI device number by its place in the list: "b6" has index 3 and
// gives 5. An unknown name gives 0, which is the host bridge in kMachine and not an adapter.
uint32_t deviceOf(const std::string& name) {
    static const char* const kOrder[] = {"x2", "g0", "b3", "b6", "b7"};
    for (uint32_t i = 0; i < 5; ++i)
        if (name == kOrder[i]) return 2 + i;
    return 0;
}

// Starts the whole machine for each test, then lets the test pick one adapter with select. Checks
// called directly print through the context's callbacks, while run goes through the dispatcher
// with the fixture's own set; both end in the same captured text.
class HwErrors : public lifetest::EngineMachine {
protected:
    void SetUp() override {
        start(kMachine);
        callbacks_.Print = enginetest::CapturePrint;
    }
    void select(const std::string& name) {
        lifetest::selectCard(deviceOf(name));
        // A fatal assertion inside selectCard only leaves that function, so the failure is tested
        // here before the context is used.
        if (HasFatalFailure()) return;
        ctx->Callbacks.Print = enginetest::CapturePrint;
        // Drops what selecting the card printed, so that tests can compare the text from its first
        // character.
        enginetest::g_printed.clear();
    }
    int run(int number) {
        const HxDgRunOptions options{0, 0};
        return HxDgCoreDispatch(number, &options, &callbacks_);
    }

    // Value-initialised, so callbacks that SetUp does not fill in start out as zero.
    HxDgCallbacks callbacks_{};
};

struct ErrorCase {
    const char* what;
    const char* adapter;
    // The part of the fault name after the adapter name, beginning with its dot; null leaves the
    // adapter healthy.
    const char* fault;
    int number;
};
// Found by googletest through argument-dependent lookup, so a failing case is shown by its name
// instead of as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

// On the descriptor-ring chips both RAM rows read the one interface's bits,
// so a parity error of the one interface ends in the second row's number.
const ErrorCase kErrorCases[] = {
    {"XmacHealthy", "x2", nullptr, 0},
    {"XmacPciSystem", "x2", ".hwerr.pci-system", 920},
    {"XmacPciParity", "x2", ".hwerr.pci-parity", 921},
    {"XmacRamRead", "x2", ".hwerr.ram-read-parity", 924},
    {"XmacRamWrite", "x2", ".hwerr.ram-write-parity", 925},
    {"XmacTxFifoA", "x2", ".hwerr.tx-fifo-a", 926},
    {"XmacTxFifoB", "x2", ".hwerr.tx-fifo-b", 927},
    {"XmacRxQueue1", "x2", ".hwerr.rx-queue-1", 928},
    {"XmacRxQueue2", "x2", ".hwerr.rx-queue-2", 929},
    {"GmacHealthy", "g0", nullptr, 0},
    {"GmacPciParity", "g0", ".hwerr.pci-parity", 921},
    {"GmacRamWrite", "g0", ".hwerr.ram-write-parity", 925},
    {"GmacRxQueue1", "g0", ".hwerr.rx-queue-1", 928},
    {"Gen2Healthy", "b3", nullptr, 0},
    {"Gen2PciSystem", "b3", ".hwerr.pci-system", 920},
    {"Gen2PciParity", "b3", ".hwerr.pci-parity", 921},
    {"Gen2RamRead", "b3", ".hwerr.ram-read-parity", 922},
    {"Gen2RamWrite", "b3", ".hwerr.ram-write-parity", 923},
    {"Gen2Ram2Read", "b3", ".hwerr.ram2-read-parity", 924},
    {"Gen2Ram2Write", "b3", ".hwerr.ram2-write-parity", 925},
    {"Gen2RxQueue1", "b3", ".hwerr.rx-queue-1", 928},
    {"Gen2RxQueue2", "b3", ".hwerr.rx-queue-2", 929},
    {"B6RxQueue2", "b6", ".hwerr.rx-queue-2", 929},
    {"B7PciSystem", "b7", ".hwerr.pci-system", 920},
};

class HwErrorNumber : public HwErrors, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(HwErrorNumber, BrokenUnitGivesItsNumberAndItsText) {
    const ErrorCase& c = GetParam();
    select(c.adapter);
    // A pending statistics check makes the transmit FIFO condition count as no error, so with the
    // flag left at 1 the case XmacTxFifoA would give 0 instead of 926.
    ctx->StatCheckPending[0] = ctx->StatCheckPending[1] = 0;
    ctx->AdvancedPrint = 1;
    if (c.fault) sim::setFault(std::string(c.adapter) + c.fault, 1);
    EXPECT_EQ(HxDgCheckHwErrors(ctx), c.number);
    const std::string text = c.number ? "Encountered error number " + std::to_string(c.number) + ".\n" : "";
    // These two numbers can follow an earlier one in the same check: a write parity error on g0 is
    // reported as 923 and then as 925. For them the text only has to be contained, while the other
    // numbers must be the whole output.
    if (c.number == 924 || c.number == 925)
        EXPECT_NE(enginetest::g_printed.find(text), std::string::npos) << enginetest::g_printed;
    else
        EXPECT_EQ(enginetest::g_printed, text);
}

// The names in the table become part of the test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HwErrorNumber, ::testing::ValuesIn(kErrorCases),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(HwErrors, BothParityErrorsOfTheOneRamInterfaceReportFourNumbersInTurn) {
    select("g0");
    ctx->AdvancedPrint = 1;
    sim::setFault("g0.hwerr.ram-read-parity", 1);
    sim::setFault("g0.hwerr.ram-write-parity", 1);
    // The check does not stop at the first error. It goes on through the units, prints a number
    // for each condition and returns the last one, here 925 after 922, 923 and 924.
    EXPECT_EQ(HxDgCheckHwErrors(ctx), 925);
    EXPECT_EQ(enginetest::g_printed,
              "Encountered error number 922.\nEncountered error number 923.\n"
              "Encountered error number 924.\nEncountered error number 925.\n");
}

TEST_F(HwErrors, ConditionsAreAcknowledgedAtTheirUnits) {
    select("b3");
    sim::setFault("b3.hwerr.ram2-read-parity", 1);
    sim::setFault("b3.hwerr.rx-queue-2", 1);
    // Both conditions are present, and the later unit decides the result: 929 for the receive
    // queue replaces 924 for the RAM.
    EXPECT_EQ(HxDgCheckHwErrors(ctx), 929);
    // Mended, the units raise nothing more; one check takes what they
    // raised last, and as it acknowledges each, the next finds nothing.
    sim::clearFaults();
    // The result is left open, because this call may still find conditions raised before the
    // faults were cleared.
    HxDgCheckHwErrors(ctx);
    EXPECT_EQ(HxDgCheckHwErrors(ctx), 0);
}

TEST_F(HwErrors, PendingStatisticsCheckAcknowledgesTheXmacFifoWithoutAnError) {
    select("x2");
    // The flag is kept per port: port 0 is waiting for its statistics check and port 1 is not, so
    // FIFO A is acknowledged silently while FIFO B still reports 927.
    ctx->StatCheckPending[0] = 1;
    ctx->StatCheckPending[1] = 0;
    sim::setFault("x2.hwerr.tx-fifo-a", 1);
    EXPECT_EQ(HxDgCheckHwErrors(ctx), 0);
    sim::setFault("x2.hwerr.tx-fifo-b", 1);
    EXPECT_EQ(HxDgCheckHwErrors(ctx), 927);
    sim::clearFaults();
    // Takes whatever the units raised last before they were mended, so that the following check
    // shows whether the acknowledges worked.
    HxDgCheckHwErrors(ctx);
    EXPECT_EQ(HxDgCheckHwErrors(ctx), 0) << "both acknowledged";
}

TEST_F(HwErrors, PollWaitsForTheFirstLargeFramesBeforeChecking) {
    select("g0");
    // A precondition: the final expectation means that the flag was kept only if it was 1 before
    // the poll.
    ASSERT_EQ(ctx->StatCheckPending[0], 1) << "set by the I/O initialisation";
    sim::setFault("g0.hwerr.pci-system", 1);
    HxDgPollHwErrors(ctx);
    // No frame has been sent: the counter is 0 and the check stays due.
    EXPECT_EQ(ctx->StatCheckPending[0], 1);
}

// Test 708 on each chip family: the descriptor-ring chips have neither the
// software interrupt nor list-element units and skip it; on the second
// generation a healthy chip passes, and a software interrupt that never
// reaches the interrupt source stops it with 635 before the opcode walk.
struct IrqLeCase {
    const char* what;
    const char* adapter;
    const char* fault;
    int result;
    const char* head;  // the first lines printed
    const char* tail;  // the last ones (board start's own lines lie between)
};
void PrintTo(const IrqLeCase& c, std::ostream* os) { *os << c.what; }

// This text begins both of the other two. kSwIrqOk goes on to the opening of the opcode walk, so a
// case that expects it also shows that the interrupt part passed and the walk began.
const char* const kSwIrq = "Testing SW IRQ generation ... ";
const char* const kSwIrqOk = "Testing SW IRQ generation ... o.k.\nTesting LE Opcodes ... ";
// Used as head and as tail of the same case, since a skipped test begins and ends with this line.
const char* const kSkipped = "Testing SW IRQ generation ... skipped\n";

// For 635 the head ends with the same "... " that the tail begins with. The two may overlap, so
// the error line can follow the unfinished message directly. For 636 the head already contains the
// successful interrupt part, which places the failure in the opcode walk.
const IrqLeCase kIrqLeCases[] = {
    {"XmacSkipped", "x2", nullptr, 0, kSkipped, kSkipped},
    {"GmacSkippedEvenWithoutSoftwareIrq", "g0", ".irq.no-software", 0, kSkipped, kSkipped},
    {"B3Passes", "b3", nullptr, 0, kSwIrqOk, "HxDgStartBrd(), Port initialized\no.k.\n"},
    {"B6Passes", "b6", nullptr, 0, kSwIrqOk, "HxDgStartBrd(), Port initialized\no.k.\n"},
    {"B7Passes", "b7", nullptr, 0, kSwIrqOk, "HxDgStartBrd(), Port initialized\no.k.\n"},
    {"B3NoSoftwareIrq", "b3", ".irq.no-software", 635, kSwIrq, "... Encountered error number 635.\n"},
    {"B6NoSoftwareIrq", "b6", ".irq.no-software", 635, kSwIrq, "... Encountered error number 635.\n"},
    {"B7NoSoftwareIrq", "b7", ".irq.no-software", 635, kSwIrq, "... Encountered error number 635.\n"},
    {"B7UnitTakesAnything", "b7", ".le.accept-invalid", 636, kSwIrqOk,
     "\nPort 0 Special Action Unit failed test for own bit 0 and opcode 0x00\nEncountered error number 636.\n"},
};

// The length is compared first: with s shorter than end the unsigned difference would wrap, and
// compare throws for a position beyond the end of the string.
bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class IrqLeTest : public HwErrors, public ::testing::WithParamInterface<IrqLeCase> {};

TEST_P(IrqLeTest, ThroughTheTestTable) {
    const IrqLeCase& c = GetParam();
    select(c.adapter);
    if (c.fault) sim::setFault(std::string(c.adapter) + c.fault, 1);
    ctx->AdvancedPrint = 1;
    // Goes through the dispatcher by number, so the result and the printed error line are those of
    // a real run of test 708.
    EXPECT_EQ(run(708), c.result);
    const std::string& out = enginetest::g_printed;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix; anything else gives npos.
    EXPECT_EQ(out.rfind(c.head, 0), 0u) << out;
    EXPECT_TRUE(endsWith(out, c.tail)) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, IrqLeTest, ::testing::ValuesIn(kIrqLeCases),
                         [](const auto& p) { return std::string(p.param.what); });

}  // namespace
