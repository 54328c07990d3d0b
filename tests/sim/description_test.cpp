// Descriptions that cannot be used stop with a message naming the file, the
// place and what was expected; the default machine file is a sound one.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "sim/description.h"
#include "sim/sim.h"
#include "simtest.h"
#include "tests/common/teststate.h"

namespace {

using Json = nlohmann::ordered_json;

// Each refusal test feeds the description parser or the boot calls an unusable input and checks
// the DescriptionError that comes back: its file, its place and a part of its expectation text.
// Most refusals start from the shared kMachine text, parsed to JSON, broken by one case and dumped
// back to text, so that a case differs from a sound machine only in what it changes. Syntax and
// number errors use literal texts instead, because their places are line and column rather than a
// JSON path. The remaining tests read accepted descriptions: the defaults derived for kMachine,
// and the variety of adapters and devices in the default machine file.
struct BadCase {
    const char* what;
    // Edits the parsed machine in place; it may set, add or erase keys, or touch several entries
    // when the rule under test spans them.
    std::function<void(Json&)> change;
    // Compared for equality, so it must be the exact JSON path, with array indexes counted from 0.
    const char* place;
    const char* expected;  // a part of the expectation text
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of the struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }


// Parses afresh on every call, so one case's edits can't leak into the next.
Json base() { return Json::parse(simtest::kMachine); }

// For a clash between two entries the place is the later one and the text names the earlier:
// giving adapter 1 device 1 is reported at /adapters/1, as taken by /adapters/0. A missing value
// is placed at the path it would have had, such as /adapters/1/ports/0/mac. Indexes refer to
// kMachine, so reordering its adapters, ports or devices means revising these rows.
const BadCase kBadCases[] = {
    {"wrong type at a place", [](Json& j) { j["adapters"][1]["bus"] = "two"; }, "/adapters/1/bus", "a number"},
    {"unknown enum value", [](Json& j) { j["adapters"][0]["ports"][0]["phy"] = "xmac-fibre"; },
     "/adapters/0/ports/0/phy", "\"xmac-internal\""},
    {"PHY of another family", [](Json& j) { j["adapters"][0]["ports"][0]["phy"] = "gm-copper"; },
     "/adapters/0/ports/0/phy", "PHY of XMAC boards"},
    {"duplicate location", [](Json& j) { j["adapters"][1]["device"] = 1; }, "/adapters/1",
     "a location of its own (bus 0, device 1, function 0 is taken by /adapters/0)"},
    {"misspelt key", [](Json& j) { j["adapters"][0]["prots"] = Json::array(); }, "/adapters/0/prots", "no such key"},
    {"required value missing", [](Json& j) { j["adapters"][1]["ports"][0].erase("mac"); },
     "/adapters/1/ports/0/mac", "required"},
    {"listed adapter without IP settings", [](Json& j) { j["adapters"][1].erase("ip"); }, "/adapters/1/ip",
     "IP settings"},
    {"address outside the loopback net", [](Json& j) { j["adapters"][1]["ip"]["address"] = "10.0.0.1"; },
     "/adapters/1/ip/address", "127.0.0.0/8"},
    {"bus behind no bridge", [](Json& j) { j["adapters"][4]["bus"] = 7; }, "/adapters/4/bus", "a bus that exists"},
    {"function 1 without function 0", [](Json& j) { j["devices"][2]["function"] = 2; j["devices"][3]["function"] = 1; },
     "/devices/2/function", "function 0"},
    {"cable not cabled back", [](Json& j) { j["adapters"][0]["ports"][1]["cable"] = "port:g1/0"; },
     "/adapters/0/ports/1/cable", "cabled back"},
    {"VPD that does not fit",
     [](Json& j) { j["adapters"][1]["vpd"]["readOnly"]["SN"] = std::string(120, 'x'); }, "/adapters/1/vpd",
     "fit in the first 128 bytes"},
    {"chip that does not exist", [](Json& j) { j["adapters"][1]["chip"] = "0xC0"; }, "/adapters/1/chip", "chip id"},
    {"PCI Express on a PCI chip", [](Json& j) { j["adapters"][1]["busKind"] = "pcie"; }, "/adapters/1/busKind",
     "\"pci\""},
    {"unknown fault", [](Json& j) { j["faults"] = {{"g1.netdrv.absnet", 1}}; }, "/faults/g1.netdrv.absnet",
     "a fault name"},
    {"flash device the machine has no model of", [](Json& j) { j["adapters"][1]["flash"] = {{"device", "XY29F999"}}; },
     "/adapters/1/flash/device", "a known flash device"},
    {"flash size other than the part's",
     [](Json& j) { j["adapters"][1]["flash"] = {{"device", "AM29F010"}, {"size", 65536}}; },
     "/adapters/1/flash/size", "131072"},
    {"duplicate MAC address", [](Json& j) { j["adapters"][1]["ports"][0]["mac"] = "02:1D:5A:00:00:02"; },
     "/adapters/1/ports/0/mac", "taken by /adapters/0/ports/1"},
};

class BadDescription : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDescription, NamesFilePlaceAndExpectation) {
    Json j = base();
    GetParam().change(j);
    try {
        sim::parseDescription(j.dump(2), "machine-under-test.json");
        // Reached only when nothing was thrown; an exception of another type isn't caught below
        // and fails the test as well.
        FAIL() << "accepted";
    } catch (const sim::DescriptionError& e) {
        EXPECT_EQ(e.file(), "machine-under-test.json");
        EXPECT_EQ(e.place(), GetParam().place);
        EXPECT_NE(e.expected().find(GetParam().expected), std::string::npos) << e.what();
        // The full message must also carry file and place joined by a colon and a space, since
        // that is the text a user reads.
        EXPECT_NE(std::string(e.what()).find("machine-under-test.json: " + e.place()), std::string::npos);
    }
}

