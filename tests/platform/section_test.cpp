/*
 * Checks shared-memory sections across processes: one-time initialisation, locking, recovery after
 * a creator or lock holder dies, and removal of names. Forked children play the other processes
 * and report through their exit status. The fixture's tests use one section name, so TearDown
 * removes it to let the next test start without an object.
 */
#include "platform/section.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/winerr.h"

namespace {

struct Shared {
    uint32_t initCount;
    uint32_t value;
    uint32_t ownerPid;
};

void initShared(void* data) {
    auto* s = static_cast<Shared*>(data);
    // Counts up from the zero-filled object instead of storing 1, so that a second initialisation
    // would show as 2.
    s->initCount += 1;
    s->value = 0x1234;
}

// Runs `body` in a forked child and returns its exit status (the child
// leaves with _exit, so nothing of the parent's test state runs twice).
template <class Body>
int inChild(Body body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus the signal number, so SIGKILL (9) gives 137 and
    // can't be taken for the small codes the bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SectionTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (section) plat::sectionClose(section, true);
        // Closing with removal covers an open section. The unlink is for tests that leave an
        // object behind without one, such as a refused object, and its failure on a missing name
        // doesn't matter.
        shm_unlink(plat::sectionObjectName(name).c_str());
    }
    plat::Section* open(uint32_t* err = nullptr) {
        return plat::sectionOpen(name, sizeof(Shared), initShared, err);
    }
    const char* name = "section-test";
    plat::Section* section = nullptr;
};

TEST_F(SectionTest, ObjectNameTakesThePrefixAndSanitizes) {
    // The variable has to be set, because a std::string can't be built from null. OwnShmPrefix in
    // test_env.cpp sets it at program start when the environment doesn't. In the expected name the
    // space, the slash and the backslash have each become an underscore.
    const char* prefix = std::getenv("NICPROBE_SHM_PREFIX");
    std::string expected = "/" + std::string(prefix) + "-hx_claims_a_b";
    EXPECT_EQ(plat::sectionObjectName("hx claims/a\\b"), expected);
}

