// The bus scan, its entries, and the physical slots of the routing table.
#include <cstring>
#include <vector>

#include "hwaccess/hxdgdriver.h"
#include "hwaccess/hxdgpir.h"
#include "platform/physmem.h"
#include "platform/winerr.h"
#include "testmachine.h"

namespace {

// The image covers 0xE0000 up to but not including 0x100000. Offsets in the tests count from its
// start, so a table at 0x0F40 sits at physical 0xE0F40.
constexpr uint32_t kFirmwareBase = 0xE0000;
constexpr uint32_t kFirmwareLength = 0x20000;

struct PirEntry {
    uint8_t bus, devfn, slot;  // devfn: device number in bits 3-7, function in bits 0-2
};

// A routing table at `at` in a firmware image, with a correct checksum.
void putPir(std::vector<uint8_t>& image, uint32_t at, const std::vector<PirEntry>& entries, uint16_t sizeField = 0) {
    // Header of 32 bytes plus 16 for each entry: two entries give 64. The image must have room for
    // that at `at`, since the writes below are not bounds-checked.
    uint16_t size = uint16_t(32 + 16 * entries.size());
    std::memcpy(&image[at], "$PIR", 4);
    image[at + 4] = 0;
    image[at + 5] = 1;  // version 1.0
    // Overrides only the size the table claims; every entry is still written. Declaring 48 for two
    // entries therefore leaves the second one present in the image but outside the table.
    uint16_t declared = sizeField ? sizeField : size;
    image[at + 6] = uint8_t(declared);
    image[at + 7] = uint8_t(declared >> 8);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = &image[at + 32 + 16 * i];
        e[0] = entries[i].bus;
        e[1] = entries[i].devfn;
        e[14] = entries[i].slot;
    }
    uint8_t sum = 0;
    // Sums the declared length rather than the written one, and stops at the end of the image when
    // a case declares more than is left there.
    for (uint32_t i = 0; i < declared && at + i < image.size(); ++i) sum = uint8_t(sum + image[at + i]);
    image[at + 31] = uint8_t(image[at + 31] - sum);  // a reserved byte balances the sum
}

// Backs readFirmware and is refilled by each SetUp, so a test may overwrite or shrink it freely.
std::vector<uint8_t> g_firmware;

bool readFirmware(void*, uint32_t offset, void* dst, uint32_t length) {
    // All or nothing: a range that is only partly backed fails without copying. The sum is taken
    // in 64 bits so that a large offset plus length cannot wrap round and pass.
    if (offset < kFirmwareBase || uint64_t(offset) + length > uint64_t(kFirmwareBase) + g_firmware.size()) return false;
    std::memcpy(dst, &g_firmware[offset - kFirmwareBase], length);
    return true;
}

class Scan : public HwAccessTest {
protected:
    void SetUp() override {
        HwAccessTest::SetUp();
        // The order matters: the tests address these functions by scan index, 0 to 3 as pushed
        // here.
        driver.functions.push_back(makeFunction(0, 0, 0, 0x8086, 0x1237, 0x00, 0x8086, 0x0001, 0));
        driver.functions.push_back(makeFunction(2, 1, 0, 0x1D5A, 0x4320, 0x80, 0x1D5A, 0x0011, 0xF0000000));
        driver.functions.push_back(makeFunction(2, 1, 1, 0x1D5A, 0x4320, 0x80, 0x1D5A, 0x0012, 0xF0100000));
        // The subsystem values are nonzero on purpose. A type 1 header must report zeros for them,
        // which zeros here could not show.
        driver.functions.push_back(makeFunction(0, 30, 0, 0x8086, 0x244E, 0x01, 0x1234, 0x5678, 0));
        g_firmware.assign(kFirmwareLength, 0);
        // Device 1 is encoded as 1 << 3 = 8 in the devfn byte, so bus 2 device 1 resolves to slot
        // 5.
        putPir(g_firmware, 0x0F40, {{0, 0, 0}, {2, 1 << 3, 5}});
        plat::setPhysReader(readFirmware, nullptr);
        // Without a node at its bus and device, an entry is reported with kErrInvalidDrive instead
        // of 0. A function pushed after SetUp has no node unless the test adds one.
        for (const FakeFunction& f : driver.functions) addPlainNode(plat::kClassNull, f.bus, f.device);
    }
    HxDgPCIScanEntry entry(uint32_t i, uint32_t expectResult = 0) {
        HxDgPCIScanEntry e;
        // The filler makes a field that the call leaves unwritten show up as 0x5A bytes instead of
        // passing for a zero.
        std::memset(&e, 0x5A, sizeof e);
        EXPECT_EQ(HxDgPCIScanGetEntry(i, &e), expectResult) << "entry " << i;
        return e;
    }
};

