// A benchmark's own shared-memory names: the adapter claims and the engine
// lock live in shared memory under NICPROBE_SHM_PREFIX, and a program or a
// benchmark running beside this one with the default names would hold the
// same adapters. Unless the caller chose a prefix, the benchmark takes one of
// its own and removes its objects when it ends.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class PrivateShm {
public:
    PrivateShm() {
        if (getenv("NICPROBE_SHM_PREFIX")) return;
        prefix_ = "np-bench-" + std::to_string(getpid());
        setenv("NICPROBE_SHM_PREFIX", prefix_.c_str(), 1);
    }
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
