// The kernel driver's eleven requests: each one's good case, and every wrong
// length refused without touching the caller's buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "hwaccess/hxdgioctl.h"
#include "platform/mmio.h"
#include "platform/portio.h"
#include "platform/winerr.h"
#include "sim/hwaccdrv.h"
#include "sim/sim.h"
#include "simtest.h"

namespace {

// Each test gets a freshly booted default machine and its own driver handle, so mappings, faults
// and configuration writes are made against a new boot.
class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        simtest::boot();
        h_ = simtest::openDriver();
    }
    // Returns the request's error code, 0 for success. returned_ is preset to 12345, so a later
    // check for 0 proves that the request set the count and did not just leave it alone.
    uint32_t send(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen) {
        returned_ = 12345;
        return plat::deviceRequest(h_, code, in, inLen, out, outLen, &returned_);
    }
    // Request and reply share one 20-byte layout. The data dword is split low byte first, so 0x10
    // with length 1 sends 0x10. The reply starts zeroed and is handed back on failure too, so look
    // at err before its fields.
    HxDgPCIConfigRequest config(uint32_t code, uint32_t bus, uint32_t slot, uint32_t offset, uint32_t length,
                                uint32_t data, uint32_t* err) {
        HxDgPCIConfigRequest r{bus, slot, offset, {uint8_t(data), uint8_t(data >> 8), uint8_t(data >> 16), uint8_t(data >> 24)}, length};
        HxDgPCIConfigRequest reply{};
        *err = send(code, &r, sizeof r, &reply, sizeof reply);
        return reply;
    }
    // Reads the BAR at offset 0x10 from the simulator, not through the driver under test. The low
    // four bits of a memory BAR are type flags and are masked off. For a 64-bit BAR this is the
    // low half.
    uint32_t memBar(uint32_t bus, uint32_t device) {
        uint8_t b[4];
        EXPECT_TRUE(sim::configRead(bus, device, 0, 0x10, b, 4));
        return (uint32_t(b[0]) | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24) & ~0xFu;
    }
    // The block comes back zeroed if the driver wrote nothing; err tells whether it can be used.
    HxDgContiguousBlock alloc(uint32_t size, uint32_t* err) {
        HxDgContiguousBlock b{};
        *err = send(IOCTL_HXDG_ALLOC_CONTIGUOUS, &size, 4, &b, sizeof b);
        return b;
    }
    plat::DevHandle h_ = plat::kInvalidDevHandle;
    uint32_t returned_ = 0;
};

struct WrongLength {
    const char* what;
    uint32_t code, inLen, outLen;
};

void PrintTo(const WrongLength& c, std::ostream* os) { *os << c.what; }


// Each row spoils one length and keeps the other as the request wants it. Lengths must match
// exactly: 21 bytes for a 20-byte configuration request is refused just as 19 is.
const WrongLength kWrongLengths[] = {
    {"version with a 3-byte output", IOCTL_HXDG_GET_VERSION, 0, 3},
    {"version with an input", IOCTL_HXDG_GET_VERSION, 4, 4},
    {"scan with an input", IOCTL_HXDG_PCI_SCAN, 4, kHxDgScanBufferSize},
    {"port map one byte short", IOCTL_HXDG_SET_PORT_MAP, 8191, 0},
    {"port map with an output", IOCTL_HXDG_SET_PORT_MAP, 8192, 4},
    {"allocation with a 2-byte size", IOCTL_HXDG_ALLOC_CONTIGUOUS, 2, 28},
    {"allocation with a 27-byte output", IOCTL_HXDG_ALLOC_CONTIGUOUS, 4, 27},
    {"free with 27 bytes", IOCTL_HXDG_FREE_CONTIGUOUS, 27, 0},
    {"config read with 19 bytes", IOCTL_HXDG_PCI_READ_CONFIG, 19, 20},
    {"config read with a 16-byte output", IOCTL_HXDG_PCI_READ_CONFIG, 20, 16},
    {"config write with 21 bytes", IOCTL_HXDG_PCI_WRITE_CONFIG, 21, 20},
    {"map with 23 bytes", IOCTL_HXDG_MAP_MMIO, 23, 4},
    {"map with an 8-byte output", IOCTL_HXDG_MAP_MMIO, 24, 8},
    {"unmap with 8 bytes", IOCTL_HXDG_UNMAP_MMIO, 8, 0},
    {"flush with an input", IOCTL_HXDG_FLUSH_BUFFERS, 4, 0},
    {"DMA flush with 28 bytes", IOCTL_HXDG_FLUSH_DMA, 28, 0},
};

