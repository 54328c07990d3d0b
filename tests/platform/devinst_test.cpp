/*
 * Checks the table of device nodes: listing by class and enumerator, reading properties into a
 * caller's buffer, and disabling or enabling a node. Tests refer to nodes by the numbers
 * addDevNode returned. State changes reach recordChange, which appends them to the fixture's
 * vector, so the problem code and the notice can be checked together.
 */
#include "platform/devinst.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/winerr.h"

namespace {

struct Change {
    int node;
    bool enabled;
};

void recordChange(void* ctx, int node, bool enabled) { static_cast<std::vector<Change>*>(ctx)->push_back({node, enabled}); }

class DevInstTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::clearDevNodes();
        plat::DevNode nic;
        nic.classGuid = plat::kClassNet;
        nic.enumerator = "PCI";
        nic.pdoName = "\\Device\\NTPNP_PCI0007";
        nic.location = "PCI bus 2, device 1, function 0";
        nic.driverKey = std::string(plat::kClassNet) + "\\0007";
        netNode = plat::addDevNode(nic);

        // The copy stays on PCI, and a kClassNet query must find it in spite of the different
        // spelling of its class.
        plat::DevNode absent = nic;
        absent.present = false;
        absent.classGuid = "{4d36e972-e325-11ce-bfc1-08002be10318}";  // lower case
        absentNode = plat::addDevNode(absent);

        plat::DevNode bridge;
        bridge.enumerator = "PCI";  // no class
        bridgeNode = plat::addDevNode(bridge);

        // Same class as the first node, but listClass asks for PCI, so this one must not turn up.
        plat::DevNode usb = nic;
        usb.enumerator = "USB";
        plat::addDevNode(usb);
        plat::setDevNodeListener(recordChange, &changes);
    }
    // The listener holds the address of changes, so it is taken away before the fixture is
    // destroyed.
    void TearDown() override {
        plat::setDevNodeListener(nullptr, nullptr);
        plat::clearDevNodes();
    }
    std::vector<int> listClass(const char* cls, bool presentOnly) {
        plat::DevSet* set = nullptr;
        // An ASSERT cannot stand here: it returns without a value, and this method returns a
        // vector.
        EXPECT_EQ(plat::getClassDevs(cls, "PCI", presentOnly, &set), 0u);
        std::vector<int> nodes;
        int node;
        for (uint32_t i = 0; plat::enumDevSet(set, i, &node) == 0; ++i) nodes.push_back(node);
        plat::destroyDevSet(set);
        return nodes;
    }
    int netNode = -1, absentNode = -1, bridgeNode = -1;
    std::vector<Change> changes;
};

TEST_F(DevInstTest, ClassSetsSelectByClassEnumeratorAndPresence) {
    EXPECT_EQ(listClass(plat::kClassNet, false), (std::vector<int>{netNode, absentNode}));
    EXPECT_EQ(listClass(plat::kClassNet, true), (std::vector<int>{netNode}));
    // kClassNull picks out nodes without a class, while a null pointer is an error.
    EXPECT_EQ(listClass(plat::kClassNull, false), (std::vector<int>{bridgeNode}));
    plat::DevSet* set = nullptr;
    EXPECT_EQ(plat::getClassDevs(nullptr, "PCI", false, &set), plat::kErrInvalidParameter);
}

TEST_F(DevInstTest, PropertySizes) {
    const char* location = "PCI bus 2, device 1, function 0";
    // 31 characters and the terminating zero make 32, so room for 31 must fail and report 32.
    const uint32_t needed = uint32_t(std::strlen(location) + 1);
    struct Case {
        int node;
        uint32_t room;
        uint32_t expect;
    };
    const Case cases[] = {
        {0, needed, 0},
        {0, 200, 0},
        {0, needed - 1, plat::kErrInsufficientBuffer},
        {0, 0, plat::kErrInsufficientBuffer},
        {2, 200, plat::kErrInvalidData},  // the bridge has no location
    };
    for (const Case& c : cases) {
        char buf[200];
        std::memset(buf, 'x', sizeof buf);
        uint32_t required = 0;
        int node = c.node == 0 ? netNode : bridgeNode;
        // Room 0 goes with a null buffer, the way a caller asks for the size before allocating.
        EXPECT_EQ(plat::getDevProperty(node, plat::DevProperty::Location, c.room ? buf : nullptr, c.room, &required),
                  c.expect)
            << "room " << c.room;
        if (c.expect == 0) { EXPECT_STREQ(buf, location); }
        if (c.expect != plat::kErrInvalidData) { EXPECT_EQ(required, needed) << "room " << c.room; }
        if (c.expect != 0) { EXPECT_EQ(buf[0], 'x'); }
    }
    char buf[64];
    uint32_t required = 0;
    ASSERT_EQ(plat::getDevProperty(netNode, plat::DevProperty::PdoName, buf, sizeof buf, &required), 0u);
    EXPECT_STREQ(buf, "\\Device\\NTPNP_PCI0007");
}

TEST_F(DevInstTest, DisableAndEnableSetTheProblemAndTellTheListener) {
    // A preset of 99 shows that the call really wrote kProblemNone.
    uint32_t problem = 99;
    ASSERT_EQ(plat::getDevStatus(netNode, &problem), 0u);
    EXPECT_EQ(problem, plat::kProblemNone);
    ASSERT_EQ(plat::changeDevState(netNode, false), 0u);
    ASSERT_EQ(plat::getDevStatus(netNode, &problem), 0u);
    EXPECT_EQ(problem, plat::kProblemDisabled);
    ASSERT_EQ(plat::changeDevState(netNode, true), 0u);
    ASSERT_EQ(plat::getDevStatus(netNode, &problem), 0u);
    EXPECT_EQ(problem, plat::kProblemNone);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].node, netNode);
    EXPECT_FALSE(changes[0].enabled);
    EXPECT_TRUE(changes[1].enabled);

    EXPECT_EQ(plat::getDevStatus(100, &problem), plat::kErrNoMoreItems);
    // Numbers outside the table are refused before the listener hears of them, so the count stays
    // at two.
    EXPECT_EQ(plat::changeDevState(-1, true), plat::kErrNoMoreItems);
    EXPECT_EQ(changes.size(), 2u);
}

}  // namespace
