// Run outside tests/isolate.sh, the tests would share the shared-memory names
// of the real machine. This runs before the library's own attach step (a
// constructor of higher priority) and gives the process names of its own.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/section.h"

namespace {

bool g_ownPrefix = false;

__attribute__((constructor(101))) void ownShmPrefix() {
    if (std::getenv("NICPROBE_SHM_PREFIX")) return;
    std::string prefix = "npt-direct-" + std::to_string(getpid());
    setenv("NICPROBE_SHM_PREFIX", prefix.c_str(), 1);
    g_ownPrefix = true;
}

__attribute__((destructor(101))) void removeOwnSections() {
    if (g_ownPrefix) shm_unlink(plat::sectionObjectName("services").c_str());
}

}  // namespace
