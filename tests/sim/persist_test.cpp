// Non-volatile contents survive a new boot of the machine, and a crash in the
// middle of writing them leaves the old contents whole.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/registry.h"
#include "sim/sim.h"
#include "simtest.h"
#include "tests/common/teststate.h"

namespace {

void vpdWrite(uint32_t address, uint32_t value) {
    uint8_t d[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    ASSERT_TRUE(sim::configWrite(0, 2, 0, 0x54, d, 4));
    uint8_t a[2] = {uint8_t(address), uint8_t(0x80 | address >> 8)};
    ASSERT_TRUE(sim::configWrite(0, 2, 0, 0x52, a, 2));
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> temporaries(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::strstr(e->d_name, ".tmp.")) out.push_back(e->d_name);
    if (d) closedir(d);
    return out;
}

class Persist : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = nptest::stateDir() + "/persist";
        sim::bootFromText(simtest::kMachine, dir_);
    }
    std::string dir_;
};

TEST_F(Persist, VpdWritesSurviveANewBoot) {
    std::vector<uint8_t> before = sim::vpdContents("g1");
    vpdWrite(0xF0, 0x31323334);
    sim::bootFromText(simtest::kMachine, dir_);
    std::vector<uint8_t> after = sim::vpdContents("g1");
    EXPECT_EQ(std::string(after.begin() + 0xF0, after.begin() + 0xF4), "4321");
    // Another state directory is another machine's memory.
    sim::bootFromText(simtest::kMachine, dir_ + "-other");
    EXPECT_EQ(sim::vpdContents("g1"), before);
}

TEST_F(Persist, RegistryWritesSurviveANewBoot) {
    plat::RegKey* k = nullptr;
    ASSERT_EQ(plat::regOpenKey(plat::RegRoot::LocalMachine, "Software\\FELDRUN\\HWACCESS\\Parameters", true, &k), 0u);
    uint32_t level = 5;
    ASSERT_EQ(plat::regSetValue(k, "DebugLevel", plat::kRegDword, &level, 4), 0u);
    plat::regCloseKey(k);
    sim::bootFromText(simtest::kMachine, dir_);
    ASSERT_EQ(plat::regOpenKey(plat::RegRoot::LocalMachine, "SOFTWARE\\feldrun\\HWACCESS\\Parameters", false, &k), 0u);
    uint32_t got = 0, size = 4, type = 0;
    EXPECT_EQ(plat::regQueryValue(k, "DebugLevel", &type, &got, &size), 0u);
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(type, uint32_t(plat::kRegDword));
    plat::regCloseKey(k);
    // The description's own values are there as well.
    EXPECT_EQ(plat::regOpenKey(plat::RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\TcpIp\\Linkage",
                               false, &k), 0u);
    plat::regCloseKey(k);
}

TEST_F(Persist, CrashBeforeRenameLeavesTheOldContentsWhole) {
    vpdWrite(0xF0, 0x41414141);
    std::string file = dir_ + "/vpd-g1.bin";
    std::string saved = fileText(file);
    ASSERT_EQ(saved.size(), 256u);
    sim::setFault("state.crash-before-rename", 1);
    vpdWrite(0xF0, 0x42424242);
    EXPECT_EQ(sim::vpdContents("g1")[0xF0], 'B');  // the running EEPROM has it
    EXPECT_EQ(fileText(file), saved);              // the file is the old one, whole
    EXPECT_EQ(temporaries(dir_).size(), 1u);       // and the crash left its temporary
    sim::bootFromText(simtest::kMachine, dir_);
    EXPECT_EQ(sim::vpdContents("g1")[0xF0], 'A');
    EXPECT_TRUE(temporaries(dir_).empty());
    // The fault counted one write: the next one goes through.
    vpdWrite(0xF0, 0x43434343);
    EXPECT_EQ(fileText(file)[0xF0], 'C');
}

// A registry.json entry that does not have the shape the machine writes is
// reported and left out; the machine starts with the entries that are sound.
TEST_F(Persist, BadRegistryEntriesAreLeftOut) {
    const char* const good =
        R"({"root": "HKLM", "path": "Software\\FELDRUN\\HWACCESS\\Parameters", "name": "DebugLevel",)"
        R"( "type": 4, "data": "05000000"})";
    const char* const bad[] = {
        R"(5)",
        R"({"root": 5, "path": "a", "name": "b", "type": 4, "data": "00"})",
        R"({"root": "HKLM", "path": ["a"], "name": "b", "type": 4, "data": "00"})",
        R"({"root": "HKLM", "path": "a", "name": null, "type": 4, "data": "00"})",
        R"({"root": "HKLM", "path": "a", "name": "b", "type": "4", "data": "00"})",
        R"({"root": "HKLM", "path": "a", "name": "b", "type": -1, "data": "00"})",
        R"({"root": "HKLM", "path": "a", "name": "b", "type": 4294967300, "data": "00"})",
        R"({"root": "HKLM", "path": "a", "name": "b", "type": 4, "data": 5})",
        R"({"root": "HKLM", "path": "a", "name": "b", "type": 4, "data": "0g"})",
        R"({"root": "HKLM", "path": "a", "name": "b", "type": 4})",
    };
    for (const char* entry : bad) {
        std::ofstream(dir_ + "/registry.json") << "[" << entry << ",\n" << good << "]\n";
        ASSERT_NO_THROW(sim::bootFromText(simtest::kMachine, dir_)) << entry;
        plat::RegKey* k = nullptr;
        ASSERT_EQ(plat::regOpenKey(plat::RegRoot::LocalMachine, "Software\\FELDRUN\\HWACCESS\\Parameters", false, &k),
                  0u) << entry;
        uint32_t got = 0, size = 4, type = 0;
        EXPECT_EQ(plat::regQueryValue(k, "DebugLevel", &type, &got, &size), 0u) << entry;
        EXPECT_EQ(got, 5u) << entry;
        plat::regCloseKey(k);
        EXPECT_NE(plat::regOpenKey(plat::RegRoot::LocalMachine, "a", false, &k), 0u) << "left out: " << entry;
    }
}

