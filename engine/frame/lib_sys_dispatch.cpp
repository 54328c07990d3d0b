// The test table (23 groups of 10 slots over the rows), the body table,
// the test-variant wrapper, HxDgCoreDispatch and HxDgTestCancel.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgframe.h"
#include "engine/hardware/hxdgled.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxflash.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"

namespace {

// Turns a test number into a row of the test table and runs the body that the row names.
// HxDgCoreDispatch takes over the options and callbacks, rejects numbers whose body is not
// installed, and calls HxDgRunTestRow between frame lock and unlock. HxDgRunTestRow puts the row's
// parameter settings in force around the body and takes them back afterwards. The rows stay fixed,
// but bodies can be exchanged through HxDgInstallTestBody, which has to happen before a test that
// needs them is dispatched. Cancelling works through one shared flag, cleared at the start of a
// dispatch and read at its end.
struct BodyEntry {
    HxDgBodyId id;
    HxDgTestBody fn;      // null: not built yet
    HxDgBodyId requires;  // another body this one runs, or HXDG_BODY_NONE
};

// The struct around the array lets the whole table be copied by plain initialisation, which a bare
// array does not allow.
struct BodyTable {
    BodyEntry entry[HXDG_BODY_COUNT];
};

// In the order of HxDgBodyId. The frame's own procedures are here; a test
// module puts its body in place of the null.
constexpr BodyTable kBodiesAtLoad = {{
    {HXDG_BODY_NONE, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_ASIC_REG_CHECK, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_MAC_REG_CHECK, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_BUF_RAM, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_RATE_CTRL, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_FRAG_TRANSFER, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_LOOPBACK, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_TCP_SEG, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_ASF_LOOP, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_DMA_SPEED, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_CSUM_READ, [](HxDgAdapterContext* c, int, int) { return HxDgCSumReadTest(c); },
     HXDG_BODY_CHECK_CSUM},
    {HXDG_BODY_CSUM_WRITE, [](HxDgAdapterContext* c, int, int) { return HxDgCSumWriteTest(c); },
     HXDG_BODY_CHECK_CSUM},
    {HXDG_BODY_CSUM_VLAN, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_SENSOR_HW, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_SENSOR_SW, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_VPD, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_PCI_PARITY, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_BMU_DEV0, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_DISABLE_CRC, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_TIMESTAMP, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_PM_CAP, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_SPECIAL, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_IRQ_LE, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_FLASH_PROM, [](HxDgAdapterContext* c, int, int) { return HxDgFlashPromTest(c); }, HXDG_BODY_NONE},
    {HXDG_BODY_ECHO, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_LINK, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_LED, [](HxDgAdapterContext* c, int variant, int) { return HxDgLedTest(c, variant); }, HXDG_BODY_NONE},
    {HXDG_BODY_MULTICAST, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_WAVEFORM, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_WOL, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_PME, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_PROGRESS, [](HxDgAdapterContext* c, int, int) { return HxDgProgressTest(c); }, HXDG_BODY_NONE},
    {HXDG_BODY_FLUSH, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_RSS_HASH, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_TRUNCATE, nullptr, HXDG_BODY_NONE},
    {HXDG_BODY_CHECK_CSUM, nullptr, HXDG_BODY_NONE},
}};

// Lookups use the id as index, so entry i must carry id i. A swapped or forgotten row fails the
// assertion below and stops the build.
constexpr bool inIdOrder(const BodyTable& t) {
    for (int i = 0; i < HXDG_BODY_COUNT; ++i)
        if (t.entry[i].id != i) return false;
    return true;
}
static_assert(inIdOrder(kBodiesAtLoad), "the body table is indexed by HxDgBodyId");

// The working copy that installs change. Its initial value is a constant, so it is filled before
// any initialiser that runs code.
BodyTable g_bodyTable = kBodiesAtLoad;
BodyEntry* const g_bodies = g_bodyTable.entry;

// The table indexed [group][slot - 1], built once from the rows.
struct TestTable {
    const HxDgTestRow* slot[kHxDgTestGroups][kHxDgTestSlots] = {};
    TestTable() {
        // Row 1901 lands in slot[19][0]. Nothing is checked here: a row's last two digits must lie
        // between 1 and kHxDgTestSlots and its group below kHxDgTestGroups, or the index leaves
        // the array. Numbers without a row stay null.
        for (const HxDgTestRow& row : HxDgTestRows) slot[row.number / 100][row.number % 100 - 1] = &row;
    }
};

const TestTable& testTable() {
    // Built on the first lookup. It holds pointers into HxDgTestRows, not copies.
    static const TestTable table;
    return table;
}

bool bodyBuilt(HxDgBodyId id) {
    const BodyEntry& e = g_bodies[id];
    // The requirement is followed one level only. HXDG_BODY_CSUM_READ has its function from the
    // start, yet counts as missing until HXDG_BODY_CHECK_CSUM is installed, because it calls that
    // body.
    return e.fn && (e.requires == HXDG_BODY_NONE || g_bodies[e.requires].fn);
}

// The answer changes nothing in the run; an OK tells the operating system
// that the user has plugged what was asked for.
void confirmCabling(HxDgAdapterContext* ctx, HxDgMessageCode prompt) {
    if (HxDgAsk(ctx, prompt, HXDG_BTN_OK, HXDG_BTN_NONE, HXDG_BTN_NONE) == HXDG_BTN_OK)
        HxDgOsCablingConfirmed(ctx, prompt);
}

void askBeforeRun(HxDgAdapterContext* ctx, HxDgPrompt prompt) {
    // The two group prompts rely on GroupChanged, which HxDgCoreDispatch sets by comparing with
    // the previously dispatched group, whatever that earlier test asked. The loop cable prompt
    // ignores the flag and asks on every run.
    switch (prompt) {
    case HXDG_PROMPT_EXT_REP_GROUP:
        if (g_HxDg.GroupChanged) confirmCabling(ctx, HXDG_MSG_CONFIRM_EXT_REP);
        break;
    case HXDG_PROMPT_WRAP_PLUG_GROUP:
        if (g_HxDg.GroupChanged) confirmCabling(ctx, HXDG_MSG_CONFIRM_WRAP_PLUG);
        break;
    case HXDG_PROMPT_LOOP_CABLE_EVERY:
        confirmCabling(ctx, HXDG_MSG_CONFIRM_LOOP_CABLE);
        break;
    case HXDG_PROMPT_NONE:
        break;
    }
}

}  // namespace

