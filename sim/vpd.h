// Vital Product Data EEPROM images in the PCI VPD format: an identifier
// string (tag 0x82), a read-only resource (tag 0x90) whose keywords end with
// "RV" (checksum and reserved bytes), a read-write resource (tag 0x91) whose
// keywords end with "RW" (free bytes), and the end tag 0x78.
//
// The boards lay the image out over a fixed length: the read-only resource
// fills its first half (RV reaching up to the middle) and the read-write
// resource the second half (RW reaching up to the end tag in the last byte).
// Bytes of the EEPROM past the image are erased (0xFF).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/description.h"

namespace sim {

// The length the board's VPD image covers: 256 bytes, or up to 512 on XMAC
// boards with a larger EEPROM.
uint32_t vpdImageLength(const AdapterDesc& a);

// Empty when the description fits an image of `imageLength` bytes, else what
// would be needed (for the description error).
std::string vpdLayoutProblem(const VpdDesc& vpd, uint32_t imageLength);

// The EEPROM contents (vpd.size bytes). The description must fit.
std::vector<uint8_t> buildVpdImage(const VpdDesc& vpd, uint32_t imageLength);

// The identifier string and a keyword's value as the image holds them
// (empty when absent or the image is not in the format).
std::string vpdIdentifier(const std::vector<uint8_t>& image);
std::string vpdKeyword(const std::vector<uint8_t>& image, const std::string& keyword);

}  // namespace sim
