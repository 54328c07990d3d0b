// The fault table: named faults with integer values (0 = not set), filled
// from the description's "faults" and changed by tests. The names and what
// each value means are the table kFaultNames in faults.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct FaultName {
    const char* name;  // per-adapter faults are named "<adapter>" + name
    bool perAdapter;
    const char* meaning;
};
const std::vector<FaultName>& faultNames();

// Whether `name` is a fault of a machine with these adapters.
bool isFaultName(const std::string& name, const std::vector<std::string>& adapters);

// The table itself (process-wide, thread-safe). Callers in sim/ check names
// before they set them.
void faultTableReset();
void faultTableSet(const std::string& name, int64_t value);
int64_t fault(const std::string& name);
inline bool faultOn(const std::string& name) { return fault(name) != 0; }
// Faults that count events ("the next N requests fail"): a positive value
// fails this event and counts down; a negative value fails every event.
bool takeCountedFault(const std::string& name);
// Changes whenever a fault is set, cleared or counted down: lets a model
// that polls faults at every access keep what it found until then.
uint64_t faultTableVersion();
// No fault is set (read without the table's lock: the per-frame paths look
// here before they name their faults).
bool faultTableEmpty();

}  // namespace sim
