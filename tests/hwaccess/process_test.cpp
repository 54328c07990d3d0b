// Sessions and claims across real processes: each peer is a separate program
// that loads libhwaccess (its attach step runs at start, its detach step at a
// normal exit) on the simulated machine described by kMachine. This test
// program itself does not load the library, so it is never one of the
// processes counted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "hwaccess/hxdgshared.h"
#include "platform/section.h"
#include "platform/service.h"
#include "platform/winerr.h"

namespace {

// One adapter the device installer lists, at bus 0 device 2; its network
// driver hands the adapter over itself only when told, so a claim disables
// its node.
const char* const kMachine = R"({
  "adapters": [
    {"name": "g1", "bus": 0, "device": 2, "slot": 2, "chip": "0xB0", "subsystem": "0x4321",
     "ports": [{"mac": "02:1D:5A:00:00:11"}],
     "ip": {"address": "127.0.21.1", "mask": "255.255.0.0"},
     "instanceId": "{6A1F3B20-1002-4C00-9A00-00005A100002}"}
  ],
  "devices": [
    {"name": "host", "kind": "host-bridge", "bus": 0, "device": 0, "vendor": "0x1C0A", "deviceId": "0x0100"}
  ]
})";

// A peer process, talked to through its stdin and stdout.
class Peer {
public:
    explicit Peer(const std::string& machineFile) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            setenv("NICPROBE_MACHINE", machineFile.c_str(), 1);
            execl(HWACCESS_PEER, HWACCESS_PEER, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = fdopen(toChild[1], "w");
        out_ = fdopen(fromChild[0], "r");
    }
    ~Peer() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (in_) fclose(in_);
        if (out_) fclose(out_);
    }

    // Sends one command and returns the peer's answer line ("" when it ended).
    std::string ask(const std::string& command) {
        if (!in_ || !out_) return "";
        std::fprintf(in_, "%s\n", command.c_str());
        std::fflush(in_);
        char line[256];
        if (!std::fgets(line, sizeof line, out_)) return "";
        std::string s = line;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // The number at the end of the answer to `command` (after its name).
    uint32_t number(const std::string& command, int field = 1) {
        std::istringstream words(ask(command));
        std::string w;
        for (int i = 0; i <= field && words >> w; ++i) {
        }
        return uint32_t(std::strtoul(w.c_str(), nullptr, 10));
    }
    uint32_t init() {
        std::istringstream words(ask("init"));
        std::string name;
        uint32_t result = 99, handle = 0;
        words >> name >> result >> handle;
        EXPECT_EQ(result, 0u) << "HxDgInit in the peer";
        return handle;
    }
    // Ends the peer with "exit" or "crash"; true when it ended as asked.
    bool end(const char* how) {
        std::fprintf(in_, "%s\n", how);
        std::fflush(in_);
        int status = 0;
        waitpid(pid_, &status, 0);  // also reaps it, so the process id is free
        waited_ = true;
        return std::string(how) == "exit" ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                                          : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

class Processes : public ::testing::Test {
protected:
    void SetUp() override {
        const char* state = std::getenv("NICPROBE_STATE_DIR");
        machineFile = std::string(state && *state ? state : "/tmp") + "/hwaccess-process-machine.json";
        std::ofstream(machineFile) << kMachine;
    }
    void TearDown() override { std::remove(machineFile.c_str()); }
    bool serviceExists() {
        plat::ServiceStatus st{};
        return plat::scQueryService("hwaccdrv", &st) == plat::kErrSuccess;
    }
    std::string machineFile;
};

TEST_F(Processes, HandlesAreUniqueAndEachProcessKnowsOnlyItsOwn) {
    Peer a(machineFile), b(machineFile);
    uint32_t ha = a.init(), hb = b.init();
    EXPECT_NE(ha, 0u);
    EXPECT_NE(hb, 0u);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(a.number("lasterror"), 0u);
    EXPECT_EQ(b.ask("use " + std::to_string(ha)), "use " + std::to_string(ha));
    EXPECT_EQ(b.number("lasterror"), 4u) << "a handle of another process is invalid here";
    EXPECT_EQ(b.number("deinit"), 4u);
    EXPECT_EQ(a.number("deinit"), 0u);
}

TEST_F(Processes, SecondProcessGetsTheAdapterOnceTheFirstReleasesIt) {
    Peer a(machineFile), b(machineFile);
    a.init();
    b.init();
    EXPECT_EQ(a.number("select 0 2"), 0u);
    EXPECT_EQ(b.number("select 0 2"), 7u);
    EXPECT_EQ(b.number("selected 0 2"), 1u);
    EXPECT_EQ(b.number("deselect 0 2"), 7u);
    EXPECT_EQ(a.number("deselect 0 2"), 0u);
    EXPECT_EQ(b.number("selected 0 2"), 0u);
    EXPECT_EQ(b.number("select 0 2"), 0u);
}

TEST_F(Processes, ClaimOfAKilledProcessIsFreed) {
    Peer a(machineFile), b(machineFile);
    a.init();
    b.init();
    ASSERT_EQ(a.number("select 0 2"), 0u);
    ASSERT_EQ(b.number("select 0 2"), 7u);
    ASSERT_TRUE(a.end("crash"));
    EXPECT_EQ(b.number("select 0 2"), 0u);
    EXPECT_EQ(b.number("selected 0 2"), 1u);
}

// A process that was already running when the holder died no longer lists
// the adapter as in use.
TEST_F(Processes, ListingDropsTheClaimOfAKilledProcess) {
    Peer a(machineFile), b(machineFile);
    a.init();
    b.init();
    ASSERT_EQ(a.number("select 0 2"), 0u);
    ASSERT_EQ(b.number("selected 0 2"), 1u);
    ASSERT_TRUE(a.end("crash"));
    EXPECT_EQ(b.number("selected 0 2"), 0u);
}

// A process killed at a bad moment in the life of the library's shared
// section (a forked child of this program, which does not load the library,
// stands in for it) does not keep the next processes from starting.
TEST_F(Processes, SectionLeftByAKilledProcessDoesNotStopTheNextStart) {
    struct Case {
        const char* what;
        void (*dies)();
    };
    const Case cases[] = {
        {"the creator, before the section was ready",
         [] { plat::sectionOpen(kHxDgSectionName, sizeof(HxDgSharedSection), [](void*) { kill(getpid(), SIGKILL); }); }},
        {"the last process, between retiring the section and removing its name",
         [] {
             plat::Section* s = plat::sectionOpen(kHxDgSectionName, sizeof(HxDgSharedSection), nullptr);
             if (!s) _exit(1);
             plat::sectionLock(s);
             static_cast<HxDgSharedSection*>(plat::sectionData(s))->Retired = 1;
             kill(getpid(), SIGKILL);
         }},
    };
    for (const Case& c : cases) {
        pid_t child = fork();
        if (child == 0) {
            c.dies();
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.what;
        Peer a(machineFile), b(machineFile);
        EXPECT_NE(a.init(), 0u) << c.what;
        EXPECT_NE(b.init(), 0u) << c.what;
        EXPECT_EQ(a.number("select 0 2"), 0u) << c.what;
        EXPECT_EQ(b.number("selected 0 2"), 1u) << c.what << ": both peers share one fresh section";
        ASSERT_TRUE(a.end("exit"));
        ASSERT_TRUE(b.end("exit"));
    }
}

TEST_F(Processes, LastProcessToUnloadRemovesTheService) {
    Peer a(machineFile), b(machineFile);
    a.init();
    b.init();
    ASSERT_TRUE(serviceExists());
    ASSERT_TRUE(a.end("exit"));
    EXPECT_TRUE(serviceExists()) << "another process still has the library loaded";
    ASSERT_TRUE(b.end("exit"));
    EXPECT_FALSE(serviceExists());
}

TEST_F(Processes, LastLiveProcessRemovesTheServiceAfterAnotherDied) {
    Peer a(machineFile), b(machineFile);
    a.init();
    b.init();
    ASSERT_TRUE(a.end("crash"));
    EXPECT_TRUE(serviceExists());
    ASSERT_TRUE(b.end("exit"));
    EXPECT_FALSE(serviceExists()) << "the dead process is not counted";
}

TEST_F(Processes, ProcessThatNeverOpenedASessionStillCounts) {
    Peer a(machineFile), idle(machineFile);
    a.init();
    ASSERT_EQ(idle.ask("selected 0 2"), "selected -1") << "no session in the idle peer";
    ASSERT_TRUE(a.end("exit"));
    EXPECT_TRUE(serviceExists()) << "the idle peer still has the library loaded";
    ASSERT_TRUE(idle.end("exit"));
    EXPECT_TRUE(serviceExists()) << "the last process never opened the driver, so it leaves the service";
}

}  // namespace