// The names made from the descriptions become test names, so they have to stay unique within the
// table.
INSTANTIATE_TEST_SUITE_P(Cases, BadDescription, ::testing::ValuesIn(kBadCases),
                         [](const auto& c) { return simtest::caseName(c.param.what); });

TEST(Description, SyntaxErrorIsPlacedAtLineAndColumn) {
    const char* text = "{\n  \"clock\": \"fast\",\n  \"pir\" \"ok\"\n}\n";
    try {
        sim::parseDescription(text, "broken.json");
        FAIL() << "accepted";
    } catch (const sim::DescriptionError& e) {
        // Line 3, at the end of the token that cannot stand there ("ok").
        EXPECT_EQ(e.place(), "3:12");
        EXPECT_NE(e.expected().find("valid JSON"), std::string::npos);
    }
}

// Texts the JSON library refuses for other reasons than syntax: each is still
// this file's error, placed (as a syntax error is) at the end of the token.
TEST(Description, NumbersBeyondADoubleArePlaced) {
    struct Case {
        std::string text;
        const char* place;
    };
    // Columns count from 1 and name the token's last character. In the first text 13 characters
    // precede the five of 1e400, giving 18; in the last, 14 precede 400 digits, giving 414.
    const Case cases[] = {
        {"{\"adapters\": 1e400}", "1:18"},
        {"{\n  \"faults\": {\"admin.denied\": -2e999}\n}", "2:35"},
        {"{\"adapters\": [" + std::string(400, '9') + "]}", "1:414"},
    };
    for (const Case& c : cases) {
        try {
            sim::parseDescription(c.text, "huge.json");
            // Unlike FAIL, this doesn't return, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const sim::DescriptionError& e) {
            EXPECT_EQ(e.file(), "huge.json");
            EXPECT_EQ(e.place(), c.place) << c.text;
            EXPECT_NE(e.expected().find("a double can hold"), std::string::npos) << e.what();
        }
    }
}

TEST(Description, MissingFileIsNamed) {
    try {
        sim::bootFromFile("/nonexistent/machine.json");
        FAIL() << "booted";
    } catch (const sim::DescriptionError& e) {
        EXPECT_EQ(e.file(), "/nonexistent/machine.json");
        EXPECT_NE(e.expected().find("readable machine description"), std::string::npos);
    }
}

TEST(Description, BadDescriptionLeavesTheRunningMachine) {
    simtest::boot();
    // The description has to be refused before the running machine is replaced; the five adapters
    // counted next are those of the boot above.
    EXPECT_THROW(sim::bootFromText("{\"clock\": \"slow\"}", nptest::stateDir()), sim::DescriptionError);
    EXPECT_EQ(sim::description().adapters.size(), 5u);
}

