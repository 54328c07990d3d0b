// Installing, starting and opening the driver service from the states the
// machine may be in.
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>

#include "hwaccess/hxdgdriver.h"
#include "platform/service.h"
#include "platform/winerr.h"
#include "testmachine.h"

namespace {

// State of the service before HxDgInit. StuckMarked is a service whose deletion was asked for but
// does not finish.
enum class Before { NotInstalled, Running, Stopped, StuckMarked };
// State the service manager must report afterwards; Marked means the service still exists with its
// deletion pending.
enum class After { NoService, Running, Marked };

// One starting state with its outcome. marker says whether hwaccdrv.sys lies in the test
// directory, admin whether the process has administrator rights, and result is what HxDgInit
// returns.
struct ServiceCase {
    const char* what;
    Before before;
    bool marker;
    bool admin;
    uint32_t result;
    After after;
};

const ServiceCase kCases[] = {
    // A running driver is opened without touching the service: neither the
    // marker nor administrator rights are needed.
    {"running driver", Before::Running, false, false, 0, After::Running},
    {"not installed, marker present", Before::NotInstalled, true, true, 0, After::Running},
    {"installed but stopped", Before::Stopped, true, true, 0, After::Running},
    {"no marker beside the library", Before::NotInstalled, false, true, 27, After::NoService},
    {"no administrator rights", Before::NotInstalled, true, false, 6, After::NoService},
    // An old service that never finishes its deletion: the retries end and
    // the install fails.
    {"old service stuck marked for deletion", Before::StuckMarked, true, true, 27, After::Marked},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ServiceCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.what; }

class ServiceStates : public HwAccessTest, public ::testing::WithParamInterface<ServiceCase> {
protected:
    void TearDown() override {
        // The flag is set in the platform layer under the service name and is no member of the
        // fixture, so it is reset here before it can reach the next test.
        plat::setServiceStuckMarked(kHxDgServiceName, false);
        HwAccessTest::TearDown();
    }