class DriverLength : public Driver, public ::testing::WithParamInterface<WrongLength> {};

TEST_P(DriverLength, IsRefusedWithoutTouchingTheBuffers) {
    const WrongLength& c = GetParam();
    // The whole output vector carries the 0xAB pattern, not just the first outLen bytes, so a
    // write past the stated length shows up as well.
    std::vector<uint8_t> in(32768, 0), out(32768, 0xAB);
    EXPECT_EQ(send(c.code, in.data(), c.inLen, out.data(), c.outLen), plat::kErrInvalidParameter);
    EXPECT_EQ(returned_, 0u);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xAB; }));
}

// GoogleTest accepts only letters, digits and underscores in a case name, so the spaced
// descriptions go through caseName first.
INSTANTIATE_TEST_SUITE_P(Cases, DriverLength, ::testing::ValuesIn(kWrongLengths), [](const auto& c) { return simtest::caseName(c.param.what); });

TEST_F(Driver, UnknownRequestIsInvalidFunction) {
    EXPECT_EQ(send(0xA410EC6C, nullptr, 0, nullptr, 0), 1u);
}

TEST_F(Driver, Version) {
    uint32_t v = 0;
    EXPECT_EQ(send(IOCTL_HXDG_GET_VERSION, nullptr, 0, &v, 4), 0u);
    EXPECT_EQ(returned_, 4u);
    EXPECT_EQ(v, sim::kDriverVersion);
}

TEST_F(Driver, ScanListsEveryFunctionInOrder) {
    // The 0xBB filling lets the last check see whether the driver wrote beyond its nine records.
    std::vector<uint8_t> buf(kHxDgScanBufferSize, 0xBB);
    ASSERT_EQ(send(IOCTL_HXDG_PCI_SCAN, nullptr, 0, buf.data(), uint32_t(buf.size())), 0u);
    ASSERT_EQ(returned_, 9u * sizeof(HxDgPCIScanRecord));
    struct Want {
        uint32_t bus, slot;
    };
    // host, x1, g1, bridge, multi0, multi1, h1, p1, e1
    const Want want[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 4 | 1 << 5}, {0, 5}, {0, 6}, {1, 0}};
    // Slot packs the device in bits 0-4 and the function from bit 5 up: multi1 is 4 | 1 << 5 =
    // 0x24, giving device 4, function 1. Function must repeat those upper bits. Each record's
    // configuration bytes must equal the simulator's own first 256.
    for (size_t i = 0; i < 9; ++i) {
        HxDgPCIScanRecord r;
        std::memcpy(&r, buf.data() + i * sizeof r, sizeof r);
        EXPECT_EQ(r.Bus, want[i].bus) << i;
        EXPECT_EQ(r.Slot, want[i].slot) << i;
        EXPECT_EQ(r.Function, want[i].slot >> 5) << i;
        std::vector<uint8_t> cfg = sim::configSnapshot(r.Bus, r.Slot & 0x1F, r.Function);
        EXPECT_EQ(std::memcmp(r.Config, cfg.data(), 256), 0) << i;
    }
    EXPECT_EQ(buf[9 * sizeof(HxDgPCIScanRecord)], 0xBB);  // nothing past the records
}

