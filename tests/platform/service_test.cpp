/*
 * Drives kernel services through create, start, stop, delete and query, and compares the error
 * codes and states. The life cycles are tables of steps: run() turns a step into a call and checks
 * the status of a query, while StateMachine checks the returned code. A start succeeds only when
 * the image file exists and a builtin driver is registered under the service's name. The fixture
 * supplies the image, administrator rights and a manager handle.
 */
#include "platform/service.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/devio.h"
#include "platform/winerr.h"

namespace {

class NullDevice : public plat::DeviceObject {
public:
    uint32_t request(uint32_t, const void*, uint32_t, void*, uint32_t, uint32_t* returned) override {
        *returned = 0;
        return 0;
    }
};

plat::DeviceObject* makeNullDevice(void*) {
    // The one static object serves every service in these tests, so it outlives starts and stops
    // and no one has to free it.
    static NullDevice dev;
    return &dev;
}

enum class Op { Create, CreateMissingImage, Start, Stop, Delete, Stuck, Unstuck, Query };

struct Step {
    Op op;
    uint32_t expect;
    // For Query: the state and mark expected.
    plat::ServiceState state = plat::ServiceState::Stopped;
    bool marked = false;
};

constexpr uint32_t kGone = plat::kErrServiceDoesNotExist;
using S = plat::ServiceState;

struct Scenario {
    const char* what;
    std::vector<Step> steps;
};

// The steps of a scenario share one service, so their order matters. In "deleted while running",
// Delete returns 0 but only marks the service: it still runs, and Create, Start and Delete are
// refused. Stop then completes the deletion, and the name is free for a new Create. In "deletion
// stuck" the service stays stopped and marked after Stop, until Unstuck lets it go.
const Scenario kScenarios[] = {
    {"life cycle",
     {{Op::Query, kGone},
      {Op::Create, 0},
      {Op::Create, plat::kErrServiceExists},
      {Op::Query, 0, S::Stopped},
      {Op::Stop, plat::kErrServiceNotActive},
      {Op::Start, 0},
      {Op::Start, plat::kErrServiceAlreadyRunning},
      {Op::Query, 0, S::Running},
      {Op::Stop, 0},
      {Op::Query, 0, S::Stopped},
      {Op::Delete, 0},
      {Op::Query, kGone},
      {Op::Start, kGone},
      {Op::Stop, kGone},
      {Op::Delete, kGone}}},
    {"deleted while running",
     {{Op::Create, 0},
      {Op::Start, 0},
      {Op::Delete, 0},
      {Op::Query, 0, S::Running, true},
      {Op::Create, plat::kErrServiceMarkedForDelete},
      {Op::Start, plat::kErrServiceMarkedForDelete},
      {Op::Delete, plat::kErrServiceMarkedForDelete},
      {Op::Stop, 0},
      {Op::Query, kGone},
      {Op::Create, 0},
      {Op::Delete, 0}}},
    {"deletion stuck",
     {{Op::Stuck, 0},
      {Op::Create, 0},
      {Op::Start, 0},
      {Op::Delete, 0},
      {Op::Stop, 0},
      {Op::Query, 0, S::Stopped, true},
      {Op::Create, plat::kErrServiceMarkedForDelete},
      {Op::Start, plat::kErrServiceMarkedForDelete},
      {Op::Unstuck, 0},
      {Op::Query, kGone}}},
    {"image file missing",
     {{Op::CreateMissingImage, 0}, {Op::Start, plat::kErrFileNotFound}, {Op::Query, 0, S::Stopped}, {Op::Delete, 0}}},
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkstemp writes the final name over the X's, so the path has to be a writable array. The
        // file stays empty, as a start needs it only to exist.
        char path[] = "/tmp/np-driver-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        image = path;
        // The rights come first, because opening a manager for full access without them gives
        // kErrAccessDenied.
        plat::setAdminRights(true);
        ASSERT_EQ(plat::scOpenManager(true, &manager), 0u);
    }
    void TearDown() override {
        plat::scCloseManager(manager);
        std::remove(image.c_str());
        // Gives the rights back after a test that took them away, so they don't stay off for later
        // tests.
        plat::setAdminRights(true);
    }

