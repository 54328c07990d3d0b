// The LED tests 1201-1206 and locating the adapter (HxDgLocateNIC). In the
// test the user confirms each LED state: first the LED of the variant on,
// then off (XMAC link LED: blinking, then off).
#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgled.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/probeengine.h"

namespace {

// setting points into the shared g_HxDgXmLeds, so a value written through it takes effect on the
// next HxDgXmLedApply. onValue and offValue are the two states shown in turn, each confirmed by
// its own question.
struct XmStep {
    uint32_t* setting;
    uint32_t onValue, offValue;
    HxDgMessageCode onQuestion, offQuestion;
};

// The XMAC variants 0-3; the GMAC variants 0-5 by flag.
XmStep xmStep(int variant) {
    HxDgXmLeds& s = g_HxDgXmLeds;
    switch (variant) {
    // The second state here is blinking, not dark. xmLedTest adds a third step with its own
    // question for the dark state.
    case 0: return {&s.Link, HXDG_XM_LINK_ON, HXDG_XM_LINK_BLINK, HXDG_MSG_IS_LINK_LED_ON, HXDG_MSG_IS_LINK_LED_BLINK};
    case 1: return {&s.Receive, HXDG_XM_CNT_ON, HXDG_XM_CNT_OFF, HXDG_MSG_IS_RX_LED_ON, HXDG_MSG_IS_RX_LED_OFF};
    case 2: return {&s.Transmit, HXDG_XM_CNT_ON, HXDG_XM_CNT_OFF, HXDG_MSG_IS_TX_LED_ON, HXDG_MSG_IS_TX_LED_OFF};
    case 3:
        return {&s.Status, HXDG_XM_STATUS_ON, HXDG_XM_STATUS_OFF, HXDG_MSG_IS_STAT_LED_ON, HXDG_MSG_IS_STAT_LED_OFF};
    // A null setting marks an unknown variant. xmLedTest tests for it before it writes through the
    // pointer; the questions in this entry go unused.
    default: return {nullptr, 0, 0, HXDG_MSG_IS_LINK_LED_ON, HXDG_MSG_IS_LINK_LED_ON};
    }
}

// The flag is a pointer to member, so a table row can name an LED of g_HxDgGmLeds without holding
// an address.
struct GmStep {
    uint8_t HxDgGmLeds::*flag;
    HxDgMessageCode onQuestion, offQuestion;
};

// The index is the variant number. Variant 5 drives the same Speed1000 flag as variant 2 but asks
// about the link LED.
const GmStep kGmSteps[] = {
    {&HxDgGmLeds::Speed10, HXDG_MSG_IS_10_LED_ON, HXDG_MSG_IS_10_LED_OFF},
    {&HxDgGmLeds::Speed100, HXDG_MSG_IS_100_LED_ON, HXDG_MSG_IS_100_LED_OFF},
    {&HxDgGmLeds::Speed1000, HXDG_MSG_IS_1000_LED_ON, HXDG_MSG_IS_1000_LED_OFF},
    {&HxDgGmLeds::Activity, HXDG_MSG_IS_ACT_LED_ON, HXDG_MSG_IS_ACT_LED_OFF},
    {&HxDgGmLeds::Duplex, HXDG_MSG_IS_DUP_LED_ON, HXDG_MSG_IS_DUP_LED_OFF},
    {&HxDgGmLeds::Speed1000, HXDG_MSG_IS_LINK_LED_ON, HXDG_MSG_IS_LINK_LED_OFF},
};

// Changes only the shared flags; the LEDs follow when the caller runs HxDgGmLedApply.
void allGmFlags(uint8_t on) { g_HxDgGmLeds = HxDgGmLeds{on, on, on, on, on}; }

// The percentage is set before the question, so the progress display is current while the user
// decides.
int ask(HxDgAdapterContext* ctx, int percent, HxDgMessageCode question) {
    HxDgProgress(ctx, percent);
    return HxDgAsk(ctx, question, HXDG_BTN_YES, HXDG_BTN_NO, HXDG_BTN_CANCEL);
}

// Yes becomes 0 (passed) and Cancel becomes -1. A No comes back as its own button code and serves
// as the failure result.
int resultOf(int answer) {
    if (answer == HXDG_BTN_YES) return 0;
    return answer == HXDG_BTN_CANCEL ? -1 : answer;
}

// A refused step ends the test: the adapter is re-initialised.
int endTest(HxDgAdapterContext* ctx, int answer) {
    HxDgInitIo(ctx);
    return resultOf(answer);
}

int xmLedTest(HxDgAdapterContext* ctx, int variant) {
    // The XMAC path needs this further init step after HxDgInitIo; HxDgLocateOn and HxDgLocateOff
    // use the same order.
    HxGeInit(ctx, ctx, 2);
    const XmStep step = xmStep(variant);
    if (!step.setting) return 1;
    *step.setting = step.onValue;
    HxDgXmLedApply(ctx);
    int answer = ask(ctx, 33, step.onQuestion);
    if (answer != HXDG_BTN_YES) return endTest(ctx, answer);
    *step.setting = step.offValue;
    HxDgXmLedApply(ctx);
    answer = ask(ctx, 66, step.offQuestion);
    if (answer != HXDG_BTN_YES) return endTest(ctx, answer);
    // Variant 0 therefore asks three times, at 33, 66 and 80 percent: on, blinking, off. Variants
    // 1 to 3 skip this block and keep the Yes of their second question.
    if (variant == 0) {
        g_HxDgXmLeds.Link = HXDG_XM_LINK_OFF;
        HxDgXmLedApply(ctx);
        answer = ask(ctx, 80, HXDG_MSG_IS_LINK_LED_OFF);
    }
    HxDgProgress(ctx, 100);
    // The last answer decides. For variant 0 that is the third one, so a No to "off" still fails
    // the test here.
    return endTest(ctx, answer);
}

int gmLedTest(HxDgAdapterContext* ctx, int variant) {
    // The flags are shared with the locate functions, which may have left them all set. Clearing
    // them first means the user sees just the tested LED lit.
    allGmFlags(0);
    // The upper bound comes from the table size, so a new row in kGmSteps extends the accepted
    // range by itself.
    if (variant < 0 || variant >= int(sizeof kGmSteps / sizeof kGmSteps[0])) return 1;
    const GmStep& step = kGmSteps[variant];
    g_HxDgGmLeds.*step.flag = 1;
    HxDgGmLedApply(ctx);
    int answer = ask(ctx, 33, step.onQuestion);
    if (answer != HXDG_BTN_YES) return endTest(ctx, answer);
    allGmFlags(0);
    HxDgGmLedApply(ctx);
    answer = ask(ctx, 66, step.offQuestion);
    if (answer != HXDG_BTN_YES) return endTest(ctx, answer);
    HxDgProgress(ctx, 100);
    return endTest(ctx, answer);
}

}  // namespace