// The 3 is an error code here, not a count: no session was opened, so the driver is not open
// either.
TEST_F(Scan, WithoutTheDriverTheScanFails) { EXPECT_EQ(HxDgPCIScan(), 3); }

TEST_F(Scan, EntriesCarryIdsSlotsAndSubsystemIdsOfTypeZeroHeaders) {
    openSession();
    ASSERT_EQ(HxDgPCIScan(), 4);
    HxDgPCIScanEntry e = entry(1);
    EXPECT_EQ(e.Bus, 2u);
    EXPECT_EQ(e.Device, 1u);
    EXPECT_EQ(e.Function, 0u);
    EXPECT_EQ(e.Slot, 5) << "physical slot of the routing table";
    EXPECT_EQ(e.VendorId, 0x1D5A);
    EXPECT_EQ(e.DeviceId, 0x4320);
    // Header type 0x80: type 0 with the multi-function bit.
    EXPECT_EQ(e.SubsystemVendorId, 0x1D5A);
    EXPECT_EQ(e.SubsystemId, 0x0011);
    e = entry(2);
    EXPECT_EQ(e.Device, 1u) << "device number from the driver's slot (function in bits 5-7)";
    EXPECT_EQ(e.Function, 1u);
    EXPECT_EQ(e.SubsystemId, 0x0012);
    e = entry(3);  // a bridge: header type 1
    EXPECT_EQ(e.SubsystemVendorId, 0);
    EXPECT_EQ(e.SubsystemId, 0);
    EXPECT_EQ(e.Slot, -1) << "no routing entry";
    entry(4, plat::kErrInvalidParameter);
    EXPECT_EQ(HxDgPCIScanGetEntry(0, nullptr), plat::kErrInvalidParameter);
}

TEST_F(Scan, UnlistedDeviceKeepsTheDriversSlotNumberAndGives15) {
    // Added after SetUp, so it has neither a node nor a routing entry. The entry is still filled
    // in, with the slot as the driver packs it: device 3 plus function 2 shifted by 5 gives 67.
    driver.functions.push_back(makeFunction(5, 3, 2, 0x1D5A, 0x4340, 0, 0, 0, 0));
    openSession();
    ASSERT_EQ(HxDgPCIScan(), 5);
    HxDgPCIScanEntry e = entry(4, plat::kErrInvalidDrive);
    EXPECT_EQ(e.Slot, int32_t(3 | 2 << 5));
    EXPECT_EQ(e.DeviceId, 0x4340);
}

struct ReplyCase {
    const char* what;
    int replyBytes;   // -1: as the driver answers
    uint32_t failWith;
    int32_t result;
    // Needed because 3 is both a possible count and the error for a bad reply; the result alone
    // cannot tell the two apart.
    bool fails;
};

// A record takes 268 bytes and the buffer holds 100 of them, 26800 bytes. A usable reply is a
// nonzero whole number of records within that, so 270 fails although one full record is in it.
const ReplyCase kReplies[] = {
    {"whole records", -1, 0, 4, false},
    {"three records", 3 * 268, 0, 3, false},
    {"one record", 268, 0, 1, false},
    {"nothing", 0, 0, 3, true},
    {"270 bytes", 270, 0, 3, true},
    {"more than the buffer", 26800 + 268, 0, 3, true},
    {"request fails", -1, plat::kErrGenFailure, int32_t(plat::kErrGenFailure), true},
};

// A failed scan empties the list, so a caller tells a count from an error:
// a result n is a count exactly when entry n - 1 exists.
TEST_F(Scan, ReplyLengthsAndFailures) {
    openSession();
    for (const ReplyCase& c : kReplies) {
        SCOPED_TRACE(c.what);
        // Drops the overrides of the previous case, so that the first scan succeeds and leaves
        // four entries for the second one to replace or clear.
        driver.replyBytes.clear();
        driver.failWith.clear();
        ASSERT_EQ(HxDgPCIScan(), 4) << "a good scan first";
        if (c.replyBytes >= 0) driver.replyBytes[IOCTL_HXDG_PCI_SCAN] = uint32_t(c.replyBytes);
        if (c.failWith) driver.failWith[IOCTL_HXDG_PCI_SCAN] = c.failWith;
        int32_t n = HxDgPCIScan();
        EXPECT_EQ(n, c.result);
        HxDgPCIScanEntry e;
        // For a failed scan returning 3 this asks for entry 2, which the good scan did have. It is
        // refused only if the failure really emptied the list.
        uint32_t last = HxDgPCIScanGetEntry(uint32_t(n - 1), &e);
        if (c.fails) {
            EXPECT_EQ(last, plat::kErrInvalidParameter) << "no entry after a failed scan";
            EXPECT_EQ(HxDgPCIScanGetEntry(0, &e), plat::kErrInvalidParameter);
        } else {
            // Compared with the one error that means "no such entry" instead of with 0, because an
            // existing entry may also come back with kErrInvalidDrive.
            EXPECT_NE(last, plat::kErrInvalidParameter) << "the count's last entry exists";
            EXPECT_EQ(HxDgPCIScanGetEntry(uint32_t(n), &e), plat::kErrInvalidParameter);
        }
    }
}

