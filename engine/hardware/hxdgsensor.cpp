// Sensor set-up and polling: through the network driver's sensor OIDs, or
// from the LM80 records while the engine holds the adapter.
#include "engine/hardware/hxdgsensor.h"

#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgframe.h"
#include "engine/frame/hxdgnetdrv.h"
#include "engine/frame/hxdgselect.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxlm80.h"
#include "engine/hardware/hxtwsi.h"
#include "oidaccess/hxoidnumbers.h"

namespace {

using namespace hxoid;

constexpr unsigned kMaxSensors = 8;
constexpr uint32_t kNumberLen = 16, kTypeLen = 8, kDescrLen = 256, kWordsLen = 32;
constexpr uint32_t kVauxSensor = 4;
constexpr uint32_t kAutoLimits = 10;
const char kDegreeSign[] = "\xB0";  // Latin-1

enum : uint32_t { kTemperature = 1, kVoltage = 2, kFan = 3 };

bool engineHolds() { return g_HxDg.LockDepth >= 1; }

unsigned sensorsIn(int8_t reported) {
    return reported < 0 ? 0 : unsigned(reported) > kMaxSensors ? kMaxSensors : unsigned(reported);
}

int32_t word(const uint8_t* words, unsigned i) {
    int32_t v;
    std::memcpy(&v, words + 4 * i, 4);
    return v;
}

// The description from the limits in the unit of the type: degrees, volts
// or rpm, with a gauge range to match.
void describe(HxDgSensorInfo& info, uint32_t type, double high, double low) {
    info.RangeMin = 0.0;
    info.HighLimit = high;
    info.LowLimit = low;
    info.Nominal = (high + low) / 2;
    info.RangeMax = 0.0;
    info.Kind = 0;
    info.Unit = "";
    switch (type) {
    case kTemperature:
        info.HighLimit /= 10;
        info.LowLimit /= 10;
        info.Nominal /= 10;
        info.RangeMax = 100.0;
        info.Kind = 1;
        info.Unit = kDegreeSign;
        break;
    case kVoltage:
        info.HighLimit /= 1000;
        info.LowLimit /= 1000;
        info.Nominal /= 1000;
        info.RangeMax = 2 * info.Nominal;
        info.Kind = 0;
        info.Unit = "V";
        break;
    case kFan:
        info.RangeMax = 30000.0;
        info.Kind = 2;
        info.Unit = "rpm";
        break;
    default:
        break;
    }
}

double scaled(uint32_t type, int32_t reading) {
    if (type == kTemperature) return reading / 10.0;
    if (type == kVoltage) return reading / 1000.0;
    return reading;
}

// The auxiliary-power rail of a GMAC copper board that has no auxiliary
// power shows nothing worth reading.
uint32_t validity(const HxDgAdapterContext* ctx, unsigned i, uint32_t type) {
    return i == kVauxSensor && type == kVoltage && ctx->Port[0].PhyType == HXGE_PHY_GM_COPPER && ctx->VauxPresent != 1
               ? 0
               : 1;
}

// The records' names copied to the engine's own text, which the caller may
// hold on to (and even write) without touching the records.
char* nameCopy(const char* name, unsigned* used) {
    const unsigned size = sizeof g_HxDg.SensorText;
    if (*used >= size) *used = size - 1;
    char* at = g_HxDg.SensorText + *used;
    const size_t room = size - *used;  // at least the terminating byte
    const size_t len = name ? std::strlen(name) : 0;
    const size_t n = len < room - 1 ? len : room - 1;
    if (n) std::memcpy(at, name, n);
    at[n] = 0;
    *used += unsigned(n + 1);
    return at;
}

// The first reading decides which side of the PCI-IO rail's window is
// watched: a 3.3 V slot gets upper limits for 3.3 V, a 5 V slot lower
// limits for 5 V.
void chooseLimits(HxTwsiSensor& s) {
    if (s.Value < 4001) {
        s.HighWarn = 3674;
        s.HighErr = 3850;
    } else {
        s.LowWarn = 4686;
        s.LowErr = 4444;
    }
}

}  // namespace

// The driver's names: each a length byte and that many characters, one after
// another. Each name becomes a C text in place by overwriting the next length
// byte (read first) with NUL. A length that runs past the buffer ends the
// name at its last byte; the names after it are empty.
void HxDgSplitSensorNames(char* text, unsigned n, HxDgSensorInfo* infos) {
    unsigned at = 1;
    unsigned len = uint8_t(text[0]);
    text[kDescrLen - 1] = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (at >= kDescrLen) at = kDescrLen - 1;
        infos[i].Name = text + at;
        unsigned end = at + len;
        if (end >= kDescrLen - 1) {
            at = kDescrLen - 1;
            len = 0;
            continue;
        }
        len = uint8_t(text[end]);
        text[end] = 0;
        at = end + 1;
    }
}

