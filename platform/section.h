// Named data sections shared by all processes of one simulated machine, each
// with a robust process-shared lock. They live in POSIX shared memory created
// owner-only (mode 0600). Names take the prefix of NICPROBE_SHM_PREFIX (default
// "nicprobe"), so that tests can run side by side; the variable is read once,
// at the process's first use of a section name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

struct Section;

// The shared-memory object name for `name`: "/" + prefix + "-" + name.
std::string sectionObjectName(const char* name);

// Opens the section, creating it when it does not exist. The creator zero-fills
// the data and calls `init` (may be null) before any other process can use it.
// A section whose creator died before it was ready is removed and made again.
// Returns null on failure and sets *err (when given) to a system error number.
Section* sectionOpen(const char* name, size_t dataSize, void (*init)(void* data), uint32_t* err = nullptr);
void* sectionData(Section* s);
// Unmaps the section in this process. With `remove`, also removes the name so
// that the next open creates a fresh section.
void sectionClose(Section* s, bool remove);
// Removes the section's name now, so that the next open creates a fresh
// section, while this process keeps its mapping (and may still hold the lock)
// until sectionClose. A section retired under its lock is thus never found
// again by name once the lock is free. Both leave the name alone once it
// leads to another section (made after this one's name was removed).
void sectionRemoveName(Section* s);

// The section's lock: a robust mutex. When its owner died while holding it, the
// next taker gets it (and sectionLock returns true to say the data may be
// inconsistent), so a dead process never blocks anybody.
bool sectionLock(Section* s);
void sectionUnlock(Section* s);

// Whether the process with this id still exists (for freeing what dead
// processes left behind).
bool processAlive(uint32_t pid);
uint32_t currentProcessId();

}  // namespace plat
