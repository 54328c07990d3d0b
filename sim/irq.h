// The interrupt and hardware-error sources of an adapter. The units latch
// their conditions in the model's state (AdapterModel::raiseIrq,
// raiseHwErrorHeld); "IRQ source" shows the latched bits and, in bit 31, any
// hardware-error source under the hardware-error mask; the interrupt mask
// gates only the interrupt line. Each bit stays until the unit that raised it
// is acknowledged at its own register (or the chip is reset).
//
// Here: the acknowledges that reach units which have no register function of
// their own in the model, and the broken units of the hardware-error faults,
// which raise their condition again after every acknowledge.
#pragma once
#include <cstdint>

namespace sim {

class AdapterModel;

// The bits the broken units of a model raise, found again only when the
// fault table has changed (the catch-up runs at every register access).
struct IrqFaults {
    uint64_t version = ~0ull;
    uint32_t bits = 0;
};

// Raises the conditions of the units a fault has broken (with the lock held).
void irqCatchUp(AdapterModel& m);
// A register write has reached the window: clears the hardware-error bits it
// acknowledges (with the lock held).
void irqObserveWrite(AdapterModel& m, uint32_t offset, unsigned width, uint32_t value);
// Whether irqObserveWrite looks at a write there (the model asks once per
// offset, when it builds its register table).
bool irqWatchesWrite(uint32_t offset, unsigned width);

// The hardware-error source bit of a condition in an adapter's layout (0 when
// the family has no such unit); `condition` is a fault name without the
// adapter, e.g. ".hwerr.ram-read-parity". For tests and the fault table.
uint32_t hwErrorBitOf(const AdapterModel& m, const char* condition);

}  // namespace sim
