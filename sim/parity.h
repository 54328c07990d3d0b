// Parity errors the adapter forces on the PCI bus for its own tests, and the
// host bridge that detects them. Each force strobe ("Test Control 1" 0x0158
// bits 2-7, the byte at 0x0159 bits 0-3; held here as one set with 0x0159's
// bits in 8-11) gives the next bus transaction of its kind bad parity:
// descriptor fetches are master reads, descriptor write-backs master writes,
// the host's register accesses and configuration cycles target accesses.
//
// Who detects what: the adapter itself, as master reading bad data, as target
// of bad data or a bad address (status bit 15, "detected parity error"); the
// host bridge on what the adapter drives, which it reports back (PERR#, and
// SERR# for an address). Master data errors set status bit 8 while parity
// error response (command bit 6) is on, address errors status bit 14 while
// SERR (bit 8) is on too. Each error latches hardware-error bit 10, a master's
// data error bit 11 as well while bit 8 of the status is set. A target read
// with bad data is the host's to see: the adapter shows nothing.
#pragma once
#include <cstdint>

namespace sim {

class AdapterModel;

namespace parity {

constexpr uint32_t kTargetAddr = 0x04, kMasterAddr = 0x08, kTargetWrite = 0x10, kTargetRead = 0x20,
                   kMasterWrite = 0x40, kMasterRead = 0x80;
constexpr uint32_t kMasterAddr64Second = 0x100, kMasterAddr64First = 0x200, kMasterWrite64 = 0x400,
                   kMasterRead64 = 0x800;

// A register write (lock held): takes the strobes it covers; a forced
// target write error is this write's own.
void observeWrite(AdapterModel& m, uint32_t offset, unsigned width, uint32_t value);
// A descriptor fetch (read) or write-back (write) by a DMA engine (lock held).
void masterAccess(AdapterModel& m, bool write);
// A register access by the host (lock held).
void targetAccess(AdapterModel& m, bool write);
// The status bits and hardware-error bits an error of this kind gives.
uint16_t statusBits(uint32_t kind, uint16_t command);
uint32_t hwErrBits(uint32_t kind, uint16_t command);

}  // namespace parity
}  // namespace sim
