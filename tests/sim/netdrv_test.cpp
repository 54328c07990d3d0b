// The adapters' network drivers: the OID request, the diagnostics state
// protocol, the errors, the faults, presence with the device node, and
// single-OID answers that agree with the full record for every table row.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "oidaccess/hxoiddevice.h"
#include "oidaccess/hxoidrecord.h"
#include "oidaccess/hxoidtable.h"
#include "platform/devinst.h"
#include "platform/devio.h"
#include "platform/winerr.h"
#include "sim/sim.h"
#include "simtest.h"

namespace {

using namespace hxoid;
using Bytes = std::vector<uint8_t>;

// Sends OID requests to the simulated adapters' network drivers and compares the replies, the
// error codes and the driver's own state with what is expected. The get and set helpers both end
// in request, which opens a handle for the one call and closes it again, so what carries over from
// call to call is held by the driver and not by the handle. One buffer serves both ways: its bytes
// are the value going in, and the reply comes back in the same place. SetUp boots the machine
// before each test, so states, records and faults left by one test do not reach the next, while
// within a test the order of the calls matters.
class NetDriver : public ::testing::Test {
protected:
    void SetUp() override { simtest::boot(); }

    // One request; the reply (or nothing) in *out.
    uint32_t request(const std::string& adapter, uint32_t oid, Bytes* area) {
        // A driver that cannot be opened gives the file-not-found code here, before any request is
        // made; area then keeps its contents and size.
        plat::DevHandle h = simtest::openNetDriver(adapter);
        if (h == plat::kInvalidDevHandle) return plat::kErrFileNotFound;
        // Starts at 99 so that the check for zero on the error path shows the count was really
        // written by the failing request, not merely left alone.
        uint32_t returned = 99;
        uint32_t e = plat::deviceRequest(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, area->data(),
                                         uint32_t(area->size()), &returned);
        plat::deviceClose(h);
        // On success the area is cut to the reply, so comparing whole vectors also checks the
        // length. On an error it keeps its full size and must not be read as a reply.
        if (e == 0) area->resize(returned);
        else EXPECT_EQ(returned, 0u);
        return e;
    }
    // The area is filled with 0xEE first, so bytes the driver leaves unwritten do not pass for
    // zeros. The room is the exact output size offered to the driver; the default is large enough
    // for a full record.
    uint32_t get(const std::string& adapter, uint32_t oid, Bytes* reply, uint32_t room = 30000) {
        reply->assign(room, 0xEE);
        return request(adapter, oid, reply);
    }
    // Takes the value by copy because request overwrites its buffer with the reply, which is
    // dropped here. The flag is joined to the OID, and the size of the value is the length the
    // driver sees.
    uint32_t set(const std::string& adapter, uint32_t oid, Bytes value, uint32_t flag = kOidFlagSet) {
        return request(adapter, oid | flag, &value);
    }
    // Builds a diagnostics value of the full length, with the state in byte 0 and the fill in the
    // rest.
    Bytes diag(uint8_t state, uint8_t fill = 0) {
        Bytes b(kDiagStateLen, fill);
        b[0] = state;
        return b;
    }
    // Asks the simulation directly instead of sending a request, so it can confirm a state even
    // when the driver refuses or misreports.
    uint8_t state(const std::string& adapter) { return sim::netDriverState(adapter); }
};

TEST_F(NetDriver, AnswersItsInterfaceVersion) {
    Bytes r;
    ASSERT_EQ(get("g1", OID_MDB_VERSION, &r, 16), 0u);
    EXPECT_EQ(r, Bytes({0x01, 0x00, 0x03, 0x00}));
}

// One set of the state: the state asked for, the expected error code and the state the driver must
// be in afterwards, which is the old one when the set is refused.
struct Step {
    uint8_t to;
    uint32_t result;
    uint8_t after;
};

// The rows form one sequence on one driver, each starting where the row before ended. The first
// finds a freshly booted, idle driver, is refused and leaves it idle, which is where the attach in
// the second row starts. Moving or removing a row changes what the later ones test.
TEST_F(NetDriver, DiagnosticsStateFollowsTheHandOverProtocol) {
    const Step steps[] = {
        {DIAG_RUN, plat::kErrGenFailure, DIAG_IDLE},       // idle cannot run
        {DIAG_ATTACHED, 0, DIAG_ATTACHED},                // attach
        {DIAG_IDLE + 7, plat::kErrGenFailure, DIAG_ATTACHED},  // no such state
        {DIAG_RUN, 0, DIAG_RUN},                          // lock
        {DIAG_IDLE, plat::kErrGenFailure, DIAG_RUN},       // running cannot go idle
        {DIAG_RUN, 0, DIAG_RUN},                          // setting the same state
        {DIAG_ATTACHED, 0, DIAG_ATTACHED},                // unlock
        {DIAG_IDLE, 0, DIAG_IDLE},                        // detach
    };
    for (const Step& s : steps) {
        EXPECT_EQ(set("g1", OID_DIAG_STATE, diag(s.to)), s.result) << int(s.to);
        EXPECT_EQ(state("g1"), s.after) << int(s.to);
        Bytes r;
        // The state is read a second time through the driver's own answer, so a refused set must
        // not show in the reply either.
        ASSERT_EQ(get("g1", OID_DIAG_STATE, &r, 16), 0u);
        EXPECT_EQ(r[0], s.after);
    }
}

TEST_F(NetDriver, DiagnosticsStateEchoesTheLastSet) {
    Bytes r;
    ASSERT_EQ(get("g1", OID_DIAG_STATE, &r, 16), 0u);
    EXPECT_EQ(r, Bytes(16, 0));
    Bytes v = diag(DIAG_ATTACHED);
    // Bytes 1 to 15 become 0xA1 to 0xAF, all different, so a shifted or shortened copy would show.
    for (uint8_t i = 1; i < 16; ++i) v[i] = uint8_t(0xA0 + i);
    Bytes reply = v;
    // Calls request directly because set throws the reply away, and here the reply to the set is
    // itself compared.
    ASSERT_EQ(request("g1", OID_DIAG_STATE | kOidFlagSet, &reply), 0u);
    EXPECT_EQ(reply, v);
    ASSERT_EQ(get("g1", OID_DIAG_STATE, &r, 16), 0u);
    EXPECT_EQ(r, v);
}

TEST_F(NetDriver, DiagnosticsStateNeedsSixteenBytes) {
    Bytes r;
    EXPECT_EQ(get("g1", OID_DIAG_STATE, &r, 4), plat::kErrMoreData);
    // A wrong length gives a different error on a set than on a get. All 15 bytes hold the
    // attached state, a legal move from idle, so the length is what gets refused.
    EXPECT_EQ(set("g1", OID_DIAG_STATE, Bytes(15, DIAG_ATTACHED)), plat::kErrGenFailure);
    EXPECT_EQ(state("g1"), DIAG_IDLE);
}

TEST_F(NetDriver, PreSetChecksWithoutChanging) {
    EXPECT_EQ(set("g1", OID_DIAG_STATE, diag(DIAG_ATTACHED), kOidFlagPreSet), 0u);
    // Running is judged from idle and refused, which also shows that the accepted pre-set before
    // it did not attach the driver.
    EXPECT_EQ(set("g1", OID_DIAG_STATE, diag(DIAG_RUN), kOidFlagPreSet), plat::kErrGenFailure);
    EXPECT_EQ(state("g1"), DIAG_IDLE);
    EXPECT_EQ(set("g1", OID_MTU, simtest::bytes({0xDC, 0x05, 0, 0}), kOidFlagPreSet), 0u);
    Bytes mtu;
    ASSERT_EQ(get("g1", OID_MTU, &mtu), 0u);
    EXPECT_EQ(simtest::u32At(mtu, 0), 1500u);
}

TEST_F(NetDriver, InvalidParameter) {
    Bytes r;
    EXPECT_EQ(get("g1", 0xFF0299F0, &r), plat::kErrInvalidParameter);          // not an OID of the driver
    EXPECT_EQ(set("g1", OID_PORT_NUMBER, Bytes(4, 0)), plat::kErrInvalidParameter);  // read-only
    EXPECT_EQ(set("g1", OID_MDB_VERSION, Bytes(4, 0)), plat::kErrInvalidParameter);
    // This OID takes a four-byte value under either flag alone; here both flags are given
    // together.
    EXPECT_EQ(set("g1", OID_MTU, Bytes(4, 0), kOidFlagSet | kOidFlagPreSet), plat::kErrInvalidParameter);
    // A driver that does not take part in the hand-over does not know the OID.
    EXPECT_EQ(get("p1", OID_DIAG_STATE, &r, 16), plat::kErrInvalidParameter);
    EXPECT_EQ(set("p1", OID_DIAG_STATE, diag(DIAG_ATTACHED)), plat::kErrInvalidParameter);
}

TEST_F(NetDriver, MoreDataWhenTheAreaIsShort) {
    Bytes r;
    // Each port takes an 8-byte counter, so 15 bytes are one short. The helper also checks that
    // the failing call reports zero bytes returned, not a partial count.
    EXPECT_EQ(get("x1", OID_STAT_TX_OCTETS, &r, 15), plat::kErrMoreData);  // two ports need 16
    EXPECT_EQ(get("x1", OID_STAT_TX_OCTETS, &r, 16), 0u);
    EXPECT_EQ(r.size(), 16u);
    EXPECT_EQ(get("g1", OID_ALL_DATA, &r, kFullMibSize - 1), plat::kErrMoreData);
}

TEST_F(NetDriver, RefusingFaultsAndWrongLengthsAreGeneralFailures) {
    Bytes r;
    EXPECT_EQ(set("g1", OID_MTU, simtest::bytes({0xDC, 0x05, 0})), plat::kErrGenFailure);  // 3 bytes
    sim::setFault("g1.netdrv.refuse-set", 1);
    // Attaching from idle is normally accepted, so the refusal comes from the fault. The get after
    // it still works, as this fault touches sets alone.
    EXPECT_EQ(set("g1", OID_DIAG_STATE, diag(DIAG_ATTACHED)), plat::kErrGenFailure);
    EXPECT_EQ(get("g1", OID_DIAG_STATE, &r, 16), 0u);
    sim::setFault("g1.netdrv.refuse-get", 1);
    EXPECT_EQ(get("g1", OID_MDB_VERSION, &r, 16), plat::kErrGenFailure);
    EXPECT_EQ(get("x1", OID_MDB_VERSION, &r, 16), 0u);  // another adapter's driver is unaffected
}

// The set reports success although nothing changed, so a caller notices this fault only by reading
// the state back.
TEST_F(NetDriver, StuckStateAcceptsTheSetAndKeepsTheState) {
    sim::setFault("g1.netdrv.stuck-state", 1);
    EXPECT_EQ(set("g1", OID_DIAG_STATE, diag(DIAG_ATTACHED)), 0u);
    EXPECT_EQ(state("g1"), DIAG_IDLE);
}

TEST_F(NetDriver, AbsentWhileTheNodeIsDisabled) {
    // Attached first, so that finding the driver idle at the end proves a fresh start and not a
    // state that never moved.
    ASSERT_EQ(set("g1", OID_DIAG_STATE, diag(DIAG_ATTACHED)), 0u);
    // This handle is held across the disable and the enable. While the node is off its requests
    // fail with file-not-found, and once the node is back the same handle works again without
    // being reopened.
    plat::DevHandle open = simtest::openNetDriver("g1");
    ASSERT_NE(open, plat::kInvalidDevHandle);
    int node = sim::nodeOfAdapter("g1");
    ASSERT_EQ(plat::changeDevState(node, false), 0u);
    EXPECT_FALSE(sim::nodeEnabled("g1"));
    EXPECT_EQ(simtest::openNetDriver("g1"), plat::kInvalidDevHandle);
    uint32_t oid = OID_MDB_VERSION, returned = 0;
    Bytes r(16);
    EXPECT_EQ(plat::deviceRequest(open, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, r.data(), 16, &returned),
              plat::kErrFileNotFound);
    // Enabled again, the driver starts afresh: idle.
    ASSERT_EQ(plat::changeDevState(node, true), 0u);
    EXPECT_EQ(plat::deviceRequest(open, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, r.data(), 16, &returned), 0u);
    EXPECT_EQ(state("g1"), DIAG_IDLE);
    plat::deviceClose(open);
}

TEST_F(NetDriver, AbsentByFault) {
    sim::setFault("g1.netdrv.absent", 1);
    EXPECT_EQ(simtest::openNetDriver("g1"), plat::kInvalidDevHandle);
    sim::clearFault("g1.netdrv.absent");
    EXPECT_NE(simtest::openNetDriver("g1"), plat::kInvalidDevHandle);
}

// Every row of the table: what the driver answers for the OID is what
// picking the OID out of its full record gives (here, with no frame
// counted; the standard counters summed over the ports are
// netcounters_test's).
TEST_F(NetDriver, SingleOidGetEqualsPickFromTheFullRecord) {
    for (const char* adapter : {"x1", "g1", "e1"}) {
        Bytes record;
        // The record is fetched once per adapter and the single answers are compared with it
        // afterwards, so nothing in the loop may change the driver's values.
        ASSERT_EQ(get(adapter, OID_ALL_DATA, &record), 0u);
        ASSERT_EQ(record.size(), kFullMibSize);
        for (uint32_t i = 0; i + 1 < kOidTableRows; ++i) {
            const HxOidAccessOidRow& row = HxOidAccessOidTable[i];
            if (row.Oid == OID_SUPPORTED_LIST || row.Oid == OID_802_3_PERMANENT_ADDRESS ||
                row.Oid == OID_802_3_CURRENT_ADDRESS)
                continue;  // answered by the driver itself, below
            Bytes answer, picked(30000);
            ASSERT_EQ(get(adapter, row.Oid, &answer), 0u) << row.Name;
            // The length goes in as the room in picked and comes back as the number of bytes
            // extracted; picked is then cut to it, so the comparison covers length as well as
            // content.
            uint32_t len = uint32_t(picked.size()), mibLen = kFullMibSize;
            ASSERT_EQ(HxOidAccessExtractOid(row.Oid, picked.data(), &len, record.data(), &mibLen), 0) << row.Name;
            picked.resize(len);
            EXPECT_EQ(answer, picked) << adapter << " " << row.Name;
        }
    }
}

TEST_F(NetDriver, RowsWithoutARegionOfTheirOwn) {
    Bytes r;
    ASSERT_EQ(get("x1", OID_SUPPORTED_LIST, &r), 0u);
    // The list holds 176 OIDs of four bytes, 704 bytes in all, in the order of the table's rows.
    ASSERT_EQ(r.size(), 176u * 4);
    for (uint32_t i = 0; i < 176; ++i) EXPECT_EQ(simtest::u32At(r, 4 * i), HxOidAccessOidTable[i].Oid);
    ASSERT_EQ(get("x1", OID_802_3_PERMANENT_ADDRESS, &r), 0u);
    EXPECT_EQ(r, Bytes({0x02, 0x1D, 0x5A, 0x00, 0x00, 0x01}));
    ASSERT_EQ(get("x1", OID_802_3_CURRENT_ADDRESS, &r), 0u);
    EXPECT_EQ(r, Bytes({0x02, 0x1D, 0x5A, 0x00, 0x00, 0x01}));
    ASSERT_EQ(get("x1", OID_DRIVER_NAME, &r), 0u);
    // The name carries its length in the first byte: 7 for "hxgenet", which makes a reply of 8
    // bytes.
    EXPECT_EQ(r[0] + 1u, r.size());
    EXPECT_EQ(std::string(r.begin() + 1, r.end()), "hxgenet");
}

TEST_F(NetDriver, RecordDescribesTheAdapter) {
    Bytes r;
    ASSERT_EQ(get("x1", OID_PHYS_CUR_ADDR, &r), 0u);
    // Both ports' addresses follow each other, six bytes apiece, whereas the two 802.3 address
    // OIDs answer with the first port's address alone.
    EXPECT_EQ(r, Bytes({0x02, 0x1D, 0x5A, 0, 0, 0x01, 0x02, 0x1D, 0x5A, 0, 0, 0x02}));
    ASSERT_EQ(get("x1", OID_LINK_STATUS, &r), 0u);
    EXPECT_EQ(r, Bytes({4, 1}));  // port A has its wrap plug, port B no cable
    ASSERT_EQ(get("x1", OID_SENSOR_NUMBER, &r), 0u);
    EXPECT_EQ(r, Bytes({2}));
    ASSERT_EQ(get("x1", OID_SENSOR_VALUE, &r), 0u);
    EXPECT_EQ(simtest::u32At(r, 0), 400u);
    EXPECT_EQ(simtest::u32At(r, 4), 5000u);
    ASSERT_EQ(get("x1", OID_HW_DESCR, &r), 0u);
    // Unlike the driver name, this text has no length byte in front, so the whole reply is
    // compared.
    EXPECT_EQ(std::string(r.begin(), r.end()), "Test Adapter X1");
    ASSERT_EQ(get("x1", OID_HW_VERSION, &r), 0u);
    EXPECT_EQ(std::string(r.begin(), r.end()), "Rev. 1.1");
    ASSERT_EQ(get("e1", OID_BUS_TYPE, &r), 0u);
    EXPECT_EQ(r, Bytes({4}));
    ASSERT_EQ(get("e1", OID_BUS_WIDTH, &r), 0u);
    EXPECT_EQ(r, Bytes({4}));
    ASSERT_EQ(get("g1", OID_CHIPSET, &r), 0u);
    EXPECT_EQ(r, Bytes({0xB0, 0}));
}

TEST_F(NetDriver, SetStoresIntoTheRecord) {
    // The value is little-endian: 00 24 00 00 is 0x2400, or 9216.
    ASSERT_EQ(set("x1", OID_MTU, simtest::bytes({0x00, 0x24, 0, 0})), 0u);
    ASSERT_EQ(set("x1", OID_LINK_MODE, simtest::bytes({2, 3})), 0u);
    Bytes r;
    ASSERT_EQ(get("x1", OID_MTU, &r), 0u);
    EXPECT_EQ(simtest::u32At(r, 0), 9216u);
    ASSERT_EQ(get("x1", OID_LINK_MODE, &r), 0u);
    EXPECT_EQ(r, Bytes({2, 3}));
}

// A full-record set that also alters read-only rows is not an error: the writable changes are
// stored and the others are dropped silently.
TEST_F(NetDriver, WholeRecordSetTakesOnlyWritableRows) {
    Bytes record;
    ASSERT_EQ(get("g1", OID_ALL_DATA, &record), 0u);
    ASSERT_EQ(record.size(), kFullMibSize);
    Bytes changed = record;
    // Gives the offset of an OID's first value in the record. The index found is used unchecked,
    // so pass only OIDs that are in the table.
    auto at = [&](uint32_t oid) { return HxOidAccessOidTable[HxOidAccessFindOid(oid)].Offset; };
    changed[at(OID_MTU)] = 0x00;
    changed[at(OID_MTU) + 1] = 0x10;          // MTU 4096: writable
    changed[at(OID_PORT_NUMBER)] = 1;         // read-only
    changed[at(OID_DRIVER_DESCR)] = 'Z';      // read-only
    EXPECT_EQ(set("g1", OID_ALL_DATA, changed, kOidFlagPreSet), 0u);
    Bytes now;
    ASSERT_EQ(get("g1", OID_ALL_DATA, &now), 0u);
    // Comparing the entire record shows that the pre-set stored neither the writable change nor
    // the read-only ones.
    EXPECT_EQ(now, record);
    EXPECT_EQ(set("g1", OID_ALL_DATA, Bytes(100, 0)), plat::kErrGenFailure);
    ASSERT_EQ(set("g1", OID_ALL_DATA, changed), 0u);
    ASSERT_EQ(get("g1", OID_ALL_DATA, &now), 0u);
    EXPECT_EQ(simtest::u32At(now, at(OID_MTU)), 4096u);
    EXPECT_EQ(simtest::u32At(now, at(OID_PORT_NUMBER)), 0u);
    EXPECT_EQ(now[at(OID_DRIVER_DESCR)], record[at(OID_DRIVER_DESCR)]);
}

}  // namespace

