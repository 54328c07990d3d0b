/*
 * Decides whether a received frame or a link change is a wake-up, working from the registers and
 * pattern RAM held in the adapter's register store. controlWrite keeps the control word that says
 * which units are on; receive and linkChanged read it back at each event, so that word is what
 * ties them together. A hit goes through wake, which latches the status bit first and then, if
 * enabled, raises PME status in configuration space. On the Xmac family all three do nothing.
 */
#include "sim/wol.h"

#include <algorithm>

#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/sim.h"

namespace sim {
namespace wol {
namespace {

constexpr uint32_t kCtrl = 0x0F20, kPortStride = 0x80, kEarlyOffset = 0x20;
constexpr uint32_t kMatchCtrl = 2, kMatchRes = 3, kAddrLow = 4, kAddrHigh = 8, kLenLow = 0x10, kLenHigh = 0x14;
constexpr uint32_t kPatternRam = 0x1000, kPatternRamStride = 0x400, kEntries = 128;
constexpr uint16_t kPairs = 0x0FFF, kClearStatus = 0x1000;
constexpr uint16_t kPatternOn = 1u << 1, kMagicOn = 1u << 3, kLinkOn = 1u << 5;
constexpr uint16_t kPmePattern = 1u << 7, kPmeMagic = 1u << 9, kPmeLink = 1u << 11;
constexpr uint16_t kStatusFrame = 1u << 13, kStatusMagic = 1u << 14, kStatusLink = 1u << 15;
constexpr uint16_t kCfgPmCsr = 0x4C, kPmeEnable = 0x0100, kPmeStatus = 0x8000;
constexpr unsigned kPatterns = 7, kMagicRepeats = 16;

bool hasWol(const AdapterModel& m) { return m.personality().family != Family::Xmac; }
// This revision differs twice: its registers sit 0x20 higher, and its patterns span all 128
// entries because the length registers are not consulted.
bool early(const AdapterModel& m) { return m.personality().chip == 0xB0 && m.personality().chipRev == 0; }

// The status bit is latched even when no PME follows. b starts zeroed, so bytes the read does not
// fill count as PME disabled; the enable, bit 8 of the word, is bit 0 of b[1].
void wake(AdapterModel& m, uint32_t ctrl, uint16_t status, bool pme) {
    m.save(ctrl, 2, m.load(ctrl, 2) | status);
    if (!pme || (!faultTableEmpty() && m.faultOn(".wol.no-pme"))) return;
    uint8_t b[2] = {};
    configRead(m.loc.bus, m.loc.device, m.loc.function, kCfgPmCsr, b, 2);
    if (b[1] & (kPmeEnable >> 8)) configRaise(m.loc.bus, m.loc.device, m.loc.function, kCfgPmCsr, 2, kPmeStatus);
}

bool isMagic(const AdapterModel& m, uint32_t ctrl, const std::vector<uint8_t>& f) {
    uint8_t addr[6];
    const uint32_t low = m.load(ctrl + kAddrLow, 4), high = m.load(ctrl + kAddrHigh, 2);
    for (unsigned i = 0; i < 4; ++i) addr[i] = uint8_t(low >> (8 * i));
    for (unsigned i = 0; i < 2; ++i) addr[4 + i] = uint8_t(high >> (8 * i));
    // 6 + 6 x 16 = 102 bytes, so a shorter frame never enters the loop. Each offset is tried
    // because the FF run may be longer than six: with seven and an address that is not all FF,
    // offset 0 fails on the address and offset 1 matches.
    const size_t need = 6 + 6 * kMagicRepeats;
    for (size_t at = 0; at + need <= f.size(); ++at) {
        if (!std::all_of(f.begin() + long(at), f.begin() + long(at + 6), [](uint8_t b) { return b == 0xFF; })) continue;
        bool all = true;
        for (unsigned r = 0; r < kMagicRepeats && all; ++r)
            all = std::equal(addr, addr + 6, f.begin() + long(at + 6 + 6 * r));
        if (all) return true;
    }
    return false;
}

bool patternMatches(const AdapterModel& m, unsigned port, uint32_t ctrl, unsigned id, const std::vector<uint8_t>& f) {
    uint32_t length = kEntries;
    if (!early(m)) {
        const uint32_t word = m.load(ctrl + (id < 4 ? kLenLow : kLenHigh), 4);
        // For id 5 this takes byte 1 of the high length word; 0x3F there means 64 entries. A byte
        // of 0xFF would give 256, which the loop bound cuts to the 128 entries the RAM holds.
        length = ((word >> (8 * (id % 4))) & 0xFF) + 1;
    }
    const uint32_t ram = kPatternRam + port * kPatternRamStride;
    bool compared = false;
    for (uint32_t i = 0; i < std::min(length, kEntries); ++i) {
        const uint32_t low = m.load(ram + 8 * i, 4), high = m.load(ram + 8 * i + 4, 4);
        if (!((high >> (24 + id)) & 1)) continue;
        const uint8_t want = uint8_t(id < 4 ? low >> (8 * id) : high >> (8 * (id - 4)));
        // A compared byte beyond the end of the frame is a mismatch; entries without the mask bit
        // may lie beyond it.
        if (i >= f.size() || f[i] != want) return false;
        compared = true;
    }
    // A pattern with no mask bit set within its length compares nothing and must not match every
    // frame.
    return compared;
}

}  // namespace

// Port 1 is at 0x0FA0, or at 0x0FC0 on the early revision.
uint32_t controlOffset(const AdapterModel& m, unsigned port) {
    return kCtrl + port * kPortStride + (early(m) ? kEarlyOffset : 0);
}

bool controlWrite(AdapterModel& m, uint32_t offset, unsigned width, uint32_t value) {
    if (width != 2 || offset < kCtrl || offset >= kPatternRam || !hasWol(m)) return false;
    unsigned port = 0;
    while (port < m.personality().ports && controlOffset(m, port) != offset) ++port;
    if (port == m.personality().ports) return false;
    uint16_t now = uint16_t(m.load(offset, 2));
    const uint16_t pairs = uint16_t(applyPairs(now & kPairs, value, 0xFFF));
    // Only status bits 13 to 15 are carried over; bit 12 is a command and is never stored.
    uint16_t status = now & ~kPairs & ~kClearStatus;
    if (value & kClearStatus) {
        status = 0;
        m.save(offset + kMatchRes, 1, 0);
    }
    m.save(offset, 2, status | pairs);
    // Set here and not taken back when the units go off: it is a quick test for linkChanged, and
    // the control word still decides.
    if (pairs & (kPatternOn | kMagicOn | kLinkOn)) m.wolActive = true;
    return true;
}

uint32_t receive(AdapterModel& m, unsigned port, const std::vector<uint8_t>& wire) {
    if (!hasWol(m) || port >= m.personality().ports) return 0;
    const uint32_t ctrl = controlOffset(m, port);
    const uint16_t c = uint16_t(m.load(ctrl, 2));
    // The magic-packet unit comes before the pattern unit's early returns, so it works with
    // patterns off. Its hit shows in the status bit, not in the returned ids.
    if ((c & kMagicOn) && isMagic(m, ctrl, wire)) wake(m, ctrl, kStatusMagic, c & kPmeMagic);
    if (!(c & kPatternOn)) return 0;
    if (!faultTableEmpty() && m.faultOn(".wol.pattern-miss")) return 0;
    const uint32_t enabled = m.load(ctrl + kMatchCtrl, 1);
    uint32_t matched = 0;
    for (unsigned id = 0; id < kPatterns; ++id)
        if ((enabled >> id) & 1 && patternMatches(m, port, ctrl, id, wire)) matched |= 1u << id;
    if (!matched) return 0;
    // Ids gather in the match result over several frames until a write with bit 12 clears them;
    // the return value holds this frame's ids alone.
    m.save(ctrl + kMatchRes, 1, m.load(ctrl + kMatchRes, 1) | matched);
    wake(m, ctrl, kStatusFrame, c & kPmePattern);
    return matched;
}

void linkChanged(AdapterModel& m, unsigned port) {
    if (!m.wolActive || !hasWol(m) || port >= m.personality().ports) return;
    if (!faultTableEmpty() && m.faultOn(".wol.no-link-wake")) return;
    const uint32_t ctrl = controlOffset(m, port);
    const uint16_t c = uint16_t(m.load(ctrl, 2));
    if (c & kLinkOn) wake(m, ctrl, kStatusLink, c & kPmeLink);
}

}  // namespace wol
}  // namespace sim
