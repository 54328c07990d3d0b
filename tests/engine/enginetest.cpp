/*
 * Gives the engine tests a common start and clean-up around global engine state. SetUp snapshots
 * the parameter values and test bodies and clears the context and frame hooks; TearDown writes the
 * snapshots back, so one test's changes do not reach the next. After selectFakeAdapter, register
 * accesses through the mapped window land in the fixture's own device, which logs them.
 */
#include "enginetest.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/frame/hxdgexit.h"
#include "platform/clock.h"

extern char** environ;

namespace enginetest {

std::string g_printed;

int CapturePrint(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    g_printed += buf;
    return 0;
}

int runAlone(const std::string& name) {
    const std::string filter = "--gtest_filter=" + name;
    char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()),
                    const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    // A child ended by a signal also gives -1, which cannot collide with an exit status because
    // those are 0 to 255.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

uint32_t RecordingDevice::mmioRead(uint32_t offset, unsigned width) {
    // Starting from zero extends narrow reads: on a little-endian host, bytes 34 12 read with
    // width 2 give 0x1234. The width must not exceed 4.
    uint32_t v = 0;
    std::memcpy(&v, bytes + offset, width);
    log.push_back({false, offset, width, v});
    return v;
}

void RecordingDevice::mmioWrite(uint32_t offset, unsigned width, uint32_t value) {
    std::memcpy(bytes + offset, &value, width);
    log.push_back({true, offset, width, value});
}

void EngineTest::SetUp() {
    plat::clockSetMode(plat::ClockMode::Fast);
    std::memset(static_cast<void*>(&g_HxDgContext), 0, sizeof g_HxDgContext);
    g_HxDg.CancelFlag = 0;
    g_HxDg.LastTestGroup = -1;
    g_HxDg.GroupChanged = 1;
    g_HxDgFrameHooks = HxDgFrameHooks{};
    for (int i = 0; i < kHxDgParaRows; ++i) savedValues_[i] = HxDgParaTable[i].value;
    // Body id 0 is skipped both here and in TearDown.
    for (int i = 1; i < HXDG_BODY_COUNT; ++i) savedBodies_[i] = HxDgTestBodyOf(HxDgBodyId(i));
    g_printed.clear();
}

void EngineTest::TearDown() {
    for (int i = 0; i < kHxDgParaRows; ++i) HxDgParaTable[i].value = savedValues_[i];
    for (int i = 1; i < HXDG_BODY_COUNT; ++i) HxDgInstallTestBody(HxDgBodyId(i), savedBodies_[i]);
    g_HxDgFrameHooks = HxDgFrameHooks{};
    HxDgSetExitHook(nullptr);
    // Cleared before the unmapping so that the context does not keep a dead window; a zero window
    // means none was mapped.
    ctx->Regs = 0;
    if (window) plat::mmioUnmapWindow(window);
}

void EngineTest::selectFakeAdapter() {
    window = plat::mmioMapWindow(0x4000, &device);
    ASSERT_NE(window, 0u);
    ctx->Regs = window;
    ctx->PciBus = 1;
    ctx->PciDevice = 2;
    ctx->NumPorts = 2;
}

}  // namespace enginetest