TEST_F(Scan, ReplyBufferHoldsAHundredRecords) {
    // With the four from SetUp this makes 124 functions. Each gets its own address: i = 33 becomes
    // device 1 function 1, and i = 119 becomes device 23 function 3. The scan reports the 100 that
    // fit and no error.
    for (uint32_t i = 0; i < 120; ++i) driver.functions.push_back(makeFunction(9, i % 32, i / 32, 0x1D5A, 0x4300, 0, 0, 0, 0));
    openSession();
    EXPECT_EQ(HxDgPCIScan(), 100);
}

struct PirCase {
    const char* what;
    uint32_t at;
    std::vector<PirEntry> entries;
    uint16_t sizeField;  // 0: the true size
    bool breakChecksum;
    int32_t slotOf21;    // slot found for bus 2, device 1
};

// Tables sit on 16-byte boundaries. The one at 0x20000 - 64 ends exactly at the end of the view,
// while 0x40 declared at 0x20000 - 48 runs 16 bytes past it. A declared 48 covers the header and
// one entry only.
const PirCase kPirCases[] = {
    {"valid table", 0x0F40, {{0, 0, 0}, {2, 1 << 3, 5}}, 0, false, 5},
    {"table at the last boundary that holds it", 0x20000 - 64, {{0, 0, 0}, {2, 1 << 3, 6}}, 0, false, 6},
    {"first matching entry wins", 0x100, {{2, 1 << 3, 7}, {2, 1 << 3, 8}}, 0, false, 7},
    {"function bits of byte 1 do not count", 0x100, {{2, 1 << 3 | 3, 4}}, 0, false, 4},
    {"device 0 function 1 is not device 1", 0x100, {{2, 1, 3}}, 0, false, -1},
    {"other bus", 0x100, {{3, 1 << 3, 3}}, 0, false, -1},
    {"bad checksum", 0x0F40, {{2, 1 << 3, 5}}, 0, true, -1},
    {"size below the header", 0x0F40, {{2, 1 << 3, 5}}, 16, false, -1},
    {"size larger than the view", 0x20000 - 48, {{2, 1 << 3, 5}}, 0x40, false, -1},
    {"entry past the declared size", 0x0F40, {{0, 0, 0}, {2, 1 << 3, 5}}, 48, false, -1},
    {"no table", 0, {}, 0, false, -1},
};

TEST(Pir, SlotFromTheRoutingTable) {
    for (const PirCase& c : kPirCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image(kFirmwareLength, 0);
        if (!c.entries.empty()) putPir(image, c.at, c.entries, c.sizeField);
        // Byte 30 lies inside the summed header, so flipping one bit spoils the checksum while the
        // signature, size and entries stay intact.
        if (c.breakChecksum) image[c.at + 30] ^= 0x01;
        EXPECT_EQ(HxDgFindSlotInView(image.data(), uint32_t(image.size()), 2, 1), c.slotOf21);
    }
}

TEST(Pir, SignatureOffTheSixteenByteGridIsNotATable) {
    std::vector<uint8_t> image(kFirmwareLength, 0);
    // 0x108 is 8 past a 16-byte boundary. The table is otherwise valid, so its position alone
    // causes the -1.
    putPir(image, 0x108, {{2, 1 << 3, 5}});
    EXPECT_EQ(HxDgFindSlotInView(image.data(), uint32_t(image.size()), 2, 1), -1);
}

TEST_F(Scan, WithoutPhysicalMemoryEverySlotIsUnknown) {
    plat::setPhysReader(nullptr, nullptr);
    EXPECT_EQ(HxDgGetPhysicalSlot(2, 1), -1);
    plat::setPhysReader(readFirmware, nullptr);
    EXPECT_EQ(HxDgGetPhysicalSlot(2, 1), 5);
    // The table at 0x0F40 ends at 0x0F80 and so survives the cut to 0x1000. The -1 comes from the
    // failed read of the whole area, not from a lost table.
    g_firmware.resize(0x1000);  // the firmware area is not all backed: the view cannot be mapped
    EXPECT_EQ(HxDgGetPhysicalSlot(2, 1), -1);
}

}  // namespace
