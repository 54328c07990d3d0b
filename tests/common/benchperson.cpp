/*
 * Plays the person at the bench for an engine run and works out from the data files which tests an
 * adapter model is offered. offeredTests finds the model's entries in one file and expands each
 * into engine test numbers through subTestsOfEntries, which reads the other. callbacks hands the
 * engine person for its questions and keepPrint for its text. These are plain functions without a
 * context argument, so the adapter name and the kept text live in globals, and one run at a time
 * can use them.
 */
#include "tests/common/benchperson.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "sim/sim.h"

namespace benchperson {
namespace {

constexpr size_t kKeptText = 8000;

// A file that cannot be opened reads as empty text: the XML searches then find nothing, while the
// JSON parse in listedAdapters throws.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Blank items are skipped, so "1, 2,,3" gives 1, 2, 3; an item that does not start with a number
// makes stoi throw.
std::vector<int> numberList(const std::string& text) {
    std::vector<int> out;
    std::stringstream s(text);
    for (std::string item; std::getline(s, item, ',');)
        if (item.find_first_not_of(" \t\n") != std::string::npos) out.push_back(std::stoi(item));
    return out;
}

// The engine's test numbers of each entry of the test list: test_base plus
// each sub-test's index, in the file's order.
std::map<int, std::vector<int>> subTestsOfEntries() {
    const std::string text = fileText(NP_SOURCE_DIR "/data/testinfofile.xml");
    // The body is matched lazily so that it ends at the first closing tag; a greedy match would
    // swallow all the entries up to the last one.
    const std::regex entry("<testcase number=\"(\\d+)\">\\s*<test_base>(\\d+)</test_base>([\\s\\S]*?)</testcase>");
    const std::regex sub("<subtestcase index=\"(\\d+)\"");
    std::map<int, std::vector<int>> out;
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) {
        const int base = std::stoi((*it)[2]);
        // A named string, because the inner iterator keeps pointing into it.
        const std::string body = (*it)[3];
        // The entry is created even when it has no sub-tests, so offeredTests sees it as known but
        // empty instead of throwing. A base of 1400 with index 1 gives 1401.
        std::vector<int>& numbers = out[std::stoi((*it)[1])];
        for (std::sregex_iterator s(body.begin(), body.end(), sub); s != end; ++s)
            numbers.push_back(base + std::stoi((*s)[1]));
    }
    return out;
}

std::string g_adapter;
std::string g_printed;

bool lampIs(sim::Lamp lamp, HxDgMessageCode code) {
    switch (code) {
    case HXDG_MSG_IS_LINK_LED_BLINK: return lamp == sim::Lamp::Blinking;
    case HXDG_MSG_IS_LINK_LED_OFF:
    case HXDG_MSG_IS_RX_LED_OFF:
    case HXDG_MSG_IS_TX_LED_OFF:
    case HXDG_MSG_IS_STAT_LED_OFF: return lamp == sim::Lamp::Off;
    // Codes not named above ask for a lit lamp, and a blinking one does not count as lit.
    default: return lamp == sim::Lamp::On;
    }
}

// Looks at the lamps the question is about, on every port.
bool ledLooksRight(HxDgMessageCode code) {
    sim::AdapterLeds leds;
    try {
        leds = sim::adapterLeds(g_adapter);
    } catch (const std::invalid_argument&) {
        return true;
    }
    // The status lamp belongs to the board, not to a port, so it is answered before the loop over
    // the ports.
    if (code == HXDG_MSG_IS_STAT_LED_ON || code == HXDG_MSG_IS_STAT_LED_OFF) return lampIs(leds.status, code);
    for (unsigned p = 0; p < leds.ports; ++p) {
        const sim::PortLeds& l = leds.port[p];
        // Codes that name neither the receive nor the transmit lamp are judged by the link lamp.
        // One port that looks wrong makes the whole answer No.
        const sim::Lamp lamp = code == HXDG_MSG_IS_RX_LED_ON || code == HXDG_MSG_IS_RX_LED_OFF   ? l.receive
                               : code == HXDG_MSG_IS_TX_LED_ON || code == HXDG_MSG_IS_TX_LED_OFF ? l.transmit
                                                                                                 : l.link;
        if (!lampIs(lamp, code)) return false;
    }
    return true;
}

int person(HxDgMessageCode code, HxDgButtonCode b1, HxDgButtonCode, HxDgButtonCode) {
    switch (code) {
    case HXDG_MSG_CONFIRM_EXT_REP:
    case HXDG_MSG_CONFIRM_WRAP_PLUG:
    case HXDG_MSG_CONFIRM_LOOP_CABLE: return HXDG_BTN_OK;
    case HXDG_MSG_LINK_DOWN_ASK: return HXDG_BTN_ABORT;
    default:
        // Relies on the order of the enum: a code placed between these two is answered as a LED
        // question.
        if (code >= HXDG_MSG_IS_10_LED_ON && code <= HXDG_MSG_IS_STAT_LED_OFF)
            return ledLooksRight(code) ? HXDG_BTN_YES : HXDG_BTN_NO;
        return b1;
    }
}

int keepPrint(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters of one call is cut off. The test-mode check below sees this
    // call's text alone, so such a line has to arrive in a single print.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_printed += line;
    // The waveform tests hold the PHY in its test mode until the person at
    // the bench, done measuring, cancels them.
    if (showsTestMode(line)) HxDgTestCancel();
    // Drops the oldest text, leaving the last 8000 characters.
    if (g_printed.size() > kKeptText) g_printed.erase(0, g_printed.size() - kKeptText);
    return 0;
}

}  // namespace

