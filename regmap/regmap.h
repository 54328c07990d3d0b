// The adapters' register maps as data. One map per chip family gives, for
// every register the adapter model declares, its place, width, value after
// reset, the bits software may write and how the register behaves. The
// model builds its reset values, masks and dispatch from these rows, and the
// engine's register check tables are taken from the same rows, so the two
// cannot drift apart. Blocks that repeat (each queue's BMU and RAM buffer
// registers, each port's link registers) are written once as a group of
// rows placed `count` times `stride` apart.
//
// Only constants and the walk over them live here: nothing to link.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace regmap {

enum class Kind : uint8_t {
    Plain,          // stores the writable bits, reads them back
    ReadOnly,       // the device sets it; writes change nothing
    WriteOneClear,  // a 1 written clears that bit; the device sets it
    ClearOnRead,    // a read returns the bits and clears them
    Strobe,         // writing a 1 starts an action; the bits read 0
    SetClear,       // bit pairs: writing bit 2k selects one state, bit 2k+1
                    // the other; the bit of the selected state reads 1
    Counter,        // the device counts it by itself; writes load it
    Command,        // a write with a side effect of its own
};

struct Row {
    uint16_t offset;  // in the register window (within its group: from the group's base)
    uint8_t width;    // bytes: 1, 2 or 4
    uint32_t reset;
    uint32_t writable;
    Kind kind;
    const char* name;
    // For the register checks: bits a check must neither write on their own
    // nor expect to hold still (resets, strobes, bits the device changes,
    // reserved bits), and the value the check writes between its bit tests
    // (0: the value the register held before).
    uint32_t untested = 0;
    uint32_t restore = 0;
};

// The bits a register check walks as writable, and those it expects to
// ignore writes; the rest of the register's width is left alone.
constexpr uint32_t widthBits(unsigned bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }
constexpr uint32_t checkedWritable(const Row& r, uint32_t limit) {
    return r.kind == Kind::Strobe || r.kind == Kind::ClearOnRead || r.kind == Kind::WriteOneClear
               ? 0
               : r.writable & limit & ~r.untested;
}
constexpr uint32_t checkedReadOnly(const Row& r, uint32_t limit) {
    return r.kind == Kind::Strobe || r.kind == Kind::ClearOnRead || r.kind == Kind::WriteOneClear
               ? 0
               : widthBits(r.width) & ~(r.writable & limit) & ~r.untested;
}

// One instance of a group as the register checks name it: a prefix before
// the row's name and the link (port) it belongs to, -1 for none.
struct Instance {
    const char* prefix;
    int8_t link;
};

// A block of rows placed `count` times: instance i starts at base + i * stride.
// `limit` narrows the writable bits of every row of the block (buffer RAM
// addresses are as wide as the family's RAM).
struct Group {
    const char* name;
    const Row* rows;
    size_t size;
    uint16_t base;
    uint16_t count;
    uint16_t stride;
    uint32_t limit;
    const Instance* instances = nullptr;  // `count` entries; null: numbered instances of `link`
    int8_t link = -1;                     // without instances: the link of them all, -1 for none
    bool resetChecked = true;             // walked by the reset-value and access check
};

// The window into the function's PCI configuration space: configuration
// register c appears at mirrorBase + c.
struct Map {
    const char* family;
    const Row* rows;
    size_t size;
    const Group* groups;
    size_t groupCount;
    uint16_t mirrorBase;
    uint16_t mirrorSize;
};

template <typename T, size_t N>
constexpr size_t countOf(const T (&)[N]) {
    return N;
}

// A family's groups: the blocks it shares with other families, then its own,
// joined at compile time so that a shared block is written once.
template <size_t N, size_t M>
constexpr std::array<Group, N + M> joined(const Group (&shared)[N], const Group (&own)[M]) {
    std::array<Group, N + M> all{};
    for (size_t i = 0; i < N; ++i) all[i] = shared[i];
    for (size_t i = 0; i < M; ++i) all[N + i] = own[i];
    return all;
}

constexpr uint32_t placedOffset(const Group& g, unsigned instance, const Row& r) {
    return uint32_t(g.base) + instance * uint32_t(g.stride) + r.offset;
}

// Calls visit(row, window offset, instance, writable limit) for every
// register of the map: its own rows, then each group at each instance.
template <typename Visit>
void forEachPlacedRow(const Map& m, Visit&& visit) {
    for (size_t i = 0; i < m.size; ++i) visit(m.rows[i], uint32_t(m.rows[i].offset), 0u, ~0u);
    for (size_t g = 0; g < m.groupCount; ++g)
        for (unsigned n = 0; n < m.groups[g].count; ++n)
            for (size_t i = 0; i < m.groups[g].size; ++i)
                visit(m.groups[g].rows[i], placedOffset(m.groups[g], n, m.groups[g].rows[i]), n, m.groups[g].limit);
}

}  // namespace regmap
