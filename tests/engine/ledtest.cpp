/*
 * Stands in for the PHY and for the person who watches the LEDs, so that the LED tests run
 * unattended. SetUp puts the fake PHY routines into the engine's GMAC hooks, boots the machine and
 * starts the core; select then picks a board, and run sends a test number through the dispatcher.
 * The questions asked on the way end in user, which answers from the lamps or notes the override
 * register, depending on the board name in g_adapter. The question and override lists are global
 * and select leaves them alone, so a test that compares them has to empty them first.
 */
#include "ledtest.h"

#include "engine/probeengine.h"
#include "enginetest.h"
#include "lifetest.h"
#include "sim/sim.h"

namespace ledtest {

FakePhy g_phy;
int g_forcedAnswer = 0;
std::vector<int> g_questions;
std::vector<uint16_t> g_overrideAsked;

namespace {

using sim::Lamp;

// The device numbers run from 2 to 8 in the order in which deviceOf lists the names, so both
// change together. user takes a leading x in the name for an XMAC board.
const char* const kMachine = R"({
  "adapters": [
    {"name": "x2", "bus": 0, "device": 2, "slot": 2, "chip": "0x0A",
     "ports": [{"phy": "xmac-internal", "mac": "02:1D:5A:00:08:01"}, {"phy": "xmac-internal", "mac": "02:1D:5A:00:08:02"}],
     "ip": {"address": "127.0.41.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1202-4C00-9A00-00005A120002}"},
    {"name": "x1", "bus": 0, "device": 3, "slot": 3, "chip": "0x0A",
     "ports": [{"phy": "xmac-internal", "mac": "02:1D:5A:00:08:11"}],
     "ip": {"address": "127.0.41.2", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1203-4C00-9A00-00005A120003}"},
    {"name": "g0", "bus": 0, "device": 4, "slot": 4, "chip": "0xB0",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:08:21"}, {"phy": "gm-copper", "mac": "02:1D:5A:00:08:22"}],
     "ip": {"address": "127.0.41.3", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1204-4C00-9A00-00005A120004}"},
    {"name": "gf", "bus": 0, "device": 5, "slot": 5, "chip": "0xB0",
     "ports": [{"phy": "gm-fibre", "mac": "02:1D:5A:00:08:31"}],
     "ip": {"address": "127.0.41.4", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1205-4C00-9A00-00005A120005}"},
    {"name": "b3", "bus": 0, "device": 6, "slot": 6, "chip": "0xB3",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:08:41"}],
     "ip": {"address": "127.0.41.5", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1206-4C00-9A00-00005A120006}"},
    {"name": "b6", "bus": 0, "device": 7, "slot": 7, "chip": "0xB6",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:08:51"}],
     "ip": {"address": "127.0.41.6", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1207-4C00-9A00-00005A120007}"},
    {"name": "b7", "bus": 0, "device": 8, "slot": 8, "chip": "0xB7",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:08:61"}],
     "ip": {"address": "127.0.41.7", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1208-4C00-9A00-00005A120008}"}
  ],
  "devices": [
    {"name": "host", "kind": "host-bridge", "bus": 0, "device": 0, "vendor": "0x1C0A", "deviceId": "0x0100"}
  ]
})";

// Gives the device number from the place in kOrder: b3 has index 4 and gives 6. An unknown name
// gives 0, where the machine has its host bridge and no adapter.
uint32_t deviceOf(const std::string& name) {
    static const char* const kOrder[] = {"x2", "x1", "g0", "gf", "b3", "b6", "b7"};
    for (uint32_t i = 0; i < 7; ++i)
        if (name == kOrder[i]) return 2 + i;
    return 0;
}


// Outside the two ports and 32 registers of FakePhy it returns 1 and leaves *v alone. The adapter
// arguments are ignored: one register file serves whichever board is selected.
int fakePhyRead(HxDgAdapterContext*, HxDgAdapterContext*, int port, int reg, uint16_t* v) {
    if (port < 0 || port > 1 || reg < 0 || reg > 31) return 1;
    *v = g_phy.at(port, reg);
    return 0;
}
int fakePhyWrite(HxDgAdapterContext*, HxDgAdapterContext*, int port, int reg, uint16_t v) {
    if (port < 0 || port > 1 || reg < 0 || reg > 31) return 1;
    // Logged before the store, so a write to page register 0x16 carries the page that was selected
    // until then.
    g_phy.writes.push_back({port, g_phy.page(port), reg, v});
    g_phy.at(port, reg) = v;
    return 0;
}

std::string g_adapter;


bool lampsShow(HxDgMessageCode q) {
    const sim::AdapterLeds l = sim::adapterLeds(g_adapter);
    auto every = [&](Lamp sim::PortLeds::*led, Lamp want) {
        for (unsigned p = 0; p < l.ports; ++p)
            if (l.port[p].*led != want) return false;
        return true;
    };
    switch (q) {
    case HXDG_MSG_IS_LINK_LED_ON: return every(&sim::PortLeds::link, Lamp::On);
    case HXDG_MSG_IS_LINK_LED_BLINK: return every(&sim::PortLeds::link, Lamp::Blinking);
    case HXDG_MSG_IS_LINK_LED_OFF: return every(&sim::PortLeds::link, Lamp::Off);
    case HXDG_MSG_IS_RX_LED_ON: return every(&sim::PortLeds::receive, Lamp::On);
    case HXDG_MSG_IS_RX_LED_OFF: return every(&sim::PortLeds::receive, Lamp::Off);
    case HXDG_MSG_IS_TX_LED_ON: return every(&sim::PortLeds::transmit, Lamp::On);
    case HXDG_MSG_IS_TX_LED_OFF: return every(&sim::PortLeds::transmit, Lamp::Off);
    case HXDG_MSG_IS_STAT_LED_ON: return l.status == Lamp::On;
    case HXDG_MSG_IS_STAT_LED_OFF: return l.status == Lamp::Off;
    default: return false;
    }
}

int user(HxDgMessageCode q, HxDgButtonCode, HxDgButtonCode, HxDgButtonCode) {
    g_questions.push_back(int(q));
    // The question is already logged here, so a forced answer still shows how far the test got,
    // but no override value is noted.
    if (g_forcedAnswer) return g_forcedAnswer;
    if (g_adapter[0] == 'x') return lampsShow(q) ? HXDG_BTN_YES : HXDG_BTN_NO;
    const bool b3 = g_adapter == "b3";
    g_overrideAsked.push_back(b3 ? g_phy.regs[0][3][0x10] : g_phy.regs[0][0][0x19]);
    return HXDG_BTN_YES;
}

}  // namespace

void Leds::SetUp() {
    // Saved before anything can fail, since TearDown runs after a failed SetUp too and puts this
    // copy back.
    savedHooks_ = g_HxGeLayerHooks;
    g_HxGeLayerHooks.Gmac.PhyRead = fakePhyRead;
    g_HxGeLayerHooks.Gmac.PhyWrite = fakePhyWrite;
    g_forcedAnswer = 0;
    lifetest::boot(kMachine);
    ASSERT_EQ(HxDgCoreInit(), 0);
    callbacks_.Print = enginetest::CapturePrint;
    callbacks_.Question = user;
}

void Leds::TearDown() {
    sim::clearFaults();
    // The core shuts down while the fake PHY is still hooked in; the hooks go back only
    // afterwards.
    HxDgCoreDeinit();
    g_HxGeLayerHooks = savedHooks_;
}

void Leds::select(const std::string& name) {
    g_adapter = name;
    lifetest::selectCard(deviceOf(name), &selected_);
    // A failed ASSERT inside selectCard returns only from selectCard, so the failure has to be
    // checked here.
    if (HasFatalFailure()) return;
    g_phy.writes.clear();
    enginetest::g_printed.clear();
}

int Leds::run(int number) {
    const HxDgRunOptions options{0, 0};
    return HxDgCoreDispatch(number, &options, &callbacks_);
}

}  // namespace ledtest