TEST(Description, DefaultsFollowFromTheChip) {
    sim::MachineDesc m = sim::parseDescription(simtest::kMachine, "t");
    // The lookups are dereferenced directly, so kMachine must keep adapters with these names.
    const sim::AdapterDesc& p1 = *sim::findAdapter(m, "p1");
    EXPECT_EQ(p1.family, sim::Family::Gmac2);
    EXPECT_EQ(p1.deviceId, 0x4340);
    EXPECT_EQ(p1.busWidth, 64u);
    EXPECT_EQ(p1.busClock, 133u);
    const sim::AdapterDesc& e1 = *sim::findAdapter(m, "e1");
    EXPECT_EQ(e1.busKind, sim::BusKind::Pcie);
    EXPECT_EQ(e1.deviceId, 0x4360);
    EXPECT_EQ(sim::findAdapter(m, "x1")->ports[1].cable.kind, sim::CableKind::None);
    EXPECT_EQ(sim::findAdapter(m, "g1")->ports[0].phy, sim::PhyKind::GmCopper);
}

// The default machine is the one every program run starts on: it must be a
// sound description with every chip family and the special cases.
TEST(Description, DefaultMachineHasEveryKindOfAdapter) {
    std::ifstream in(NP_SOURCE_DIR "/data/machine.json");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sim::MachineDesc m = sim::parseDescription(text, "machine.json");
    auto has = [&](auto pred) { return std::any_of(m.adapters.begin(), m.adapters.end(), pred); };
    // Returns a predicate that holds its own copy of the chip id, as the parameter is gone when
    // the search runs.
    auto chip = [](uint8_t c) { return [c](const sim::AdapterDesc& a) { return a.chip == c; }; };
    EXPECT_TRUE(has([](const sim::AdapterDesc& a) {
        return a.chip == 0x0A && a.ports.size() == 2 && a.ports[0].phy == sim::PhyKind::XmacInternal;
    }));
    EXPECT_TRUE(has([](const sim::AdapterDesc& a) {
        return a.chip == 0x0A && a.ports.size() == 1 && a.ports[0].phy == sim::PhyKind::XmacExternal;
    }));
    // The cast makes a failure print the id as a number, not as a character.
    for (uint8_t c : {0xB0, 0xB1, 0xB2, 0xB6, 0xB7}) EXPECT_TRUE(has(chip(c))) << int(c);
    EXPECT_TRUE(has([](const sim::AdapterDesc& a) {
        return a.chip == 0xB3 && a.ports.size() == 2 && a.busKind == sim::BusKind::Pcix;
    }));
    // The loop above accepts chip 0xB6 on either bus kind; this asks for a PCI Express one.
    EXPECT_TRUE(has([](const sim::AdapterDesc& a) { return a.chip == 0xB6 && a.busKind == sim::BusKind::Pcie; }));
    EXPECT_TRUE(has([](const sim::AdapterDesc& a) { return !a.slot && a.listed; }));
    EXPECT_TRUE(has([](const sim::AdapterDesc& a) { return !a.listed; }));
    // The ip test comes before the dhcp one because an adapter may have no IP settings.
    EXPECT_TRUE(has([](const sim::AdapterDesc& a) { return a.listed && a.ip && a.ip->dhcp; }));
    auto dev = [&](auto pred) { return std::any_of(m.devices.begin(), m.devices.end(), pred); };
    EXPECT_TRUE(dev([](const sim::ForeignDesc& d) { return d.kind == sim::ForeignKind::HostBridge; }));
    EXPECT_TRUE(dev([](const sim::ForeignDesc& d) { return d.kind == sim::ForeignKind::PciBridge; }));
    EXPECT_TRUE(dev([](const sim::ForeignDesc& d) { return d.loc.function > 0; }));
    // The top byte of a PCI class code is the base class, 0x02 being network controllers: 0x020000
    // >> 16 gives 0x02.
    EXPECT_TRUE(dev([](const sim::ForeignDesc& d) { return d.classCode >> 16 == 0x02 && d.vendorId != 0x1D5A; }));
    EXPECT_TRUE(has([](const sim::AdapterDesc& a) { return a.loc.bus > 0; }));
}

}  // namespace
