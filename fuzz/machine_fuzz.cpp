// The machine description: any text either becomes a machine description
// or is refused with a DescriptionError naming the file and the place.
// Anything else leaving the parser (another exception, a crash, a leak)
// is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/description.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        sim::MachineDesc m = sim::parseDescription(text, "fuzz.json");
        (void)m;
    } catch (const sim::DescriptionError&) {
    }
    return 0;
}