bool runsUntilCancelled(int number) { return number >= 1401 && number <= 1408; }

std::vector<std::string> listedAdapters() {
    const auto j = nlohmann::json::parse(fileText(NP_SOURCE_DIR "/data/machine.json"));
    std::vector<std::string> names;
    for (const auto& a : j.at("adapters"))
        if (a.value("listed", true)) names.push_back(a.at("name").get<std::string>());
    return names;
}

std::string modelKey(uint16_t vendor, uint16_t device, uint16_t subVendor, uint16_t subsystem) {
    char buf[24];
    // The key is compared as text with the ids in the data file, so upper case and leading zeros
    // matter: 0x1A becomes "001A". Four groups, three colons and the terminator need 20 bytes.
    snprintf(buf, sizeof buf, "%04X:%04X:%04X:%04X", vendor, device, subVendor, subsystem);
    return buf;
}

std::vector<int> offeredTests(const std::string& key) {
    const std::string text = fileText(NP_SOURCE_DIR "/data/adapterinfofile.xml");
    const std::regex adapter("<adapter>\\s*<id>([^<]+)</id>[\\s\\S]*?<testcases>([^<]*)</testcases>");
    const auto subTests = subTestsOfEntries();
    std::vector<int> out;
    for (std::sregex_iterator it(text.begin(), text.end(), adapter), end; it != end; ++it) {
        if ((*it)[1] != key) continue;
        for (int entry : numberList((*it)[2])) {
            auto found = subTests.find(entry);
            // An entry missing from the test list is an error in the data; passing over it would
            // quietly shorten the run.
            if (found == subTests.end()) throw std::runtime_error("entry " + std::to_string(entry) + " is not in the test list");
            out.insert(out.end(), found->second.begin(), found->second.end());
        }
    }
    return out;
}

bool asksForACable(int number) {
    // The PME tests have the person cable the port to the repeater station,
    // pull and plug it, at their own questions.
    if (number == 1502 || number == 1503) return true;
    // The hundreds name the test group: 1604 / 100 is 16.
    switch (number / 100) {
    case 9: case 10: case 11: case 16: case 17: case 21: case 22: return true;
    default: return false;
    }
}

HxDgCallbacks callbacks(const std::string& adapter) {
    // The lamps are looked up by this name when a question comes, so a later call redirects tables
    // handed out earlier too. Text already kept stays.
    g_adapter = adapter;
    HxDgCallbacks cb{};
    cb.Print = cb.LogPrint = cb.ResultPrint = keepPrint;
    cb.Question = person;
    return cb;
}

std::string& printed() { return g_printed; }

}  // namespace benchperson
