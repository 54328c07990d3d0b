// One two-port adapter per family, at device 2 + index: descriptor rings on
// the XMAC, descriptor rings on the GMAC, list elements; and the machine that
// holds them, every port cabled alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "loopslots.h"
#include "machinejson.h"

namespace familyboards {

struct Board {
    const char* name;
    const char* chip;
    const char* phy;
};

inline const Board kBoards[] = {
    {"xi", "0x0A", "xmac-internal"},
    {"g1", "0xB1", "gm-copper"},
    {"b3", "0xB3", "gm-copper"},
};
constexpr size_t kBoardCount = sizeof kBoards / sizeof kBoards[0];

inline std::string machine(loopslots::Cabling cabling) {
    using loopslots::Cabling;
    std::vector<machinejson::Adapter> adapters;
    for (size_t i = 0; i < kBoardCount; ++i) {
        const Board& b = kBoards[i];
        machinejson::Adapter a{b.name, uint32_t(2 + i), b.chip, b.phy, {}};
        for (unsigned p = 0; p < 2; ++p) {
            switch (cabling) {
            case Cabling::PortToPort: a.cables.push_back(std::string("port:") + b.name + "/" + (p ? "0" : "1")); break;
            case Cabling::Repeater: a.cables.push_back("repeater"); break;
            case Cabling::None: a.cables.push_back("none"); break;
            case Cabling::Wrap: a.cables.push_back("wrap"); break;
            }
        }
        adapters.push_back(a);
    }
    return machinejson::machine(adapters);
}

}  // namespace familyboards
