// A benchmark's own shared-memory names: the adapter claims and the engine
// lock live in shared memory under NICPROBE_SHM_PREFIX, and a program or a
// benchmark running beside this one with the default names would hold the
// same adapters. Unless the caller chose a prefix, the benchmark takes one of
// its own and removes its objects when it ends.
//
// The access library attaches to its shared section when it is loaded, before
// any constructor of the benchmark runs (and the C library sets the
// environment up again after the program's pre-initialisation, so a variable
// set there is lost). Without a prefix from the caller, the program's
// pre-initialisation starts it again at once, before any library has run,
// with a prefix of its own in the environment; that process removes the
// objects when it ends. Attached to the default names, a benchmark would share
// the adapters with any program beside it, and wait for ever on a section
// whose holder died inside it.
#pragma once
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace privateshm {
inline constexpr char kOwned[] = "NP_BENCH_OWNS_SHM_PREFIX=";
inline void restartWithPrefix(int, char** argv, char** envp) {
    static char prefix[64], owned[64];
    static char* env[1024];
    size_t n = 0;
    for (char** e = envp; *e; ++e) {
        if (strncmp(*e, "NICPROBE_SHM_PREFIX=", 20) == 0 || strncmp(*e, kOwned, sizeof kOwned - 1) == 0) return;
        if (n + 3 >= sizeof env / sizeof env[0]) return;  // an environment too large: the default names
        env[n++] = *e;
    }
    snprintf(prefix, sizeof prefix, "NICPROBE_SHM_PREFIX=np-bench-%d", int(getpid()));
    snprintf(owned, sizeof owned, "%snp-bench-%d", kOwned, int(getpid()));
    env[n++] = prefix;
    env[n++] = owned;
    env[n] = nullptr;
    execve("/proc/self/exe", argv, env);  // returns only when it failed: the default names
}
// Included by one source file of each benchmark program.
__attribute__((section(".preinit_array"), used)) inline void (*const g_restart)(int, char**, char**) = restartWithPrefix;

// The prefix this process took (its objects are removed at the end), empty
// when the caller chose one.
inline std::string ownedPrefix() {
    const char* owned = getenv("NP_BENCH_OWNS_SHM_PREFIX");
    const char* prefix = getenv("NICPROBE_SHM_PREFIX");
    return owned && prefix && strcmp(owned, prefix) == 0 ? owned : "";
}
}  // namespace privateshm

class PrivateShm {
public:
    PrivateShm() : prefix_(privateshm::ownedPrefix()) {}
    ~PrivateShm() {
        if (prefix_.empty()) return;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec))
            if (entry.path().filename().string().rfind(prefix_ + "-", 0) == 0) std::filesystem::remove(entry.path(), ec);
    }
    PrivateShm(const PrivateShm&) = delete;
    PrivateShm& operator=(const PrivateShm&) = delete;

private:
    std::string prefix_;
};
