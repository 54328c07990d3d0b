// A kernel driver "hwaccdrv" for the tests: answers the eleven requests the
// way the driver does (configuration spaces of the functions it knows,
// register windows of their memory BARs, contiguous blocks, the process's I/O
// permission map), counts and logs what it was sent, and can be told to give
// the odd answers the real driver never gives (failures, replies of another
// length).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "hwaccess/hxdgioctl.h"
#include "platform/devio.h"
#include "platform/mmio.h"

// Plain register storage behind a window: reads give what was written last.
class FakeRegisters : public plat::MmioDevice {
public:
    explicit FakeRegisters(uint32_t size) : bytes(size, 0) {}
    uint32_t mmioRead(uint32_t offset, unsigned width) override;
    void mmioWrite(uint32_t offset, unsigned width, uint32_t value) override;
    std::vector<uint8_t> bytes;
};

struct FakeFunction {
    uint32_t bus = 0, device = 0, function = 0;
    std::array<uint8_t, 256> config{};
    std::shared_ptr<FakeRegisters> registers;  // behind BAR0 (config 0x10)

    void setU16(uint32_t off, uint16_t v);
    void setU32(uint32_t off, uint32_t v);
    uint32_t bar0() const;
};

// A function with vendor/device ids, header type, subsystem ids and a 16 KB
// memory BAR at `bar`.
FakeFunction makeFunction(uint32_t bus, uint32_t device, uint32_t function, uint16_t vendor, uint16_t deviceId,
                          uint8_t headerType, uint16_t subVendor, uint16_t subsystem, uint32_t bar);

struct ConfigAccess {
    bool write;
    uint32_t bus, device, offset, length;
    uint32_t data;
};

class FakeHwDriver : public plat::DeviceObject {
public:
    FakeHwDriver();
    ~FakeHwDriver() override;

    uint32_t request(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                     uint32_t* returned) override;

    // Registers this object as the built-in driver "hwaccdrv" of the process.
    void registerAsBuiltin();
    static void unregisterBuiltin();

    FakeFunction* find(uint32_t bus, uint32_t slot);

    std::vector<FakeFunction> functions;
    uint32_t version = 0x00020001;
    std::map<uint32_t, uint32_t> failWith;    // request code -> system error
    std::map<uint32_t, uint32_t> replyBytes;  // request code -> bytes claimed returned
    std::map<uint32_t, int> counts;           // requests per code
    std::vector<ConfigAccess> configLog;      // configuration requests in order
    std::vector<uint8_t> lastPortMap;         // as last set

private:
    struct Block {
        HxDgContiguousBlock record;
        void* memory;
        uint32_t span;
    };
    uint32_t answer(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen, uint32_t* returned);
    uint32_t scan(void* out, uint32_t outLen, uint32_t* returned);
    uint32_t config(bool write, const void* in, uint32_t inLen, void* out, uint32_t outLen, uint32_t* returned);
    uint32_t mapWindow(const void* in, uint32_t inLen, void* out, uint32_t outLen, uint32_t* returned);
    uint32_t alloc(const void* in, uint32_t inLen, void* out, uint32_t outLen, uint32_t* returned);
    uint32_t freeBlock(const void* in, uint32_t inLen);
    Block* findBlock(const HxDgContiguousBlock& r);

    std::vector<uint32_t> windows_;
    std::vector<Block> blocks_;
    uint32_t nextBlockId_ = 1;
    uint32_t nextPhys_ = 0x10000000;
};