    // Brings the service into the wanted state through the service manager, without the library. A
    // failed ASSERT returns from this function only; the test body that called it goes on.
    void prepare(Before before) {
        if (before == Before::NotInstalled) return;
        plat::ScManager* m = nullptr;
        ASSERT_EQ(plat::scOpenManager(true, &m), 0u);
        std::string image = dir + "/hwaccdrv.sys";
        ASSERT_EQ(plat::scCreateKernelService(m, kHxDgServiceName, image.c_str()), 0u);
        if (before == Before::Running) {
            ASSERT_EQ(plat::scStartService(m, kHxDgServiceName), 0u);
        }
        if (before == Before::StuckMarked) {
            // Set before the delete, so that the deletion stays pending instead of removing the
            // service.
            plat::setServiceStuckMarked(kHxDgServiceName, true);
            ASSERT_EQ(plat::scDeleteService(m, kHxDgServiceName), 0u);
        }
        plat::scCloseManager(m);
    }
};

// Runs one row: set up the service, call HxDgInit, then compare the library's view with the
// service manager's. A failed init must also leave the driver reported as not open.
TEST_P(ServiceStates, InitOpensOrInstallsTheDriver) {
    const ServiceCase& c = GetParam();
    prepare(c.before);
    if (!c.marker) removeMarker();
    // Rights are taken away only after prepare() has finished its own work with the service
    // manager.
    plat::setAdminRights(c.admin);

    HxDgHandle h = 0;
    EXPECT_EQ(HxDgInit(&h), c.result);
    // The handle came from HxDgInit directly and not from openSession(), so it is added to the
    // fixture's list by hand.
    if (h) sessions.push_back(h);
    EXPECT_EQ(HxDgDriverIsOpen(), c.result == 0);

    plat::ServiceStatus st{};
    uint32_t q = plat::scQueryService(kHxDgServiceName, &st);
    switch (c.after) {
    case After::NoService: EXPECT_EQ(q, plat::kErrServiceDoesNotExist); break;
    case After::Running:
        ASSERT_EQ(q, 0u);
        EXPECT_EQ(st.state, plat::ServiceState::Running);
        EXPECT_FALSE(st.markedForDelete);
        break;
    case After::Marked:
        // A service waiting for deletion can still be queried, so the query succeeds and only the
        // flag tells the difference.
        ASSERT_EQ(q, 0u);
        EXPECT_TRUE(st.markedForDelete);
        break;
    }
    if (c.result == 0) {
        uint32_t lib = 0, drv = 0;
        EXPECT_EQ(HxDgGetVersion(&lib, &drv), 0u) << "the device answers";
    }
}

INSTANTIATE_TEST_SUITE_P(Driver, ServiceStates, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ServiceCase>& i) {
                             // GoogleTest allows no spaces or commas in a test name, so only
                             // letters and digits are kept: "running driver" becomes
                             // "runningdriver". The names must still differ from each other after
                             // that.
                             std::string n;
                             for (const char* p = i.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
                             return n;
                         });

using DriverService = HwAccessTest;

TEST_F(DriverService, InstalledServiceNamesTheMarkerBesideTheLibrary) {
    openSession();
    plat::ServiceStatus st{};
    ASSERT_EQ(plat::scQueryService(kHxDgServiceName, &st), 0u);
    // The path registered for the service is that of the marker file itself.
    EXPECT_EQ(std::string(st.imagePath), dir + "/hwaccdrv.sys");
}

TEST_F(DriverService, FailedOpenLeavesTheDriverClosedForTheNextInit) {
    removeMarker();
    HxDgHandle h = 0;
    EXPECT_EQ(HxDgInit(&h), 27u);
    // Puts the marker back as an empty file; its presence is all the second init needs.
    std::FILE* f = std::fopen((dir + "/hwaccdrv.sys").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(HxDgInit(&h), 0u);
    sessions.push_back(h);
}

// Same start as the StuckMarked row, but the deletion is released between two calls of HxDgInit.
// The first must fail with 27 without keeping anything that would make the second fail.
TEST_F(DriverService, StuckDeletionThatClearsLetsTheNextInitInstall) {
    plat::ScManager* m = nullptr;
    ASSERT_EQ(plat::scOpenManager(true, &m), 0u);
    ASSERT_EQ(plat::scCreateKernelService(m, kHxDgServiceName, (dir + "/hwaccdrv.sys").c_str()), 0u);
    plat::setServiceStuckMarked(kHxDgServiceName, true);
    ASSERT_EQ(plat::scDeleteService(m, kHxDgServiceName), 0u);
    plat::scCloseManager(m);
    HxDgHandle h = 0;
    EXPECT_EQ(HxDgInit(&h), 27u);
    plat::setServiceStuckMarked(kHxDgServiceName, false);
    EXPECT_EQ(HxDgInit(&h), 0u);
    sessions.push_back(h);
}

TEST_F(DriverService, ManageDriverRefusesUnknownModesAndNullNames) {
    uint32_t error = 0;
    EXPECT_EQ(ManageDriver(nullptr, "x", kHxDgInstallAndStart, &error), 0);
    EXPECT_EQ(ManageDriver(kHxDgServiceName, nullptr, kHxDgInstallAndStart, &error), 0);
    // Mode 4 is none of the known ones and must be refused even though both names are given.
    EXPECT_EQ(ManageDriver(kHxDgServiceName, "x", 4, &error), 0);
    // Nothing in this test has installed the service, yet stopping it counts as success.
    EXPECT_EQ(ManageDriver(kHxDgServiceName, "x", kHxDgStop, &error), 1);
}

// Fails two different steps in turn and expects the error of each: without rights the service
// manager refuses access, and with rights restored the install gets as far as the start, which
// finds no driver.
TEST_F(DriverService, InstallErrorIsTheStepThatFailed) {
    plat::setAdminRights(false);
    uint32_t error = 0;
    EXPECT_EQ(ManageDriver(kHxDgServiceName, (dir + "/hwaccdrv.sys").c_str(), kHxDgInstallAndStart, &error), 0);
    EXPECT_EQ(error, plat::kErrAccessDenied);
    plat::setAdminRights(true);
    FakeHwDriver::unregisterBuiltin();  // nothing to run: the start fails
    EXPECT_EQ(ManageDriver(kHxDgServiceName, (dir + "/hwaccdrv.sys").c_str(), kHxDgInstallAndStart, &error), 0);
    EXPECT_EQ(error, plat::kErrFileNotFound);
}

}  // namespace
