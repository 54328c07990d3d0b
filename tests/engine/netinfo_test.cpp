// The network-driver and IP exports on a small simulated machine: OID reads
// of the selected adapter's driver through the engine (opened per call or
// held by the caller), their statuses when the driver is missing or refuses,
// and the IP texts of the claimed adapter with DHCP on and off.
#include <cstring>
#include <string>
#include <vector>

#include "engine/probeengine.h"
#include "lifetest.h"
#include "oidaccess/hxoidtable.h"
#include "sim/sim.h"

namespace {

using namespace hxoid;

// "d1" takes its address from DHCP, "f1" has a fixed one.
std::string machine(bool dhcp) {
    std::string ip = dhcp ? R"({"dhcp": true, "address": "127.0.31.7", "mask": "255.255.0.0"})"
                          : R"({"address": "127.0.31.7", "mask": "255.255.0.0"})";
    return R"({
  "adapters": [
    {"name": "n1", "bus": 0, "device": 2, "slot": 2, "chip": "0xB0",
     "ports": [{"mac": "02:1D:5A:00:07:11"}],
     "ip": )" + ip + R"(,
     "instanceId": "{6A1F3B20-1102-4C00-9A00-00005A110002}",
     "netdrv": {"name": "hxnet", "date": "2006-03-01"}}
  ],
  "devices": [
    {"name": "host", "kind": "host-bridge", "bus": 0, "device": 0, "vendor": "0x1C0A", "deviceId": "0x0100"}
  ]
})";
}

class NetInfo : public ::testing::Test {
protected:
    void SetUp() override {
        lifetest::boot(machine(dhcp()));
        ASSERT_EQ(HxDgCoreInit(), 0);
    }
    void TearDown() override {
        sim::clearFaults();
        HxDgCoreDeinit();
    }
    virtual bool dhcp() const { return false; }
    void selectN1() {
        static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
        HxDgCardInfo* list = HxDgListCards(ours);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Device, 2u);
        ASSERT_EQ(HxDgSelectCard(list), 0);
    }
};

std::vector<uint8_t> u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
std::vector<uint8_t> prefixed(const std::string& t) {
    std::vector<uint8_t> b{uint8_t(t.size())};
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

struct OidCase {
    const char* what;
    uint32_t oid;
    std::vector<uint8_t> answer;  // what the driver answers for n1
};

const OidCase kOids[] = {
    {"MdbVersion", OID_MDB_VERSION, u32(kMdbVersion)},
    {"CurrentAddress", OID_802_3_CURRENT_ADDRESS, {0x02, 0x1D, 0x5A, 0x00, 0x07, 0x11}},
    {"DriverName", OID_DRIVER_NAME, prefixed("hxnet")},
    {"DriverDate", OID_DRIVER_DATE, prefixed("2006-03-01")},
};

// Opened for the call or held by the caller: the bytes are the driver's,
// with a NUL after them so that a text answer can be used at once.
TEST_F(NetInfo, AnOidReadsTheSelectedAdaptersDriver) {
    selectN1();
    HxOidAccessDevice* held = HxDgOpenAdapter();
    ASSERT_NE(held, nullptr);
    for (HxOidAccessDevice* dev : {static_cast<HxOidAccessDevice*>(nullptr), held}) {
        for (const OidCase& c : kOids) {
            SCOPED_TRACE(std::string(c.what) + (dev ? " (held)" : " (per call)"));
            std::vector<uint8_t> buf(64, 0xEE);
            uint32_t len = uint32_t(buf.size());
            ASSERT_EQ(HxDgGetInfoByOid(dev, c.oid, buf.data(), &len), HXDG_EVERYTHING_OK);
            ASSERT_EQ(len, c.answer.size());
            EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + len), c.answer);
            EXPECT_EQ(buf[len], 0) << "terminated";
            EXPECT_EQ(buf[len + 1], 0xEE) << "nothing written past the terminator";
        }
    }
    HxDgCloseAdapter(held);
}

// A buffer exactly as long as the answer gets no terminator past its end.
TEST_F(NetInfo, AFullBufferGetsNoTerminatorPastItsEnd) {
    selectN1();
    uint8_t buf[8];
    std::memset(buf, 0xEE, sizeof buf);
    uint32_t len = 4;
    ASSERT_EQ(HxDgGetInfoByOid(nullptr, OID_MDB_VERSION, buf, &len), HXDG_EVERYTHING_OK);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), u32(kMdbVersion));
    EXPECT_EQ(buf[4], 0xEE);
}