int HxDgLedTest(HxDgAdapterContext* ctx, int variant) {
    HxDgPrint(ctx, "LED Test: Please verify the adapter LEDs\n");
    HxDgInitIo(ctx);
    return ctx->IsXmac ? xmLedTest(ctx, variant) : gmLedTest(ctx, variant);
}

void HxDgLocateOn(HxDgAdapterContext* ctx) {
    HxDgInitIo(ctx);
    if (ctx->IsXmac) {
        HxGeInit(ctx, ctx, 2);
        // The whole struct is replaced, so no LED keeps a state that an earlier test step left
        // behind.
        g_HxDgXmLeds = {HXDG_XM_LINK_ON, HXDG_XM_CNT_ON, HXDG_XM_CNT_ON, HXDG_XM_STATUS_ON};
        HxDgXmLedApply(ctx);
    } else {
        allGmFlags(1);
        HxDgGmLedApply(ctx);
    }
}

void HxDgLocateOff(HxDgAdapterContext* ctx) {
    HxDgInitIo(ctx);
    if (ctx->IsXmac) {
        HxGeInit(ctx, ctx, 2);
        g_HxDgXmLeds = {HXDG_XM_LINK_OFF, HXDG_XM_CNT_OFF, HXDG_XM_CNT_OFF, HXDG_XM_STATUS_OFF};
        HxDgXmLedApply(ctx);
    } else {
        allGmFlags(0);
        HxDgGmLedApply(ctx);
    }
}

// Lock results are not evaluated: locating is a courtesy to the user. With
// no adapter selected there are no LEDs to drive and no registers to touch.
extern "C" PROBEENGINE_API void HxDgLocateNIC(HxDgLocateMode mode) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    if (!HxDgAdapterSelected(ctx)) return;
    switch (mode) {
    case HXDG_LOCATE_STOP:
        // The LEDs are switched off while the lock is still held, since that step touches the
        // registers. Unlocking comes last.
        HxDgLocateOff(ctx);
        HxDgUnlockAdapter();
        break;
    case HXDG_LOCATE_START:
        // The lock taken here stays held until HXDG_LOCATE_STOP. The pattern and normal modes take
        // none themselves and rely on a start before them.
        HxDgLockAdapter();
        HxDgLocateOff(ctx);
        break;
    case HXDG_LOCATE_PATTERN:
        HxDgLocateOn(ctx);
        break;
    case HXDG_LOCATE_NORMAL:
        HxDgLocateOff(ctx);
        break;
    }
}