TEST_F(Driver, ScanAreaTooSmallAndTheLengthFault) {
    // Room for eight records on a machine with nine functions: the scan fails as a whole and does
    // not report a shortened list.
    std::vector<uint8_t> buf(8 * sizeof(HxDgPCIScanRecord));
    EXPECT_EQ(send(IOCTL_HXDG_PCI_SCAN, nullptr, 0, buf.data(), uint32_t(buf.size())), plat::kErrInsufficientBuffer);
    buf.resize(kHxDgScanBufferSize);
    // The fault changes the reported length while the request still succeeds, so a caller can
    // notice it by the returned count alone.
    sim::setFault("hwaccdrv.scan-length", 270);
    EXPECT_EQ(send(IOCTL_HXDG_PCI_SCAN, nullptr, 0, buf.data(), uint32_t(buf.size())), 0u);
    EXPECT_EQ(returned_, 270u);
}

TEST_F(Driver, PortMapBecomesThePermissionMap) {
    HxDgPortMap map;
    std::memset(map.Bits, 0xFF, sizeof map.Bits);
    // A set bit denies a port and a clear bit grants it. Port 0x300 is bit 0 of byte 0x60, which
    // becomes 0xFE; port 0x301 is bit 1 of the same byte and stays denied.
    map.Bits[0x300 / 8] &= uint8_t(~(1u << (0x300 % 8)));
    EXPECT_EQ(send(IOCTL_HXDG_SET_PORT_MAP, &map, sizeof map, nullptr, 0), 0u);
    uint32_t v;
    EXPECT_TRUE(plat::portIn(0x300, 1, &v));
    EXPECT_FALSE(plat::portIn(0x301, 1, &v));
}

TEST_F(Driver, AllocateAndFree) {
    uint32_t err;
    // The size is rounded up to whole 4096-byte pages: 5000 bytes need two, hence 8192.
    HxDgContiguousBlock b = alloc(5000, &err);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(returned_, 28u);
    EXPECT_EQ(b.Length, 8192u);
    uint32_t zero = 0;
    // b is the output here and is freed further down, so this refusal must also leave the block as
    // it was.
    EXPECT_EQ(send(IOCTL_HXDG_ALLOC_CONTIGUOUS, &zero, 4, &b, sizeof b), plat::kErrInvalidParameter);
    HxDgContiguousBlock forged = b;
    // A free must name the block as it was handed out. The refused forgery leaves the real
    // allocation in place, which is why the next free succeeds and the one after it, on a block
    // already gone, fails.
    forged.PhysicalAddress += 4096;
    EXPECT_EQ(send(IOCTL_HXDG_FREE_CONTIGUOUS, &forged, sizeof forged, nullptr, 0), plat::kErrInvalidParameter);
    EXPECT_EQ(send(IOCTL_HXDG_FREE_CONTIGUOUS, &b, sizeof b, nullptr, 0), 0u);
    EXPECT_EQ(send(IOCTL_HXDG_FREE_CONTIGUOUS, &b, sizeof b, nullptr, 0), plat::kErrInvalidParameter);
}

TEST_F(Driver, AllocationFaultFailsTheNextRequests) {
    // The value counts failures: two allocations use it up and the third works without clearing
    // the fault.
    sim::setFault("hwaccdrv.alloc-fail", 2);
    uint32_t err;
    alloc(4096, &err);
    EXPECT_EQ(err, plat::kErrNotEnoughMemory);
    alloc(4096, &err);
    EXPECT_EQ(err, plat::kErrNotEnoughMemory);
    alloc(4096, &err);
    EXPECT_EQ(err, 0u);
}

TEST_F(Driver, Flushes) {
    EXPECT_EQ(send(IOCTL_HXDG_FLUSH_BUFFERS, nullptr, 0, nullptr, 0), 0u);
    uint32_t err;
    HxDgFlushDMARequest f{alloc(4096, &err), 7};
    EXPECT_EQ(send(IOCTL_HXDG_FLUSH_DMA, &f, sizeof f, nullptr, 0), 0u);
    // The driver words are part of the block's identity: with one of them changed, the same
    // address and length are no longer accepted.
    f.Block.DriverWords[1] += 1;
    EXPECT_EQ(send(IOCTL_HXDG_FLUSH_DMA, &f, sizeof f, nullptr, 0), plat::kErrInvalidParameter);
}

