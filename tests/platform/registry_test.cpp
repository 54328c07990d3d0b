/*
 * Checks registry keys and values: opening and creating keys without regard to case, the sizes a
 * value query takes and returns, and what a write hands to the persistence hook. The fixture
 * clears the tree, stores one string value and installs a hook that records its latest call in
 * persisted. Tests leave their main handle in key, which TearDown closes.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/winerr.h"

namespace {

// Holds what the latest hook call passed, with a count of calls, so a test can tell one write from
// none or from two.
struct Persisted {
    std::string path, name, bytes;
    uint32_t type = 0;
    int calls = 0;
};

// ctx is the Persisted object given to setRegPersistHook. A later call overwrites the texts and
// the type, and only the count accumulates.
void persist(void* ctx, plat::RegRoot, const char* path, const char* name, uint32_t type, const std::string& bytes) {
    auto* p = static_cast<Persisted*>(ctx);
    p->path = path;
    p->name = name;
    p->type = type;
    p->bytes = bytes;
    ++p->calls;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::regClear();
        // The explicit length keeps the terminating zero: seven letters and the zero make the 8
        // bytes that the size queries expect.
        plat::regPut(plat::RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\hxnet", "Title",
                     plat::kRegSz, std::string("Adapter\0", 8));
        plat::setRegPersistHook(persist, &persisted);
    }
    void TearDown() override {
        // The hook holds a pointer into this fixture, so it has to go before the fixture is
        // destroyed.
        plat::setRegPersistHook(nullptr, nullptr);
        plat::regCloseKey(key);
        plat::regClear();
    }
    plat::RegKey* key = nullptr;
    Persisted persisted;
};

// The size argument goes in as the room in the buffer and comes back as the size of the value,
// both on success and on kErrMoreData. For an absent name it keeps what went in, here 64.
TEST_F(RegistryTest, QuerySizes) {
    ASSERT_EQ(plat::regOpenKey(plat::RegRoot::LocalMachine, "system\\currentcontrolset\\SERVICES\\HxNet", false, &key),
              0u);
    struct Case {
        const char* name;
        bool withData;
        uint32_t room;
        uint32_t expect;
        uint32_t sizeAfter;
    };
    const Case cases[] = {
        {"Title", false, 0, 0, 8},                    // size query
        {"Title", true, 7, plat::kErrMoreData, 8},    // one byte short
        {"Title", true, 0, plat::kErrMoreData, 8},
        {"title", true, 8, 0, 8},                     // exact, name without case
        {"Title", true, 64, 0, 8},
        {"Absent", true, 64, plat::kErrFileNotFound, 64},
    };
    for (const Case& c : cases) {
        char buf[64];
        std::memset(buf, 'x', sizeof buf);
        uint32_t size = c.room, type = 0;
        // A null buffer turns the call into a size query, which succeeds with room 0. The same
        // room with a real buffer gives kErrMoreData.
        EXPECT_EQ(plat::regQueryValue(key, c.name, &type, c.withData ? buf : nullptr, &size), c.expect)
            << c.name << " room " << c.room;
        EXPECT_EQ(size, c.sizeAfter) << c.name << " room " << c.room;
        if (c.expect == 0 && c.withData) {
            EXPECT_EQ(type, plat::kRegSz);
            EXPECT_STREQ(buf, "Adapter");
        }
        if (c.expect == plat::kErrMoreData) { EXPECT_EQ(buf[0], 'x') << "nothing written on kErrMoreData"; }
    }
    char buf[4];
    // A buffer without a size is refused, since nothing tells how much room it has.
    EXPECT_EQ(plat::regQueryValue(key, "Title", nullptr, buf, nullptr), plat::kErrInvalidParameter);
}

TEST_F(RegistryTest, OpenAndCreateKeys) {
    EXPECT_EQ(plat::regOpenKey(plat::RegRoot::LocalMachine, "SOFTWARE\\Nobody", false, &key), plat::kErrFileNotFound);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(plat::regOpenKey(plat::RegRoot::CurrentUser, "SYSTEM\\CurrentControlSet", false, &key),
              plat::kErrFileNotFound)
        << "the roots are separate trees";
    ASSERT_EQ(plat::regOpenKey(plat::RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet", false, &key), 0u);
    plat::RegKey* sub = nullptr;
    // The path is relative to the open key, so the two parts together reach the key that SetUp
    // filled, and the query for its Title succeeds.
    ASSERT_EQ(plat::regOpenSubKey(key, "Services\\hxnet", false, &sub), 0u);
    uint32_t size = 0;
    EXPECT_EQ(plat::regQueryValue(sub, "Title", nullptr, nullptr, &size), 0u);
    plat::regCloseKey(sub);
    EXPECT_EQ(plat::regOpenSubKey(key, "New\\Deeper", false, &sub), plat::kErrFileNotFound);
    // With the create flag the missing parent is made too, as neither New nor Deeper exists yet.
    // The open that follows, in lower case and without the flag, shows that the key stayed in the
    // tree after its handle was closed.
    ASSERT_EQ(plat::regOpenSubKey(key, "New\\Deeper", true, &sub), 0u);
    plat::regCloseKey(sub);
    EXPECT_EQ(plat::regOpenSubKey(key, "new\\deeper", false, &sub), 0u);
    plat::regCloseKey(sub);
}

TEST_F(RegistryTest, SetValueStoresAndPersistsPutDoesNot) {
    EXPECT_EQ(persisted.calls, 0) << "regPut fills without the hook";
    ASSERT_EQ(plat::regOpenKey(plat::RegRoot::LocalMachine, "system\\currentcontrolset\\services\\HXNET", false, &key),
              0u);
    const uint32_t speed = 1000;
    ASSERT_EQ(plat::regSetValue(key, "Speed", plat::kRegDword, &speed, sizeof speed), 0u);
    EXPECT_EQ(persisted.calls, 1);
    EXPECT_EQ(persisted.path, "SYSTEM\\CurrentControlSet\\Services\\hxnet") << "the key as the tree spells it";
    EXPECT_EQ(persisted.name, "Speed");
    EXPECT_EQ(persisted.type, plat::kRegDword);
    EXPECT_EQ(persisted.bytes, std::string(reinterpret_cast<const char*>(&speed), 4));

    uint32_t got = 0, size = sizeof got, type = 0;
    ASSERT_EQ(plat::regQueryValue(key, "SPEED", &type, &got, &size), 0u);
    EXPECT_EQ(got, speed);
    EXPECT_EQ(type, plat::kRegDword);

    // Null data with a length, and a length of 2 GB, are refused. The second call passes the
    // four-byte got, so its length must be rejected before any data is read. The count staying at
    // 1 shows that a refused write doesn't reach the hook.
    EXPECT_EQ(plat::regSetValue(key, "Bad", plat::kRegSz, nullptr, 4), plat::kErrInvalidParameter);
    EXPECT_EQ(plat::regSetValue(key, "Huge", plat::kRegSz, &got, 0x80000000u), plat::kErrInvalidParameter);
    EXPECT_EQ(persisted.calls, 1);
}

TEST_F(RegistryTest, KeyHandleOutlivesAClearedTree) {
    ASSERT_EQ(plat::regOpenKey(plat::RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\hxnet", false, &key),
              0u);
    // Clearing the tree leaves the handle valid to pass on: queries and writes through it report
    // kErrFileNotFound, and TearDown can still close it.
    plat::regClear();
    uint32_t size = 0;
    EXPECT_EQ(plat::regQueryValue(key, "Title", nullptr, nullptr, &size), plat::kErrFileNotFound);
    const uint32_t v = 1;
    EXPECT_EQ(plat::regSetValue(key, "Speed", plat::kRegDword, &v, sizeof v), plat::kErrFileNotFound);
    EXPECT_EQ(persisted.calls, 0);
}

}  // namespace
