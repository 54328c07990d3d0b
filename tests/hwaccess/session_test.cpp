// Sessions, the last error, the error texts and the version query.
#include <cstring>
#include <string>

#include "hwaccess/hxdgdriver.h"
#include "hwaccess/hxdgshared.h"
#include "platform/winerr.h"
#include "testmachine.h"

namespace {

using Sessions = HwAccessTest;

TEST_F(Sessions, FreshSectionHandsOutOneThenCountsUp) {
    // Leave and come back as the only process: the section is made anew.
    HxDgProcessDetach(nullptr);
    ASSERT_TRUE(HxDgProcessAttach());
    // The declarators are evaluated from left to right, so a is certain to be the first session of
    // the new section.
    HxDgHandle a = openSession(), b = openSession();
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
}

TEST_F(Sessions, WithoutTheSharedSectionNoSessionIsMade) {
    HxDgProcessDetach(nullptr);
    HxDgHandle h = 0;
    EXPECT_EQ(HxDgInit(&h), 3u);
    EXPECT_EQ(h, 0u);
    // Attaching again is needed for the rest of this test and for later tests in the same process,
    // which expect the section to exist.
    ASSERT_TRUE(HxDgProcessAttach());
    EXPECT_EQ(HxDgInit(&h), 0u);
    // Recorded by hand because openSession was not used; TearDown closes only the handles in this
    // list.
    sessions.push_back(h);
}

TEST_F(Sessions, InitWithoutOutPointerIsRefused) { EXPECT_EQ(HxDgInit(nullptr), 4u); }

TEST_F(Sessions, DeinitTwiceGivesZeroThenInvalidHandle) {
    HxDgHandle h = 0;
    ASSERT_EQ(HxDgInit(&h), 0u);
    EXPECT_EQ(HxDgDeinit(h), 0u);
    EXPECT_EQ(HxDgDeinit(h), 4u);
    // A closed handle has no stored error left to return, so the answer is the invalid-handle code
    // itself.
    EXPECT_EQ(HxDgGetLastError(h), 4u);
}

TEST_F(Sessions, TenThousandAndFirstInitIsOutOfMemory) {
    // The limit is on sessions open at once, not on handles ever given out. Each handle is
    // recorded at once, so TearDown closes them even if an assertion ends the test early.
    for (uint32_t i = 0; i < 10000; ++i) {
        HxDgHandle h = 0;
        ASSERT_EQ(HxDgInit(&h), 0u) << "session " << i + 1;
        sessions.push_back(h);
    }
    HxDgHandle extra = 0;
    EXPECT_EQ(HxDgInit(&extra), 22u);
    EXPECT_EQ(extra, 0u);
    // Room again after one closes.
    ASSERT_EQ(HxDgDeinit(sessions.back()), 0u);
    sessions.pop_back();
    EXPECT_EQ(HxDgInit(&extra), 0u);
    sessions.push_back(extra);
}

TEST_F(Sessions, LastErrorIsPerSessionAndUntouchedByAnInvalidHandle) {
    HxDgHandle a = openSession(), b = openSession();
    EXPECT_EQ(HxDgGetLastError(a), 0u);
    uint32_t v = 0;
    EXPECT_EQ(HxDgReadRegisterU32(a, 0, &v), 13u);  // no window mapped
    EXPECT_EQ(HxDgGetLastError(a), 13u);
    EXPECT_EQ(HxDgGetLastError(b), 0u);
    // Handles count up from 1, so a value above the sum of both belongs to neither session: with 1
    // and 2 it is 103.
    HxDgHandle stranger = a + b + 100;
    EXPECT_EQ(HxDgReadRegisterU32(stranger, 0, &v), 4u);
    EXPECT_EQ(HxDgGetLastError(stranger), 4u);
    // The failed call on the unknown handle must not have reached a real session: a keeps its 13
    // and b its 0.
    EXPECT_EQ(HxDgGetLastError(a), 13u);
    EXPECT_EQ(HxDgGetLastError(b), 0u);
}

struct TextCase {
    uint32_t code;
    const char* text;
};

// Compared character for character below, so a changed library text has to be changed here as
// well.
const TextCase kTexts[] = {
    {3, "Internal Error. Unexpected value"},
    {4, "Handle wrong or not initialized ( called HxdgInit? )"},
    {6, "User has no adminisrtative rights to install drivers"},
    {7, "Device is selected by another process"},
    {11, "Adapter registers were not mapped in memory"},
    {12, "Adapter registers were not unmapped from memory"},
    {13, "Invalid adapter register number"},
    {16, "Invaled offset given as parameter"},
    {17, "Invalid function parameter"},
    {22, "Out of memory"},
    {27, "Driver file not found or cannot be opened"},
};

TEST_F(Sessions, ErrStringGivesTheLibraryTexts) {
    HxDgHandle h = openSession();
    for (const TextCase& c : kTexts) {
        char buf[128];
        std::memset(buf, 'x', sizeof buf);
        HxDgGetErrString(h, c.code, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << "code " << c.code;
    }
}

TEST_F(Sessions, ErrStringGivesTheSystemTextForOtherCodes) {
    HxDgHandle h = openSession();
    char fallback[64];
    // None of these codes is in the table above, so the library is expected to pass on the
    // platform's own text for each.
    for (uint32_t code : {5u, 8u, 87u, 1060u, 424242u}) {
        char buf[256];
        HxDgGetErrString(h, code, buf, sizeof buf);
        EXPECT_STREQ(buf, plat::errorText(code, fallback, sizeof fallback)) << "code " << code;
    }
    char buf[256];
    HxDgGetErrString(h, 5, buf, sizeof buf);
    // Pinned to a literal, so the check does not rest on errorText alone, which supplies the
    // expected value in the loop.
    EXPECT_STREQ(buf, "Access is denied.");
}

TEST_F(Sessions, ErrStringTruncatesToTheBufferAndKeepsItTerminated) {
    HxDgHandle h = openSession();
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // Six bytes leave room for five characters and the terminator at buf[5]. The x in buf[6] shows
    // that nothing was written past the given size.
    HxDgGetErrString(h, 27, buf, 6);
    EXPECT_STREQ(buf, "Drive");
    EXPECT_EQ(buf[6], 'x');
    // No room at all: nothing is written, not even the terminator.
    std::memset(buf, 'x', sizeof buf);
    // Pointing into the middle of the buffer lets the loop below catch a stray write on either
    // side of the pointer.
    HxDgGetErrString(h, 27, buf + 4, 0);
    HxDgGetErrString(h, 27, buf + 4, -1);
    for (char c : buf) ASSERT_EQ(c, 'x');
}

TEST_F(Sessions, ErrStringWritesNothingForAnInvalidHandle) {
    HxDgHandle h = openSession();
    char buf[32];
    std::memset(buf, 'x', sizeof buf);
    // Only one session is open in this test, so h + 1000 names none. The buffer must stay as it
    // was, without even an empty string put in it.
    HxDgGetErrString(h + 1000, 27, buf, sizeof buf);
    for (char c : buf) ASSERT_EQ(c, 'x');
}

TEST_F(Sessions, VersionNeedsTheDriverAndBothPointers) {
    uint32_t lib = 0, drv = 0;
    // Pointers are checked before the driver: it is not open yet, but these two calls give 87 and
    // not 3.
    EXPECT_EQ(HxDgGetVersion(&lib, nullptr), 87u);
    EXPECT_EQ(HxDgGetVersion(nullptr, &drv), 87u);
    EXPECT_EQ(HxDgGetVersion(&lib, &drv), 3u);  // no session yet: the driver is not open
    openSession();
    EXPECT_EQ(HxDgGetVersion(&lib, &drv), 0u);
    EXPECT_EQ(lib, 0x00010000u);
    EXPECT_EQ(drv, driver.version);
    // The driver's own failure code has to come back unchanged, not turned into one of the
    // library's codes.
    driver.failWith[IOCTL_HXDG_GET_VERSION] = plat::kErrGenFailure;
    EXPECT_EQ(HxDgGetVersion(&lib, &drv), plat::kErrGenFailure);
}

}  // namespace
