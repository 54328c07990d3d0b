// Processor I/O port instructions on the simulated machine. The process's I/O
// permission map (set by the kernel driver) decides which ports a user-mode
// instruction may touch; permitted ports reach the machine's I/O space.
#pragma once
#include <cstdint>

namespace plat {

// 8192 bytes: bit n (byte n/8, bit n%8) = port n, 1 = denied. All denied at start.
void setIoPermissionMap(const uint8_t* map);
// False when the instruction would fault (port denied); unbacked ports read all ones.
bool portIn(uint32_t port, unsigned width, uint32_t* value);
bool portOut(uint32_t port, unsigned width, uint32_t value);

// The machine's I/O space: a device answering [base, base + length).
class MmioDevice;
void registerIoRange(uint32_t base, uint32_t length, MmioDevice* dev);
void clearIoRanges();

}  // namespace plat
