/*
 * Checks opening devices by DOS path, sending requests through handles, and what becomes of a
 * handle when its device goes away. A path leads through a DOS name to a device path and from
 * there to a registered DeviceObject; a running kernel service with a builtin driver is the other
 * way to offer one. TearDown closes handles and takes registrations back before the echo object is
 * destroyed.
 */
#include "platform/devio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/service.h"
#include "platform/winerr.h"

namespace {

// Answers every request by copying its input reversed into the output.
class EchoDevice : public plat::DeviceObject {
public:
    bool present() override { return isPresent; }
    uint32_t request(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                     uint32_t* returned) override {
        lastCode = code;
        // The shorter length wins and the bytes come from the end of the input: {1, 2, 3, 4} into
        // two bytes gives {4, 3}.
        uint32_t n = inLen < outLen ? inLen : outLen;
        for (uint32_t i = 0; i < n; ++i)
            static_cast<uint8_t*>(out)[i] = static_cast<const uint8_t*>(in)[inLen - 1 - i];
        *returned = n;
        return 0;
    }
    bool isPresent = true;
    uint32_t lastCode = 0;
};

struct Factory {
    // Held by value, so the driver must be unregistered before the Factory goes out of scope.
    EchoDevice dev;
    int made = 0;
};

plat::DeviceObject* makeEcho(void* ctx) {
    auto* f = static_cast<Factory*>(ctx);
    ++f->made;
    return &f->dev;
}

class DevioTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::registerDevice("\\Device\\Echo0", &echo);
        ASSERT_EQ(plat::defineDosName("Echo", "\\Device\\Echo0"), 0u);
    }
    void TearDown() override {
        for (plat::DevHandle h : opened) plat::deviceClose(h);
        plat::removeDosName("Echo");
        plat::unregisterDevice("\\Device\\Echo0");
    }
    uint32_t open(const char* path, plat::DevHandle* h) {
        uint32_t rc = plat::deviceOpen(path, h);
        // Kept for TearDown to close; a test that closes a handle itself has to take it off the
        // list.
        if (rc == 0) opened.push_back(*h);
        return rc;
    }
    uint32_t ping(plat::DevHandle h) {
        uint8_t in[3] = {1, 2, 3}, out[3] = {};
        uint32_t returned = 99;
        return plat::deviceRequest(h, 0x222000, in, sizeof in, out, sizeof out, &returned);
    }
    EchoDevice echo;
    std::vector<plat::DevHandle> opened;
};

TEST_F(DevioTest, OpenRules) {
    struct Case {
        const char* path;
        uint32_t expect;
    };
    // The prefix decides the error: without it the path is a bad parameter, with it an unknown or
    // empty name is a file not found.
    const Case cases[] = {
        {"\\\\.\\Echo", 0},
        {"\\\\.\\ECHO", 0},  // DOS names compare without case
        {"\\\\.\\Nothing", plat::kErrFileNotFound},
        {"\\\\.\\", plat::kErrFileNotFound},
        {"Echo", plat::kErrInvalidParameter},
        {"\\Device\\Echo0", plat::kErrInvalidParameter},
    };
    for (const Case& c : cases) {
        // A failed open has to overwrite this value with kInvalidDevHandle.
        plat::DevHandle h = 12345;
        EXPECT_EQ(open(c.path, &h), c.expect) << c.path;
        if (c.expect != 0) { EXPECT_EQ(h, plat::kInvalidDevHandle) << c.path; }
    }

    // Defining a name does not check its target, so the missing device shows up only at open.
    ASSERT_EQ(plat::defineDosName("Dangling", "\\Device\\Missing"), 0u);
    plat::DevHandle h;
    EXPECT_EQ(open("\\\\.\\Dangling", &h), plat::kErrFileNotFound) << "a DOS name whose device is not registered";
    std::string target;
    EXPECT_EQ(plat::queryDosName("dangling", &target), 0u);
    EXPECT_EQ(target, "\\Device\\Missing");
    plat::removeDosName("Dangling");
    EXPECT_EQ(plat::queryDosName("Dangling", &target), plat::kErrFileNotFound);

    echo.isPresent = false;
    EXPECT_EQ(open("\\\\.\\Echo", &h), plat::kErrFileNotFound) << "a device that is not present";
}

