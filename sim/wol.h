// The wake-up logic of the GMAC families, per port: the pattern RAM (1 KB
// at 0x1000 + port x 0x400, 128 entries of a low and a high word; entry i
// holds byte i of patterns 0-3 in the low word's bytes, of patterns 4-6 in
// the high word's bytes 0-2, and in bit 24 + id of the high word the mask bit
// of pattern id: 1 = the byte is compared) and the WOL registers at 0x0F20 +
// port x 0x80 (+ 0x20 on chip 0xB0 revision 0):
//   +0x00 control/status (16 bits): set/clear pairs, the second bit of each
//         pair on: 0/1 pattern unit, 2/3 magic-packet unit, 4/5 link-change
//         unit, 6/7 PME on a pattern, 8/9 PME on a magic packet, 10/11 PME on
//         a link change; bit 12 (written) clears the status bits 13 wake-up
//         frame, 14 magic packet, 15 link change and the match result
//   +0x02 match control (bit id: pattern id compared), +0x03 match result
//   +0x04/+0x08 the address of magic packets (byte 0 lowest)
//   +0x10/+0x14 pattern lengths: byte id (id - 4) = length - 1
// A received frame is looked at by every unit that is on, whatever the
// address filter does with it: a magic packet (FF x 6, then the address 16
// times, anywhere in the frame), or a pattern whose compared bytes all
// equal the frame's. A wake-up with its PME enable on raises PME status
// (configuration 0x4C bit 15) while the function's PME enable (bit 8) is on.
// Off, the units cost the frames nothing.
#pragma once
#include <cstdint>
#include <vector>

namespace sim {

class AdapterModel;

namespace wol {

uint32_t controlOffset(const AdapterModel& m, unsigned port);
// A write of a port's control register (lock held): true when it was one
// and is done.
bool controlWrite(AdapterModel& m, uint32_t offset, unsigned width, uint32_t value);
// A frame the port's line brought (lock held): the ids of the patterns it
// matched (bit id), which the ASF unit diverts by (sim/asf.h).
uint32_t receive(AdapterModel& m, unsigned port, const std::vector<uint8_t>& wire);
// The port's link went up or down (lock held).
void linkChanged(AdapterModel& m, unsigned port);

}  // namespace wol
}  // namespace sim
