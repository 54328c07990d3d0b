// The two failures that end the process leave through the one exit hook.
#include "engine/frame/hxdgexit.h"
#include "enginetest.h"

namespace {

using enginetest::CapturePrint;
using enginetest::EngineTest;
using enginetest::g_printed;

// A Linux process passes only the low 8 bits of its exit code to its parent,
// so the code 956 arrives as 188; the hook itself is handed 956.
constexpr int kSeenExitCode956 = 956 & 0xFF;

std::vector<int> g_exits;
void recordExit(int code) { g_exits.push_back(code); }

class ProcessExit : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_exits.clear();
    }
};

TEST_F(ProcessExit, ByDefaultTheProcessEndsWithTheCode) {
    EXPECT_EXIT(HxDgExitProcess(956), ::testing::ExitedWithCode(kSeenExitCode956), "");
    EXPECT_EXIT(HxDgFatalInitIo(2), ::testing::ExitedWithCode(1), "^Error in Init I/O \\(2\\)\n$");
}

TEST_F(ProcessExit, AFullDescriptorPoolEndsTheProcessWith956) {
    ctx->Callbacks.Print = CapturePrint;
    EXPECT_EXIT(HxDgFatalPoolFull(ctx), ::testing::ExitedWithCode(kSeenExitCode956), "");
}

TEST_F(ProcessExit, AReplacedHookSeesEachFailureAndItsRecord) {
    HxDgExitFn previous = HxDgSetExitHook(recordExit);
    EXPECT_NE(previous, nullptr);
    ctx->Callbacks.Print = CapturePrint;

    ::testing::internal::CaptureStderr();
    HxDgFatalInitIo(5);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error in Init I/O (5)\n");

    ctx->AdvancedPrint = 0;
    HxDgFatalPoolFull(ctx);
    EXPECT_EQ(ctx->LastError, 956u);
    EXPECT_EQ(g_printed, "") << "the error line is a trace line";
    ctx->AdvancedPrint = 1;
    HxDgFatalPoolFull(ctx);
    EXPECT_EQ(g_printed, "Encountered error number 956.\n");
    EXPECT_EQ(g_exits, (std::vector<int>{1, 956, 956}));

    EXPECT_EQ(HxDgSetExitHook(nullptr), recordExit);
    EXPECT_EXIT(HxDgExitProcess(3), ::testing::ExitedWithCode(3), "") << "null puts the real exit back";
}

}  // namespace