namespace {

// A full-record request as the statistics library sends it: OID 0xFFFFFFFF
// with no flag bit, the output area being the data of a request block.
uint32_t fullRecordRequest(uint32_t op, uint32_t blockOid, Bytes* value) {
    plat::DevHandle h = simtest::openNetDriver("g1");
    if (h == plat::kInvalidDevHandle) return plat::kErrFileNotFound;
    auto block = std::make_unique<HxOidAccessRequestBlock>();
    // The operation and the block's OID are not arguments of the device request. The driver can
    // reach them only because the output area passed to it is the data inside this block, so a
    // plain buffer would not do here.
    block->Op = op;
    block->Oid = blockOid;
    // The size is not checked here, so the value must fit into the block's data.
    std::memcpy(block->Data, value->data(), value->size());
    uint32_t oid = 0xFFFFFFFF, returned = 0;
    uint32_t e = plat::deviceRequest(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, block->Data, uint32_t(value->size()),
                                     &returned);
    plat::deviceClose(h);
    // The caller's value is replaced by the bytes returned, so it has to be filled again before
    // another call.
    value->assign(block->Data, block->Data + returned);
    return e;
}

}  // namespace

TEST_F(NetDriver, FullRecordRequestsAreToldApartByTheBlocksOperation) {
    Bytes record;
    ASSERT_EQ(get("g1", OID_ALL_DATA, &record), 0u);
    const uint32_t mtuAt = HxOidAccessOidTable[HxOidAccessFindOid(OID_MTU)].Offset;
    Bytes changed = record;
    changed[mtuAt] = 0x00;
    changed[mtuAt + 1] = 0x10;  // MTU 4096

    Bytes area = changed;
    ASSERT_EQ(fullRecordRequest(kHxOidOpPreSetFull, 0xFFFFFFFF, &area), 0u);
    EXPECT_EQ(simtest::u32At(area, mtuAt), 4096u) << "the pre-set answers the record it would make";
    Bytes now;
    ASSERT_EQ(get("g1", OID_ALL_DATA, &now), 0u);
    EXPECT_EQ(now, record) << "a pre-set changed the record";

    // Zeros differ from the real record, so equality afterwards shows that the driver wrote the
    // area and did not take it as input.
    area = Bytes(kFullMibSize, 0);
    ASSERT_EQ(fullRecordRequest(kHxOidOpGetFull, 0xFFFFFFFF, &area), 0u);
    EXPECT_EQ(area, record) << "the get answers the record, whatever the area held";

    area = changed;
    ASSERT_EQ(fullRecordRequest(kHxOidOpSetFull, 0xFFFFFFFF, &area), 0u);
    ASSERT_EQ(get("g1", OID_ALL_DATA, &now), 0u);
    EXPECT_EQ(simtest::u32At(now, mtuAt), 4096u);

    // An operation that is not a full-record one, or a block that does not
    // carry the full-record OID, is no request the driver knows.
    for (auto [op, blockOid] : {std::pair<uint32_t, uint32_t>{kHxOidOpGet, 0xFFFFFFFF}, {7, 0xFFFFFFFF},
                                {kHxOidOpSetFull, OID_MTU}}) {
        SCOPED_TRACE(op);
        // Each case sends the same well-formed record, so the operation or the block's OID is what
        // decides the refusal. The third case pairs a valid full set with a single OID, which
        // shows that both fields must fit.
        area = changed;
        EXPECT_EQ(fullRecordRequest(op, blockOid, &area), plat::kErrInvalidParameter);
    }
}