TEST_F(Driver, ConfigurationReadsAndWrites) {
    uint32_t err;
    // Offset 2 holds the 16-bit device id, low byte first: 0x20, 0x43 reads as 0x4320. The reply
    // also repeats the bus and offset of the request.
    HxDgPCIConfigRequest r = config(IOCTL_HXDG_PCI_READ_CONFIG, 0, 2, 0x02, 2, 0, &err);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(returned_, 20u);
    EXPECT_EQ(r.Data[0] | r.Data[1] << 8, 0x4320);
    EXPECT_EQ(r.Bus, 0u);
    EXPECT_EQ(r.Offset, 2u);
    // Function bits of the Device field reach function 1.
    r = config(IOCTL_HXDG_PCI_READ_CONFIG, 0, 4 | 1 << 5, 0x02, 2, 0, &err);
    EXPECT_EQ(r.Data[0] | r.Data[1] << 8, 0x0121);
    config(IOCTL_HXDG_PCI_WRITE_CONFIG, 0, 2, 0x0C, 1, 0x10, &err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(sim::configSnapshot(0, 2, 0)[0x0C], 0x10);
    // Length 0 moves nothing.
    config(IOCTL_HXDG_PCI_WRITE_CONFIG, 0, 2, 0x0C, 0, 0x20, &err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(sim::configSnapshot(0, 2, 0)[0x0C], 0x10);
    // PCI Express extended space is reached.
    r = config(IOCTL_HXDG_PCI_READ_CONFIG, 1, 0, 0x100, 4, 0, &err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(r.Data[0], 0x01);
}

TEST_F(Driver, ConfigurationRefusals) {
    struct Bad {
        uint32_t bus, slot, offset, length;
    };
    // Each case has one thing wrong. 0xFE + 4 ends at 0x102, past the 256 bytes of a PCI function.
    // The low byte of 0x102 is device 2, which exists, so cutting the field to 8 bits would
    // wrongly let that case through.
    for (const Bad& b : {Bad{0, 9, 0, 4},        // no such device
                         Bad{0, 2 | 3 << 5, 0, 4},  // no such function
                         Bad{2, 0, 0, 4},        // no such bus
                         Bad{0, 2, 0, 5},        // too long
                         Bad{0, 2, 0xFE, 4},     // past the end
                         Bad{0, 2, 0x100, 1},    // no extended space on PCI
                         Bad{0, 0x102, 0, 4}}) { // Device beyond 8 bits
        uint32_t err;
        config(IOCTL_HXDG_PCI_READ_CONFIG, b.bus, b.slot, b.offset, b.length, 0, &err);
        EXPECT_EQ(err, plat::kErrInvalidParameter) << b.slot << " " << b.offset;
        EXPECT_EQ(returned_, 0u);
    }
}

TEST_F(Driver, ConfigurationLengthFault) {
    // The request succeeds but reports 16 of the usual 20 bytes, so the error code alone does not
    // reveal the short reply.
    sim::setFault("hwaccdrv.config-length", 16);
    uint32_t err;
    config(IOCTL_HXDG_PCI_READ_CONFIG, 0, 2, 0, 4, 0, &err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(returned_, 16u);
}

TEST_F(Driver, MapsTheRegisterWindowOfAProgrammedBar) {
    HxDgMMIOMapRequest req{0, 0, memBar(0, 2), 0, 16384};
    uint32_t address = 0;
    ASSERT_EQ(send(IOCTL_HXDG_MAP_MMIO, &req, sizeof req, &address, 4), 0u);
    EXPECT_EQ(returned_, 4u);
    // 0x3FFC is the last dword of the 16384-byte window, and 0x4000 is the first address outside
    // it, where the read must fail.
    EXPECT_TRUE(plat::mmioWrite(address + 0x3FFC, 4, 0xCAFEF00D));
    uint32_t v = 0;
    EXPECT_TRUE(plat::mmioRead(address + 0x3FFC, 4, &v));
    EXPECT_EQ(v, 0xCAFEF00Du);
    EXPECT_FALSE(plat::mmioRead(address + 0x4000, 4, &v));
    // A second window onto the same registers sees the same device.
    uint32_t second = 0;
    ASSERT_EQ(send(IOCTL_HXDG_MAP_MMIO, &req, sizeof req, &second, 4), 0u);
    EXPECT_TRUE(plat::mmioRead(second + 0x3FFC, 4, &v));
    EXPECT_EQ(v, 0xCAFEF00Du);
    // Unmapping takes the mapped address as its input. Afterwards the address no longer reads, and
    // a second unmap finds no mapping to remove.
    EXPECT_EQ(send(IOCTL_HXDG_UNMAP_MMIO, &address, 4, nullptr, 0), 0u);
    EXPECT_FALSE(plat::mmioRead(address, 4, &v));
    EXPECT_EQ(send(IOCTL_HXDG_UNMAP_MMIO, &address, 4, nullptr, 0), plat::kErrInvalidParameter);
    // The 64-bit BAR behind the bridge.
    HxDgMMIOMapRequest e1{0, 1, memBar(1, 0), 0, 16384};
    EXPECT_EQ(send(IOCTL_HXDG_MAP_MMIO, &e1, sizeof e1, &address, 4), 0u);
}

TEST_F(Driver, MapRefusals) {
    uint32_t bar = memBar(0, 2);
    // Each row changes one part of a mapping that would succeed. The row with bit 32 set has the
    // right low half, so it shows that the address is compared in all 64 bits.
    const HxDgMMIOMapRequest bad[] = {
        {0, 0, bar, 0, 16385},         // longer than the BAR
        {0, 1, bar, 0, 16384},         // another bus
        {0, 0, bar + 0x1000, 0, 4096}, // not the BAR's base
        {0, 0, bar, 1, 16384},         // I/O space
        {0, 0, bar | 1ull << 32, 0, 16384},
        {0, 0, bar, 0, 0},
    };
    for (const HxDgMMIOMapRequest& r : bad) {
        // The pattern shows that a refused mapping leaves the caller's address variable unwritten.
        uint32_t address = 0xABABABAB;
        EXPECT_EQ(send(IOCTL_HXDG_MAP_MMIO, &r, sizeof r, &address, 4), plat::kErrInvalidParameter) << r.Length;
        EXPECT_EQ(address, 0xABABABABu);
    }
    // A BAR that is being sized is not programmed.
    uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Writing all ones is how software sizes a BAR. A 16384-byte one then reads back 0xFFFFC000
    // above its flag bits, so the request below names the very address the BAR shows and must
    // still be refused.
    ASSERT_TRUE(sim::configWrite(0, 2, 0, 0x10, ones, 4));
    HxDgMMIOMapRequest sized{0, 0, 0xFFFFC000, 0, 16384};
    uint32_t address = 0;
    EXPECT_EQ(send(IOCTL_HXDG_MAP_MMIO, &sized, sizeof sized, &address, 4), plat::kErrInvalidParameter);
}

TEST_F(Driver, MapFaultFailsTheNextMapping) {
    // One failure is armed. The identical request succeeds right after, so the first error came
    // from the fault and not from the request.
    sim::setFault("hwaccdrv.map-fail", 1);
    HxDgMMIOMapRequest req{0, 0, memBar(0, 2), 0, 16384};
    uint32_t address = 0;
    EXPECT_EQ(send(IOCTL_HXDG_MAP_MMIO, &req, sizeof req, &address, 4), plat::kErrGenFailure);
    EXPECT_EQ(send(IOCTL_HXDG_MAP_MMIO, &req, sizeof req, &address, 4), 0u);
}

}  // namespace