    // Stuck and Unstuck have no result of their own and report 0, which is what their steps
    // expect. Query leaves the switch and is handled below it.
    uint32_t run(const Step& s, const char* name) {
        switch (s.op) {
        case Op::Create: return plat::scCreateKernelService(manager, name, image.c_str());
        case Op::CreateMissingImage: return plat::scCreateKernelService(manager, name, "/nonexistent/np.sys");
        case Op::Start: return plat::scStartService(manager, name);
        case Op::Stop: return plat::scStopService(manager, name);
        case Op::Delete: return plat::scDeleteService(manager, name);
        case Op::Stuck: plat::setServiceStuckMarked(name, true); return 0;
        case Op::Unstuck: plat::setServiceStuckMarked(name, false); return 0;
        case Op::Query: break;
        }
        plat::ServiceStatus st{};
        uint32_t rc = plat::scQueryService(name, &st);
        // The status is compared only when the service was found; a step expecting kGone has no
        // state to check.
        if (rc == 0) {
            EXPECT_EQ(st.state, s.state);
            EXPECT_EQ(st.markedForDelete, s.marked);
        }
        return rc;
    }

    std::string image;
    plat::ScManager* manager = nullptr;
};

TEST_F(ServiceTest, StateMachine) {
    int n = 0;
    for (const Scenario& sc : kScenarios) {
        // A name of its own (svc0, svc1 and so on) keeps a service left by a failed scenario from
        // changing the results of the next.
        std::string name = "svc" + std::to_string(n++);
        plat::registerBuiltinDriver(name.c_str(), makeNullDevice, nullptr);
        for (size_t i = 0; i < sc.steps.size(); ++i)
            EXPECT_EQ(run(sc.steps[i], name.c_str()), sc.steps[i].expect) << sc.what << ", step " << i;
        plat::unregisterBuiltinDriver(name.c_str());
    }
}

TEST_F(ServiceTest, StartNeedsABuiltinDriverOfThatName) {
    ASSERT_EQ(plat::scCreateKernelService(manager, "nodriver", image.c_str()), 0u);
    // The image file exists here, so kErrFileNotFound can only come from the missing driver.
    // Registering one makes the same call succeed without creating the service again.
    EXPECT_EQ(plat::scStartService(manager, "nodriver"), plat::kErrFileNotFound);
    plat::registerBuiltinDriver("NoDriver", makeNullDevice, nullptr);
    EXPECT_EQ(plat::scStartService(manager, "nodriver"), 0u) << "driver names compare without case";
    EXPECT_EQ(plat::scStopService(manager, "nodriver"), 0u);
    EXPECT_EQ(plat::scDeleteService(manager, "nodriver"), 0u);
    plat::unregisterBuiltinDriver("nodriver");
}

TEST_F(ServiceTest, NamesCompareWithoutCase) {
    ASSERT_EQ(plat::scCreateKernelService(manager, "HxDiag", image.c_str()), 0u);
    EXPECT_EQ(plat::scCreateKernelService(manager, "HXDIAG", image.c_str()), plat::kErrServiceExists);
    plat::ServiceStatus st{};
    ASSERT_EQ(plat::scQueryService("hxdiag", &st), 0u);
    EXPECT_EQ(std::string(st.imagePath), image);
    EXPECT_EQ(plat::scDeleteService(manager, "hXdIaG"), 0u);
}

TEST_F(ServiceTest, WithoutAdminRightsOnlyReadAccess) {
    plat::setAdminRights(false);
    plat::ScManager* m = nullptr;
    EXPECT_EQ(plat::scOpenManager(true, &m), plat::kErrAccessDenied);
    EXPECT_EQ(m, nullptr);
    // A manager opened for reading is still granted, but creating a service through it is refused.
    // The fixture's own manager was opened earlier with full access and isn't used here.
    ASSERT_EQ(plat::scOpenManager(false, &m), 0u);
    EXPECT_EQ(plat::scCreateKernelService(m, "readonly", image.c_str()), plat::kErrAccessDenied);
    plat::scCloseManager(m);
}

TEST_F(ServiceTest, OneTableForAllProcessesOfTheMachine) {
    // Registered before the fork, so that the child has the driver in place when it starts the
    // service.
    plat::registerBuiltinDriver("shared", makeNullDevice, nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        plat::ScManager* m = nullptr;
        bool ok = plat::scOpenManager(true, &m) == 0 && plat::scCreateKernelService(m, "shared", image.c_str()) == 0 &&
                  plat::scStartService(m, "shared") == 0;
        // The child leaves without stopping the service, so the parent must find it still running
        // after that process is gone, and then stops and deletes it through its own manager.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    plat::ServiceStatus st{};
    ASSERT_EQ(plat::scQueryService("shared", &st), 0u);
    EXPECT_EQ(st.state, plat::ServiceState::Running);
    EXPECT_EQ(plat::scStopService(manager, "shared"), 0u);
    EXPECT_EQ(plat::scDeleteService(manager, "shared"), 0u);
    plat::unregisterBuiltinDriver("shared");
}

}  // namespace
