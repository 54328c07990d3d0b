// The XMAC boards' LEDs. Each port has a link LED driven by its own register
// (off, on, blinking) and a receive and a transmit LED driven by a counter;
// the status LED is the control register's "LED" pair. A lamp is what the
// registers drive unless the fault "<adapter>.led.stuck" keeps it dark.
#include "sim/led.h"

#include <stdexcept>

#include "regmap/xmac.h"
#include "sim/faults.h"
#include "sim/machine.h"
#include "sim/sim.h"

namespace sim {
namespace {

using M = AdapterModel;

constexpr uint32_t kCountValue = 0x4, kCountControl = 0x8, kCountTest = 0x9;
constexpr uint32_t kStop = 1u << 1, kStart = 1u << 2, kShowsLit = 1u << 0;
constexpr uint32_t kTestOff = 1u << 1, kTestOn = 1u << 2, kTestStep = 1u << 0;
constexpr uint32_t kLinkOn = 1u << 1, kLinkBlink = 1u << 5;
constexpr uint32_t kStatusOn = 1u << 1;
constexpr uint32_t kControlLed = 0x006;

// Bits of "<adapter>.led.stuck": the lamps that stay dark.
constexpr int64_t kStuckLink = 1, kStuckReceive = 2, kStuckTransmit = 4, kStuckStatus = 8;

// Out of test mode the counter runs down within microseconds of the last
// frame, and no frames pass in this model yet: only test mode holds the
// value, so only then is the LED lit.
bool counterLit(const M& m, uint32_t block) {
    return (m.load(block + kCountTest, 1) & kTestOn) && m.load(block + kCountValue, 4) != 0;
}

Lamp dark(Lamp lamp, int64_t stuck, int64_t bit) { return (stuck & bit) ? Lamp::Off : lamp; }

}  // namespace

uint32_t readLedCountControl(M& m, const Reg& r) {
    return m.stored(r) | (counterLit(m, r.offset - kCountControl) ? kShowsLit : 0);
}

void writeLedCountControl(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    v &= lanes;
    if (v & kStop)
        m.store(r, kStop);
    else if (v & kStart)
        m.store(r, kStart);
}

void writeLedCountTest(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    v &= lanes;
    if (v & kTestOff)
        m.store(r, kTestOff);
    else if (v & kTestOn)
        m.store(r, kTestOn);
    const uint32_t valueAt = r.offset - kCountTest + kCountValue;
    uint32_t value = m.load(valueAt, 4);
    if ((v & kTestStep) && (m.stored(r) & kTestOn) && value != 0) m.save(valueAt, 4, value - 1);
}

AdapterLeds adapterLeds(const std::string& adapter) {
    Machine& m = machine();
    for (auto& f : m.functions) {
        if (!f->adapter || f->name != adapter) continue;
        const AdapterDesc& a = *f->adapter;
        if (a.family != Family::Xmac)
            throw std::invalid_argument("the LEDs of \"" + adapter + "\" sit on its PHY, whose lamps are not modelled");
        for (const PortDesc& p : a.ports)
            if (p.phy == PhyKind::XmacExternal)
                throw std::invalid_argument("the transmit LED of \"" + adapter + "\" sits on its external PHY");
        auto* model = dynamic_cast<AdapterModel*>(f->regs.get());
        if (!model) throw std::logic_error("adapter \"" + adapter + "\" has no register model");
        const int64_t stuck = fault(adapter + ".led.stuck");
        AdapterLeds leds;
        leds.ports = unsigned(a.ports.size());
        model->peek([&](const AdapterModel& am) {
            leds.status = dark((am.load(kControlLed, 1) & kStatusOn) ? Lamp::On : Lamp::Off, stuck, kStuckStatus);
            for (unsigned p = 0; p < leds.ports; ++p) {
                const uint32_t step = p * regmap::kXmacLedPortStride;
                uint32_t link = am.load(regmap::kXmacLinkLed + step, 1);
                Lamp l = !(link & kLinkOn) ? Lamp::Off : (link & kLinkBlink) ? Lamp::Blinking : Lamp::On;
                leds.port[p].link = dark(l, stuck, kStuckLink);
                leds.port[p].receive =
                    dark(counterLit(am, regmap::kXmacRxLedCounter + step) ? Lamp::On : Lamp::Off, stuck, kStuckReceive);
                leds.port[p].transmit = dark(counterLit(am, regmap::kXmacTxLedCounter + step) ? Lamp::On : Lamp::Off,
                                             stuck, kStuckTransmit);
            }
        });
        return leds;
    }
    throw std::invalid_argument("no adapter \"" + adapter + "\"");
}

}  // namespace sim