TEST_F(DevioTest, RequestPassesBuffersThrough) {
    plat::DevHandle h;
    ASSERT_EQ(open("\\\\.\\Echo", &h), 0u);
    const uint8_t in[4] = {1, 2, 3, 4};
    uint8_t out[8] = {};
    uint32_t returned = 0;
    ASSERT_EQ(plat::deviceRequest(h, 0x222004, in, sizeof in, out, sizeof out, &returned), 0u);
    EXPECT_EQ(echo.lastCode, 0x222004u);
    EXPECT_EQ(returned, 4u);
    const uint8_t expected[8] = {4, 3, 2, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
}

TEST_F(DevioTest, HandlesThatGoStale) {
    plat::DevHandle h;
    ASSERT_EQ(open("\\\\.\\Echo", &h), 0u);
    EXPECT_EQ(ping(h), 0u);
    EXPECT_EQ(ping(h + 100), plat::kErrInvalidHandle);
    EXPECT_EQ(ping(plat::kInvalidDevHandle), plat::kErrInvalidHandle);

    // Presence is asked at each request and does not spoil the handle, which works again
    // afterwards. Unregistering, further down, is final for it.
    echo.isPresent = false;
    EXPECT_EQ(ping(h), plat::kErrFileNotFound) << "the device is no longer present";
    echo.isPresent = true;
    EXPECT_EQ(ping(h), 0u);

    // Unregistered, and another device now registered under the same name:
    // the handle still refers to the device that went away.
    EchoDevice other;
    plat::unregisterDevice("\\Device\\Echo0");
    plat::registerDevice("\\Device\\Echo0", &other);
    EXPECT_EQ(ping(h), plat::kErrGenFailure);

    plat::deviceClose(h);
    opened.clear();
    EXPECT_EQ(ping(h), plat::kErrInvalidHandle) << "a closed handle";
}

TEST_F(DevioTest, RunningBuiltinDriverServiceOffersItsDevice) {
    // A writable array, because mkstemp puts the finished name into it. The empty file serves as
    // the service's image.
    char image[] = "/tmp/np-devio-XXXXXX";
    int fd = mkstemp(image);
    ASSERT_GE(fd, 0);
    close(fd);
    Factory factory;
    plat::registerBuiltinDriver("hxtest", makeEcho, &factory);
    plat::ScManager* m = nullptr;
    ASSERT_EQ(plat::scOpenManager(true, &m), 0u);
    ASSERT_EQ(plat::scCreateKernelService(m, "hxtest", image), 0u);

    plat::DevHandle h;
    EXPECT_EQ(open("\\\\.\\hxtest", &h), plat::kErrFileNotFound) << "service not running";
    ASSERT_EQ(plat::scStartService(m, "hxtest"), 0u);
    plat::DevHandle h1, h2;
    ASSERT_EQ(open("\\\\.\\HXTEST", &h1), 0u);
    ASSERT_EQ(open("\\\\.\\hxtest", &h2), 0u);
    // Each open gets a handle of its own, though both lead to the one object the factory made.
    EXPECT_NE(h1, h2);
    EXPECT_EQ(factory.made, 1) << "one device object per process";

    // Stopping ends new opens only; open handles lose the device when the driver is unregistered.
    ASSERT_EQ(plat::scStopService(m, "hxtest"), 0u);
    EXPECT_EQ(open("\\\\.\\hxtest", &h), plat::kErrFileNotFound);
    EXPECT_EQ(ping(h1), 0u) << "an open handle is served until it closes";

    plat::unregisterBuiltinDriver("hxtest");
    EXPECT_EQ(ping(h1), plat::kErrGenFailure) << "the driver went away";

    plat::scDeleteService(m, "hxtest");
    plat::scCloseManager(m);
    std::remove(image);
}

}  // namespace