int HxDgInitSensors(HxDgAdapterContext* ctx) {
    if (HxTwsiInit(ctx, ctx, 0) != 0) return 1;
    if (HxTwsiInit(ctx, ctx, 1) != 0) return 1;
    return 0;
}

int32_t HxDgSetupSensorsDirect(HxDgSensorInfo** infos, uint8_t* count) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    const unsigned n = ctx->SensorCount < kMaxSensors ? ctx->SensorCount : kMaxSensors;
    unsigned used = 0;
    for (unsigned i = 0; i < n; ++i) {
        HxTwsiSensor& s = ctx->Sensors[i];
        HxTwsiReadSensor(ctx, ctx, &s);
        if (s.AutoLimits == kAutoLimits) {
            HxTwsiReadSensor(ctx, ctx, &s);
            chooseLimits(s);
        }
        HxDgSensorInfo& info = g_HxDg.SensorInfo[i];
        info.Name = nameCopy(s.Name, &used);
        describe(info, s.Type, s.HighErr, s.LowErr);
    }
    if (infos) *infos = g_HxDg.SensorInfo;
    if (count) *count = uint8_t(n);
    return 0;
}

int32_t HxDgPollSensorsDirect(HxDgSensorValue** values, uint8_t* count) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    const unsigned n = ctx->SensorCount < kMaxSensors ? ctx->SensorCount : kMaxSensors;
    for (unsigned i = 0; i < n; ++i) {
        HxTwsiSensor& s = ctx->Sensors[i];
        HxTwsiReadSensor(ctx, ctx, &s);
        g_HxDg.SensorValue[i].Valid = validity(ctx, i, s.Type);
        g_HxDg.SensorValue[i].Value = scaled(s.Type, s.Value);
    }
    if (values) *values = g_HxDg.SensorValue;
    if (count) *count = uint8_t(n);
    return 0;
}

extern "C" PROBEENGINE_API int32_t HxDgSetupSensors(HxDgSensorInfo** infos, uint8_t* count) {
    if (engineHolds()) return HxDgSetupSensorsDirect(infos, count);
    HxDgSelectedNetDriver drv;
    if (!drv.dev) return -1;
    uint8_t number[kNumberLen] = {}, types[kTypeLen] = {}, low[kWordsLen] = {}, high[kWordsLen] = {};
    char* text = g_HxDg.SensorText;
    std::memset(text, 0, kDescrLen);
    if (!drv.get(OID_SENSOR_NUMBER, number, sizeof number) || !drv.get(OID_SENSOR_TYPE, types, sizeof types) ||
        !drv.get(OID_SENSOR_DESCR, text, kDescrLen) || !drv.get(OID_SENSOR_ERR_THRES_LOW, low, sizeof low) ||
        !drv.get(OID_SENSOR_ERR_THRES_UPP, high, sizeof high))
        return -1;
    const unsigned n = sensorsIn(int8_t(number[0]));
    HxDgSplitSensorNames(text, n, g_HxDg.SensorInfo);
    for (unsigned i = 0; i < n; ++i) describe(g_HxDg.SensorInfo[i], types[i], word(high, i), word(low, i));
    if (infos) *infos = g_HxDg.SensorInfo;
    if (count) *count = uint8_t(n);
    return 0;
}

extern "C" PROBEENGINE_API int32_t HxDgPollSensors(HxDgSensorValue** values, uint8_t* count) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    // Without a selected adapter there is no driver to ask and nothing to
    // restore: the restore would otherwise count a driverless lock level for
    // an adapter nobody holds.
    if (ctx->PciBus == 0xFFFF || ctx->PciDevice == 0xFFFF) return -1;
    HxDgSelectedNetDriver drv;
    const int32_t r = HxDgRestoreAdapter(drv.dev);
    if (r != 0) return r;
    if (engineHolds()) return HxDgPollSensorsDirect(values, count);
    uint8_t number[kNumberLen] = {}, types[kTypeLen] = {}, readings[kWordsLen] = {};
    if (!drv.get(OID_SENSOR_NUMBER, number, sizeof number) || !drv.get(OID_SENSOR_TYPE, types, sizeof types) ||
        !drv.get(OID_SENSOR_VALUE, readings, sizeof readings))
        return -1;
    const unsigned n = sensorsIn(int8_t(number[0]));
    for (unsigned i = 0; i < n; ++i) {
        g_HxDg.SensorValue[i].Valid = validity(ctx, i, types[i]);
        g_HxDg.SensorValue[i].Value = scaled(types[i], word(readings, i));
    }
    if (values) *values = g_HxDg.SensorValue;
    if (count) *count = uint8_t(n);
    return 0;
}

void HxDgInstallSensorHooks() {
    g_HxDgFrameHooks.InitSensors = [](HxDgAdapterContext* ctx) { HxDgInitSensors(ctx); };
    g_HxGeLayerHooks.TwsiStopPending = HxTwsiStopPending;
}