HxDgTestBody HxDgInstallTestBody(HxDgBodyId id, HxDgTestBody fn) {
    // A refused id returns null, as does an entry that was empty before, so the result does not
    // tell the two apart. A null fn takes a body out again.
    if (id == HXDG_BODY_NONE || id >= HXDG_BODY_COUNT) return nullptr;
    HxDgTestBody previous = g_bodies[id].fn;
    g_bodies[id].fn = fn;
    return previous;
}

HxDgTestBody HxDgTestBodyOf(HxDgBodyId id) { return id < HXDG_BODY_COUNT ? g_bodies[id].fn : nullptr; }

const HxDgTestRow* HxDgTestLookup(int32_t number) {
    // Negative numbers must go first: -1 / 100 is 0 and would pass the group check below.
    if (number < 0) return nullptr;
    int group = number / 100, slot = number % 100;
    // 1901 gives group 19, slot 1. 1900 has slot 0 and 1911 has slot 11, so both are refused.
    if (group >= kHxDgTestGroups || slot == 0 || slot > kHxDgTestSlots) return nullptr;
    return testTable().slot[group][slot - 1];
}

bool HxDgTestSlotFilled(int32_t number) {
    const HxDgTestRow* row = HxDgTestLookup(number);
    return row && bodyBuilt(row->body);
}

int HxDgRunTestRow(HxDgAdapterContext* ctx, const HxDgTestRow* row) {
    if (!row || !bodyBuilt(row->body)) return HXDG_TEST_NO_SUCH_TEST;
    const int n = sizeof row->settings / sizeof row->settings[0];
    uint32_t saved[n] = {};
    // All values are saved before the first one is set, so a parameter listed twice still gets its
    // original value back.
    for (int i = 0; i < n && row->settings[i].name; ++i) saved[i] = HxDgParaGet(row->settings[i].name);
    // These settings are already in force while the user is being asked; the remaining ones follow
    // after the answer. earlySettings must not exceed n, since this loop does not check it.
    for (int i = 0; i < row->earlySettings && row->settings[i].name; ++i)
        HxDgParaSet(row->settings[i].name, row->settings[i].value);
    askBeforeRun(ctx, row->prompt);
    for (int i = row->earlySettings; i < n && row->settings[i].name; ++i)
        HxDgParaSet(row->settings[i].name, row->settings[i].value);
    // Zero keeps the current connection. Unlike the parameters, a new value stays in the context
    // after the run.
    if (row->extConnection) ctx->ExtConnection = row->extConnection;
    int result = g_bodies[row->body].fn(ctx, row->arg1, row->arg2);
    // Restores on success and failure alike, and also discards what the body itself wrote to these
    // parameters.
    for (int i = 0; i < n && row->settings[i].name; ++i) HxDgParaSet(row->settings[i].name, saved[i]);
    return result;
}

extern "C" PROBEENGINE_API int32_t HxDgCoreDispatch(int32_t testNumber, const HxDgRunOptions* options,
                                                    const HxDgCallbacks* callbacks) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    // A cancel that arrives between two runs is dropped here.
    g_HxDg.CancelFlag.store(0);
    // Missing options read as customer mode without re-initialisation, a
    // missing table as one without callbacks.
    ctx->AdvancedMode = options ? options->AdvancedMode : 0;
    ctx->ReinitAdapter = options ? options->ReinitAdapter : 0;
    // Runs before the new callbacks are in place and before the number is checked, so an unknown
    // number re-initialises the adapter too.
    if (ctx->ReinitAdapter == 1) HxDgFrameInitIo(ctx);
    if (callbacks)
        ctx->Callbacks = *callbacks;
    else
        std::memset(&ctx->Callbacks, 0, sizeof ctx->Callbacks);
    // Leaves before the group is recorded, so a refused number does not affect the next cabling
    // prompt.
    if (!HxDgTestSlotFilled(testNumber)) return HXDG_TEST_NO_SUCH_TEST;

    int32_t group = testNumber / 100;
    g_HxDg.GroupChanged = group != g_HxDg.LastTestGroup ? 1 : 0;
    g_HxDg.LastTestGroup = group;

    HxDgFrameLock();  // a failed lock is not reported: the test runs anyway
    int result = HxDgRunTestRow(ctx, HxDgTestLookup(testNumber));
    // Only a zero result brings the adapter and its sensors back to their initial state; after any
    // other result they stay as the test left them. This happens while the lock is still held.
    if (result == 0) {
        HxDgFrameInitIo(ctx);
        HxDgFrameInitSensors(ctx);
    }
    HxDgFrameUnlock();
    // A cancel replaces whatever the test returned, even a success.
    return g_HxDg.CancelFlag.load() ? HXDG_TEST_CANCELLED : result;
}

extern "C" PROBEENGINE_API int32_t HxDgTestCancel(void) {
    // Only sets the flag and returns at once. The dispatcher looks at it after the body has
    // returned, so this call does not itself stop a test.
    g_HxDg.CancelFlag.store(1);
    return 0;
}