struct FailCase {
    const char* what;
    const char* fault;  // null: none
    bool select;        // n1 selected first
    bool held;          // the caller opened the driver before the fault
    bool nullBuffer, nullLength;
    uint32_t oid;
    int32_t status;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.what; }

const FailCase kFails[] = {
    {"NullBuffer", nullptr, true, false, true, false, OID_MDB_VERSION, HXDG_NULL_POINTER},
    {"NullLength", nullptr, true, false, false, true, OID_MDB_VERSION, HXDG_NULL_POINTER},
    {"NoAdapterSelected", nullptr, false, false, false, false, OID_MDB_VERSION, HXDG_ADAPTER_OPEN_FAILED},
    {"DriverMissing", "n1.netdrv.absent", true, false, false, false, OID_MDB_VERSION, HXDG_ADAPTER_OPEN_FAILED},
    // Opening asks the driver for its interface version first.
    {"DriverRefusesGets", "n1.netdrv.refuse-get", true, false, false, false, OID_MDB_VERSION,
     HXDG_ADAPTER_OPEN_FAILED},
    {"HeldDriverRefusesGets", "n1.netdrv.refuse-get", true, true, false, false, OID_MDB_VERSION,
     HXDG_GET_OID_FAILED},
    {"OidUnknownToTheDriver", nullptr, true, false, false, false, 0xFF0E0E0E, HXDG_GET_OID_FAILED},
    // The diagnostics state alone is refused; other OIDs still answer.
    {"DiagStateRefused", "n1.netdrv.refuse-diag-get", true, false, false, false, OID_DIAG_STATE, HXDG_GET_OID_FAILED},
    {"OtherOidWhileDiagStateRefused", "n1.netdrv.refuse-diag-get", true, false, false, false, OID_MDB_VERSION,
     HXDG_EVERYTHING_OK},
};

class NetInfoFails : public NetInfo, public ::testing::WithParamInterface<FailCase> {};

TEST_P(NetInfoFails, TheOidReadReportsItsStatus) {
    const FailCase& c = GetParam();
    if (c.select) selectN1();
    HxOidAccessDevice* held = c.held ? HxDgOpenAdapter() : nullptr;
    if (c.held) {
        ASSERT_NE(held, nullptr);
    }
    if (c.fault) sim::setFault(c.fault, 1);
    uint8_t buf[32] = {};
    uint32_t len = sizeof buf;
    EXPECT_EQ(HxDgGetInfoByOid(held, c.oid, c.nullBuffer ? nullptr : buf, c.nullLength ? nullptr : &len),
              c.status);
    HxDgCloseAdapter(held);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetInfoFails, ::testing::ValuesIn(kFails),
                         [](const auto& p) { return std::string(p.param.what); });

struct IpCase {
    const char* what;
    bool dhcp;
    char isStatic;
};

class NetInfoIp : public NetInfo, public ::testing::WithParamInterface<IpCase> {
protected:
    bool dhcp() const override { return GetParam().dhcp; }
};

// The address and mask of the claimed adapter come from where its DHCP
// setting says (the other place holds 0.0.0.0).
TEST_P(NetInfoIp, TheClaimedAdaptersSettingsAreShown) {
    char isStatic = 7;
    EXPECT_EQ(HxDgGetIPAddress(0, &isStatic), nullptr) << "nothing claimed yet";
    EXPECT_EQ(isStatic, 7);
    selectN1();
    const char* address = HxDgGetIPAddress(0, &isStatic);
    ASSERT_NE(address, nullptr);
    EXPECT_STREQ(address, "127.0.31.7");
    EXPECT_EQ(isStatic, GetParam().isStatic);
    const char* mask = HxDgGetSubnetMask(0);
    ASSERT_NE(mask, nullptr);
    EXPECT_STREQ(mask, "255.255.0.0");
}

INSTANTIATE_TEST_SUITE_P(Dhcp, NetInfoIp,
                         ::testing::Values(IpCase{"Fixed", false, 1}, IpCase{"FromDhcp", true, 0}),
                         [](const auto& p) { return std::string(p.param.what); });

}  // namespace
