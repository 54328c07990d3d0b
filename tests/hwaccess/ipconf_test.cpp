// IP address and subnet mask of the adapter this process claimed last.
#include <string>
#include <thread>

#include "platform/registry.h"
#include "testmachine.h"

namespace {

// Exercises how the address and mask of a claimed adapter come out of the registry. The fixture
// fills the adapter's interface key with a DHCP pair and a static pair, lists the adapter in the
// TCP/IP binding list and opens a session. Each test claims bus 2, device 1 and changes one of
// these conditions: the DHCP switch, the claim, the binding list, a value's length or the calling
// thread.
const std::string kId = "{6A8B3C10-0000-4000-8000-000000000007}";
const std::string kInterfaces = "SYSTEM\\CurrentControlSet\\Services\\TcpIp\\Parameters\\Interfaces\\";
const std::string kLinkage = "SYSTEM\\CurrentControlSet\\Services\\TcpIp\\Linkage";

// The explicit length of 4 keeps zero bytes: 0 becomes four zero bytes, not an empty string.
std::string dword(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// The terminating zero is part of the stored bytes; appending the literal "\0" would add nothing,
// hence the one-character string.
std::string text(const std::string& s) { return s + std::string(1, '\0'); }
// Ends each item with a zero and the list with one more: {"a", "b"} gives a, 0, b, 0, 0. An empty
// list gives a single zero.
std::string multiText(std::initializer_list<std::string> items) {
    std::string out;
    for (const std::string& s : items) out += s + std::string(1, '\0');
    return out + std::string(1, '\0');
}

class IpSettings : public HwAccessTest {
protected:
    void SetUp() override {
        HwAccessTest::SetUp();
        driver.functions.push_back(makeFunction(2, 1, 0, 0x1D5A, 0x4320, 0, 0x1D5A, 0x0011, 0xF0000000));
        adapter = &addNetAdapter(2, 1, kId);
        adapter->driver->diagState = 2;  // hands itself over: the driver stays bound and listed
        // The DHCP and static values all differ, so a result shows which value was read.
        put("DhcpIPAddress", plat::kRegSz, text("192.168.7.21"));
        put("DhcpSubnetMask", plat::kRegSz, text("255.255.255.0"));
        put("IPAddress", plat::kRegMultiSz, multiText({"10.1.2.3", "10.1.2.4"}));
        put("SubnetMask", plat::kRegMultiSz, multiText({"255.255.0.0", "255.0.0.0"}));
        bind({"\\Device\\NdisWanIp", "\\Device\\Tcpip_" + kId});
        h = openSession();
    }
    void put(const char* name, uint32_t type, const std::string& bytes) {
        plat::regPut(plat::RegRoot::LocalMachine, (kInterfaces + kId).c_str(), name, type, bytes);
    }
    void dhcp(bool on) { put("EnableDHCP", plat::kRegDword, dword(on ? 1 : 0)); }
    // An empty list still writes the value, holding only the closing zero, so "no entries" is not
    // the same as a missing value.
    void bind(std::initializer_list<std::string> items) {
        plat::regPut(plat::RegRoot::LocalMachine, kLinkage.c_str(), "Bind", plat::kRegMultiSz, multiText(items));
    }
    NetAdapter* adapter = nullptr;
    HxDgHandle h = 0;
};

struct DhcpCase {
    bool dhcp;
    const char* address;
    const char* mask;
    char isStatic;
};

const DhcpCase kDhcpCases[] = {
    {true, "192.168.7.21", "255.255.255.0", 0},
    {false, "10.1.2.3", "255.255.0.0", 1},  // the first text of a multi-text value
};

// The device is claimed once, before the switch is set. The second round expects the static pair
// under the same claim, so the switch must be looked up at the call and not remembered from the
// claim.
TEST_F(IpSettings, DhcpDecidesWhichValueIsRead) {
    ASSERT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    for (const DhcpCase& c : kDhcpCases) {
        SCOPED_TRACE(c.dhcp ? "DHCP on" : "DHCP off");
        dhcp(c.dhcp);
        // Neither 0 nor 1, so a flag the call did not write fails the comparison below.
        char isStatic = 'x';
        const char* address = HxDgLibGetIPAddr(0, &isStatic);
        ASSERT_NE(address, nullptr);
        EXPECT_STREQ(address, c.address);
        EXPECT_EQ(isStatic, c.isStatic);
        const char* mask = HxDgLibGetSubnetMask(0);
        ASSERT_NE(mask, nullptr);
        EXPECT_STREQ(mask, c.mask);
    }
}

TEST_F(IpSettings, NothingWithoutAClaimOrAfterTheRelease) {
    dhcp(true);
    char isStatic = 'x';
    EXPECT_EQ(HxDgLibGetIPAddr(0, &isStatic), nullptr);
    // A call that finds no address must leave the caller's flag alone.
    EXPECT_EQ(isStatic, 'x');
    ASSERT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    EXPECT_NE(HxDgLibGetIPAddr(0, &isStatic), nullptr);
    adapter->driver->diagState = 0;
    ASSERT_EQ(HxDgDeselectDevice(h, 2, 1), 0u);
    EXPECT_EQ(HxDgLibGetIPAddr(0, &isStatic), nullptr);
    EXPECT_EQ(HxDgLibGetSubnetMask(0), nullptr);
}

struct BindCase {
    const char* what;
    // Only refers to its strings. They live as long as the array below because that is
    // brace-initialized in place; a BindCase copied out of it must not outlive it.
    std::initializer_list<std::string> bind;
    bool bound;
};

// The match is on the whole id anywhere in an entry: the third case differs from kId only in the
// last digit, 8 instead of 7.
TEST_F(IpSettings, BoundWhenABindEntryContainsTheInstanceId) {
    ASSERT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    dhcp(true);
    const BindCase cases[] = {
        {"device path ending in the id", {"\\Device\\Tcpip_" + kId}, true},
        {"the id alone, after another entry", {"\\Device\\NdisWanIp", kId}, true},
        {"another adapter only", {"\\Device\\Tcpip_{6A8B3C10-0000-4000-8000-000000000008}"}, false},
        {"no entries", {}, false},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.what);
        bind(c.bind);
        EXPECT_EQ(HxDgLibGetIPAddr(0, nullptr) != nullptr, c.bound);
        EXPECT_EQ(HxDgLibGetSubnetMask(0) != nullptr, c.bound);
    }
}

TEST_F(IpSettings, MissingValuesGiveNothingAndKeepTheOldText) {
    ASSERT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    dhcp(true);
    const char* address = HxDgLibGetIPAddr(0, nullptr);
    ASSERT_NE(address, nullptr);
    // Copied because the pointer leads to the library's own text, which a later successful call
    // may overwrite.
    std::string kept = address;
    dhcp(false);
    // Replaces the static address, the one read now that DHCP is off.
    put("IPAddress", plat::kRegSz, std::string(300, '1'));  // longer than the buffer
    EXPECT_EQ(HxDgLibGetIPAddr(0, nullptr), nullptr);
    EXPECT_EQ(std::string(address), kept);
}

TEST_F(IpSettings, EachThreadHasItsOwnText) {
    ASSERT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    dhcp(true);
    const char* mine = HxDgLibGetIPAddr(0, nullptr);
    ASSERT_NE(mine, nullptr);
    const char* theirs = nullptr;
    std::string theirText;
    std::thread other([&] {
        // The registry and the claim are shared by the process, so this thread gets the new
        // address without claiming anything itself.
        put("DhcpIPAddress", plat::kRegSz, text("172.16.0.99"));
        theirs = HxDgLibGetIPAddr(0, nullptr);
        // Copied while the thread still runs, since its text need not outlast it; after the join
        // only the pointer's value is compared.
        if (theirs) theirText = theirs;
    });
    other.join();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirText, "172.16.0.99");
    EXPECT_STREQ(mine, "192.168.7.21") << "another thread's call does not overwrite this thread's text";
}

}  // namespace
