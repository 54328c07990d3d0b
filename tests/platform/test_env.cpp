// Run outside tests/isolate.sh, the tests would share the shared-memory names
// of the real machine; give them names of their own and remove them at the end.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/section.h"

namespace {

struct OwnShmPrefix {
    bool own = false;
    OwnShmPrefix() {
        if (std::getenv("NICPROBE_SHM_PREFIX")) return;
        std::string prefix = "npt-direct-" + std::to_string(getpid());
        setenv("NICPROBE_SHM_PREFIX", prefix.c_str(), 1);
        own = true;
    }
    ~OwnShmPrefix() {
        if (own) shm_unlink(plat::sectionObjectName("services").c_str());
    }
} g_ownPrefix;

}  // namespace