TEST_F(SectionTest, CreatedOwnerOnlyAndInitialisedOnce) {
    section = open();
    ASSERT_NE(section, nullptr);
    struct stat st;
    // Linux shows POSIX shared memory objects as files under /dev/shm, which lets stat read the
    // mode.
    ASSERT_EQ(stat(("/dev/shm" + plat::sectionObjectName(name)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    plat::Section* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<Shared*>(plat::sectionData(again))->initCount, 1u) << "only the creator initialises";
    plat::sectionClose(again, false);
}

TEST_F(SectionTest, TwoProcessesSeeTheSameData) {
    section = open();
    ASSERT_NE(section, nullptr);
    auto* data = static_cast<Shared*>(plat::sectionData(section));
    // The child opens the section itself instead of using the inherited mapping. Its exit code
    // tells what went wrong: 1 for a failed open, 2 for wrong data. inChild waits for it to end,
    // so the parent reads the value after the write.
    int rc = inChild([&] {
        plat::Section* s = open();
        if (!s) return 1;
        auto* d = static_cast<Shared*>(plat::sectionData(s));
        if (d->value != 0x1234 || d->initCount != 1) return 2;
        plat::sectionLock(s);
        d->value = 0xBEEF;
        plat::sectionUnlock(s);
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(data->value, 0xBEEFu);
}

TEST_F(SectionTest, OpenerWaitsUntilTheCreatorHasInitialised) {
    // The child opens while this process is still inside init: it must see
    // the initialised data, never the zero-filled object.
    static int childStatus = -1;
    static const char* sectionName = nullptr;
    sectionName = name;
    // The lambda captures nothing, so the section name and the child's pid pass through statics.
    auto slowInit = [](void* data) {
        pid_t pid = fork();
        if (pid == 0) {
            // The child gives no initialiser, so 0x5678 can only come from the parent's init.
            plat::Section* s = plat::sectionOpen(sectionName, sizeof(Shared), nullptr);
            _exit(s && static_cast<Shared*>(plat::sectionData(s))->value == 0x5678 ? 0 : 1);
        }
        usleep(20000);  // gives the child a chance to arrive early; the result does not depend on it
        static_cast<Shared*>(data)->value = 0x5678;
        // Carries the child's pid out to the waitpid below; the exit status itself goes into
        // status.
        childStatus = pid;
    };
    section = plat::sectionOpen(name, sizeof(Shared), slowInit);
    ASSERT_NE(section, nullptr);
    int status = 0;
    waitpid(childStatus, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SectionTest, LockHolderThatDiesBlocksNobody) {
    section = open();
    ASSERT_NE(section, nullptr);
    int rc = inChild([&] {
        plat::Section* s = open();
        if (!s) return 1;
        plat::sectionLock(s);
        static_cast<Shared*>(plat::sectionData(s))->ownerPid = plat::currentProcessId();
        return 0;  // dies holding the lock
    });
    ASSERT_EQ(rc, 0);
    // A true result still means that the lock is held, so it has to be released like any other.
    // The second round then shows that the report of a dead owner comes once.
    EXPECT_TRUE(plat::sectionLock(section)) << "the taker is told the owner died";
    plat::sectionUnlock(section);
    EXPECT_FALSE(plat::sectionLock(section)) << "after recovery the lock is ordinary again";
    plat::sectionUnlock(section);

    // inChild has already reaped the child, so its pid doesn't linger as a zombie.
    uint32_t deadPid = static_cast<Shared*>(plat::sectionData(section))->ownerPid;
    EXPECT_FALSE(plat::processAlive(deadPid));
    EXPECT_TRUE(plat::processAlive(plat::currentProcessId()));
    EXPECT_FALSE(plat::processAlive(0));
}

// A creator that dies between making the object and publishing it leaves an
// object that is never ready: the next opener removes it and makes the
// section afresh, instead of failing now and at every later start.
TEST_F(SectionTest, SectionWhoseCreatorDiedBeforeItWasReadyIsMadeAgain) {
    // The cases are plain function pointers, whose lambdas can't capture, so the name reaches them
    // through a static.
    static const char* sectionName = nullptr;
    sectionName = name;
    struct Case {
        const char* what;
        int (*creatorDies)();
    };
    const Case cases[] = {
        {"right after creating the object (not sized, nothing recorded)",
         [] {
             // O_EXCL makes the call fail if the name still exists, so the case can't pass on an
             // object left by an earlier one.
             int fd = shm_open(plat::sectionObjectName(sectionName).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
             return fd >= 0 ? 0 : 1;
         }},
        {"in its initialisation (_exit)",
         [] {
             // The initialiser ends the child, so the return of 1 is reached only if it didn't
             // run.
             plat::sectionOpen(sectionName, sizeof(Shared), [](void*) { _exit(0); });
             return 1;
         }},
        {"in its initialisation (SIGKILL)",
         [] {
             plat::sectionOpen(sectionName, sizeof(Shared), [](void*) { kill(getpid(), SIGKILL); });
             return 1;
         }},
    };
    for (const Case& c : cases) {
        int rc = inChild(c.creatorDies);
        ASSERT_TRUE(rc == 0 || rc == 128 + SIGKILL) << c.what << ": " << rc;
        uint32_t err = 0;
        section = open(&err);
        ASSERT_NE(section, nullptr) << c.what << ": error " << err;
        auto* d = static_cast<Shared*>(plat::sectionData(section));
        EXPECT_EQ(d->initCount, 1u) << c.what << ": made afresh by this opener";
        EXPECT_EQ(d->value, 0x1234u) << c.what;
        plat::sectionClose(section, true);
        // TearDown closes a non-null section, so the pointer is reset to avoid a second close
        // after a later failure.
        section = nullptr;
    }
}

// Two openers that find the abandoned object at once end up in one fresh
// section: neither removes the section the other made.
TEST_F(SectionTest, OpenersOfAnAbandonedSectionShareTheNewOne) {
    static const char* sectionName = nullptr;
    sectionName = name;
    int rc = inChild([] {
        plat::sectionOpen(sectionName, sizeof(Shared), [](void*) { _exit(0); });
        return 1;
    });
    ASSERT_EQ(rc, 0);
    auto addOne = [] {
        plat::Section* s = plat::sectionOpen(sectionName, sizeof(Shared), initShared);
        if (!s) return 1;
        plat::sectionLock(s);
        static_cast<Shared*>(plat::sectionData(s))->value += 1;
        plat::sectionUnlock(s);
        plat::sectionClose(s, false);
        return 0;
    };
    // Both children are started before either is waited for, so that their opens can overlap.
    pid_t a = fork();
    if (a == 0) _exit(addOne());
    pid_t b = fork();
    if (b == 0) _exit(addOne());
    int sa = 0, sb = 0;
    waitpid(a, &sa, 0);
    waitpid(b, &sb, 0);
    EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
    EXPECT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
    section = open();
    ASSERT_NE(section, nullptr);
    auto* d = static_cast<Shared*>(plat::sectionData(section));
    EXPECT_EQ(d->initCount, 1u);
    // The children close without removing, so this open finds what they left: 0x1234 + 2 = 0x1236.
    // Had one removed the other's section, an increment would be missing.
    EXPECT_EQ(d->value, 0x1234u + 2) << "both openers used the same section";
}

// Removing the name of a section leaves alone a newer section made under it.
TEST_F(SectionTest, RemovingAnOldSectionsNameKeepsTheNewOne) {
    plat::Section* old = open();
    ASSERT_NE(old, nullptr);
    // The old section stays open after losing its name, so the next open finds nothing under the
    // name and makes a new object.
    plat::sectionRemoveName(old);
    section = open();
    ASSERT_NE(section, nullptr);
    static_cast<Shared*>(plat::sectionData(section))->value = 77;
    // The name now belongs to the new section. Neither this second removal nor the close with
    // removal may unlink it, though both go through the old handle.
    plat::sectionRemoveName(old);
    plat::sectionClose(old, true);
    plat::Section* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<Shared*>(plat::sectionData(again))->value, 77u) << "the new section is still named";
    plat::sectionClose(again, false);
}

TEST_F(SectionTest, ForeignOrOpenObjectsAreRefused) {
    std::string obj = plat::sectionObjectName(name);
    int fd = shm_open(obj.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // fchmod isn't subject to the umask, so the mode really becomes 0644. The owner is this same
    // user, which leaves the wider mode as the reason for refusal.
    ASSERT_EQ(fchmod(fd, 0644), 0);
    // The size sets this object apart from the unsized one of a creator that died at once, which
    // would be made again.
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    close(fd);
    uint32_t err = 0;
    EXPECT_EQ(open(&err), nullptr);
    EXPECT_EQ(err, plat::kErrAccessDenied);
}

TEST_F(SectionTest, SizeMismatchAndBadArgumentsFail) {
    section = open();
    ASSERT_NE(section, nullptr);
    uint32_t err = 0;
    // The existing section was made for sizeof(Shared), so asking for 8 bytes more must fail and
    // not map a section of another size.
    EXPECT_EQ(plat::sectionOpen(name, sizeof(Shared) + 8, nullptr, &err), nullptr);
    EXPECT_EQ(err, plat::kErrInvalidData);
    EXPECT_EQ(plat::sectionOpen("", 16, nullptr, &err), nullptr);
    EXPECT_EQ(err, plat::kErrInvalidParameter);
}

TEST_F(SectionTest, CloseWithRemoveGivesAFreshSectionNextTime) {
    section = open();
    ASSERT_NE(section, nullptr);
    static_cast<Shared*>(plat::sectionData(section))->value = 99;
    plat::sectionClose(section, true);
    // Finding 0x1234 again shows that a new object was made and initialised, since the old one
    // held 99.
    section = open();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(static_cast<Shared*>(plat::sectionData(section))->value, 0x1234u);
}

}  // namespace