// A boot removes the temporaries of writers that are gone (a dead process,
// and this process, which writes nothing while it boots) and keeps those of a
// process still running, whose rename would otherwise fail.
TEST_F(Persist, BootKeepsTheTemporariesOfLiveWriters) {
    pid_t live = fork();
    if (live == 0) {
        pause();
        _exit(0);
    }
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string liveTemp = "vpd-g1.bin.tmp." + std::to_string(live);
    const std::string deadTemp = "vpd-g1.bin.tmp." + std::to_string(dead);
    const std::string ownTemp = "registry.json.tmp." + std::to_string(getpid());
    for (const std::string& name : {liveTemp, deadTemp, ownTemp}) std::ofstream(dir_ + "/" + name) << "partial";
    sim::bootFromText(simtest::kMachine, dir_);
    std::vector<std::string> left = temporaries(dir_);
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
    EXPECT_EQ(left, std::vector<std::string>{liveTemp});
    sim::bootFromText(simtest::kMachine, dir_);
    EXPECT_TRUE(temporaries(dir_).empty()) << "its writer is gone now";
}

// Someone who plants a link under the temporary's name gets nothing written
// through it: the temporary is created afresh, the state file is written.
TEST_F(Persist, LinkUnderTheTemporaryNameIsNotFollowed) {
    const std::string victim = dir_ + "-victim";
    std::ofstream(victim) << "keep";
    const std::string temp = dir_ + "/vpd-g1.bin.tmp." + std::to_string(getpid());
    ASSERT_EQ(symlink(victim.c_str(), temp.c_str()), 0);
    vpdWrite(0xF0, 0x44444444);
    EXPECT_EQ(fileText(victim), "keep");
    EXPECT_EQ(fileText(dir_ + "/vpd-g1.bin").substr(0xF0, 4), "DDDD");
    struct stat st;
    ASSERT_EQ(lstat((dir_ + "/vpd-g1.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(temporaries(dir_).empty());
    std::remove(victim.c_str());
}

// A state directory someone else could write into is refused, naming it,
// before anything in it is read; the running machine stays.
TEST_F(Persist, StateDirectoryOthersCanWriteIsRefused) {
    struct Case {
        const char* what;
        mode_t mode;
        uid_t owner;  // 0: this user
        const char* problem;
    };
    const Case cases[] = {
        {"group may write", 0770, 0, "group or by others"},
        {"others may write", 0703, 0, "group or by others"},
        {"another user's", 0700, 4242, "another user"},
    };
    for (const Case& c : cases) {
        const std::string dir = dir_ + "-" + simtest::caseName(c.what);
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << c.what;
        ASSERT_EQ(chmod(dir.c_str(), c.mode), 0) << c.what;
        if (c.owner && chown(dir.c_str(), c.owner, c.owner) != 0) {
            rmdir(dir.c_str());
            continue;  // only the superuser can give a directory away
        }
        try {
            sim::bootFromText(simtest::kMachine, dir);
            ADD_FAILURE() << c.what << ": booted";
        } catch (const sim::StateDirError& e) {
            EXPECT_EQ(e.dir(), dir);
            EXPECT_NE(std::string(e.what()).find(dir), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
        EXPECT_EQ(sim::stateDir(), dir_) << c.what << ": the running machine stays";
        rmdir(dir.c_str());
    }
    // The owner's own directory, even one it made readable, is fine.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    EXPECT_NO_THROW(sim::bootFromText(simtest::kMachine, dir_));
}

TEST_F(Persist, StateFileOfAnotherSizeIsNotTaken) {
    std::ofstream(dir_ + "/vpd-g1.bin", std::ios::binary) << "short";
    sim::bootFromText(simtest::kMachine, dir_);
    std::vector<uint8_t> e = sim::vpdContents("g1");
    EXPECT_EQ(e.size(), 256u);
    EXPECT_EQ(e[0], 0x82);
}

}  // namespace
