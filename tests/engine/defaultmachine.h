// Tests on the default machine (data/machine.json): the engine started and
// one adapter selected by its name in the description, from a listing of
// our vendor's ids as the program makes it; at the end no fault is left and
// the engine is shut down.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/probeengine.h"
#include "sim/description.h"
#include "sim/sim.h"

namespace defaultmachine {

template <class Case>
class Test : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { sim::bootFromFile(NP_SOURCE_DIR "/data/machine.json"); }
    void TearDown() override {
        sim::clearFaults();
        if (started) HxDgCoreDeinit();
    }
    // The machine booted last; fatal failures when the adapter is missing or
    // cannot be selected. Its description lands in `a`.
    void startAndSelect(const std::string& name) {
        for (const auto& d : sim::description().adapters)
            if (d.name == name) a = &d;
        ASSERT_NE(a, nullptr) << name;
        ASSERT_EQ(HxDgCoreInit(), 0);
        started = true;
        const HxDgPciIdPair ids[] = {{0x1D5A, 0}, {0, 0}};
        HxDgCardInfo* card = HxDgListCards(ids);
        ASSERT_NE(card, nullptr);
        while (card->VendorId && !(card->Bus == a->loc.bus && card->Device == a->loc.device)) ++card;
        ASSERT_NE(card->VendorId, 0u) << name;
        ASSERT_EQ(HxDgSelectCard(card), 0) << name;
    }

    const sim::AdapterDesc* a = nullptr;
    bool started = false;
};

}  // namespace defaultmachine
