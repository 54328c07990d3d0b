// The kernel driver "hwaccdrv" of the machine: the built-in driver behind
// the service of that name. It answers the eleven requests of
// hwaccess/hxdgioctl.h. Every input and output must have the request's exact
// length (else error 87); the scan's output must have room for the records
// (else error 122). Nothing is ever read or written past a buffer. What it
// answers:
//   GET_VERSION        4 bytes, kDriverVersion
//   PCI_SCAN           one HxDgPCIScanRecord per function, at most 100, in bus,
//                      device, function order (the first 256 configuration bytes)
//   SET_PORT_MAP       the 8192-byte map becomes the process's I/O permission map
//   ALLOC_CONTIGUOUS   a block of the DMA arena (size rounded up to 4 KB, zeroed);
//                      error 87 for size 0, 8 when the arena has no room
//   FREE_CONTIGUOUS    frees the block the record describes; 87 for a record the
//                      driver did not hand out (or already took back)
//   PCI_READ_CONFIG,   1-4 bytes of a function that exists (Device: device in bits
//   PCI_WRITE_CONFIG   0-4, function in bits 5-7); the reply is the 20-byte record
//                      (Data as read, or as written). Length 0 transfers nothing.
//                      Error 87 for an absent function, a length above 4 or a
//                      range past the function's configuration space.
//   MAP_MMIO           a window onto the programmed memory BAR of a function on
//                      that bus: BusAddress must be the BAR's base, the length at
//                      most the BAR's size, the address space 0 (memory); else 87
//   UNMAP_MMIO         removes a window this driver mapped; else 87
//   FLUSH_BUFFERS      succeeds
//   FLUSH_DMA          succeeds for a block the driver handed out; else 87
// Any other request code is error 1 (invalid function).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/devio.h"
#include "sim/arena.h"

namespace sim {

struct Machine;

constexpr uint32_t kDriverVersion = 0x00010000;  // 1.0

class HwAccDriver : public plat::DeviceObject {
public:
    explicit HwAccDriver(Machine& m) : m_(m) {}
    ~HwAccDriver() override { unmapAll(); }
    // Removes every window this driver mapped (the machine is replaced).
    void unmapAll();
    uint32_t request(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                     uint32_t* returned) override;

    // A request with its lengths checked: input and output of the sizes asked.
    using Handler = uint32_t (HwAccDriver::*)(const uint8_t* in, uint8_t* out, uint32_t outLen, uint32_t* returned);

    uint32_t getVersion(const uint8_t* in, uint8_t* out, uint32_t outLen, uint32_t* returned);
    uint32_t pciScan(const uint8_t* in, uint8_t* out, uint32_t outLen, uint32_t* returned);
    uint32_t setPortMap(const uint8_t* in, uint8_t* out, uint32_t outLen, uint32_t* returned);
    uint32_t allocContiguous(const uint8_t* in, uint8_t* out, uint32_t outLen, uint32_t* returned);
    uint32_t freeContiguous(const uint8_t* in, uint8_t* out, uint32_t outLen, uint32_t* returned);
    uint32_t readConfig(const uint8_t* in, uint8_t* out, uint32_t outLen, uint32_t* returned);
    uint32_t writeConfig(const uint8_t* in, uint8_t* out, uint32_t outLen, uint32_t* returned);
    uint32_t mapMmio(const uint8_t* in, uint8_t* out, uint32_t outLen, uint32_t* returned);
    uint32_t unmapMmio(const uint8_t* in, uint8_t* out, uint32_t outLen, uint32_t* returned);
    uint32_t flushBuffers(const uint8_t* in, uint8_t* out, uint32_t outLen, uint32_t* returned);
    uint32_t flushDma(const uint8_t* in, uint8_t* out, uint32_t outLen, uint32_t* returned);

private:
    uint32_t configRequest(bool write, const uint8_t* in, uint8_t* out, uint32_t* returned);
    bool heldBlock(const uint8_t* record, ArenaBlock* block);

    Machine& m_;
    std::vector<uint32_t> windows_;  // user addresses of the windows mapped
    uint32_t nextBlockId_ = 1;
    std::vector<std::pair<uint32_t, ArenaBlock>> blocks_;  // id, block
};

}  // namespace sim
