// The VPD image as the engine reads it from the board's EEPROM: the input
// becomes the EEPROM contents (written through the PCI VPD capability, as a
// board would come with them), the engine's image is read again and checked,
// and its keywords are listed, read, written and deleted. Every length and
// offset of the image is the input's; none may take the engine outside it.
//
// Input: flags (1 byte: bit 0 seals the image, i.e. sets the RV checksum byte
// so that the bytes up to it sum to 0, which a random image almost never
// does), the listing buffer's size (1 byte), then the EEPROM bytes (256, the
// rest erased), then the value written to V1.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxvpd.h"
#include "engine/probeengine.h"
#include "fuzzmachine.h"

namespace {

constexpr uint32_t kImage = 256;

void seal(uint8_t* e) {
    for (uint32_t i = 0; i + 3 < kImage / 2; ++i) {
        if (e[i] == 'R' && e[i + 1] == 'V') {
            uint8_t sum = 0;
            for (uint32_t j = 0; j < i + 3; ++j) sum = uint8_t(sum + e[j]);
            e[i + 3] = uint8_t(-sum);
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzmachine::startAndSelect();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool sealIt = data[0] & 1;
    const int32_t listRoom = data[1];
    data += 2;
    size -= 2;
    uint8_t eeprom[kImage];
    std::memset(eeprom, 0xFF, sizeof eeprom);
    const size_t imageBytes = size < kImage ? size : kImage;
    std::memcpy(eeprom, data, imageBytes);
    if (sealIt) seal(eeprom);
    const std::string v1(reinterpret_cast<const char*>(data + imageBytes), size - imageBytes);

    HxDgAdapterContext* ctx = g_HxDgCtx;
    if (HxVpdWriteBlock(ctx, ctx, eeprom, 0, kImage) != kImage) return 0;
    std::memset(ctx->VpdStatus, 0, sizeof ctx->VpdStatus);  // read the image again

    char keys[256];
    int32_t length = listRoom;
    uint32_t count = 0;
    HxDgVpdKeys(keys, &length, &count);
    for (int32_t at = 0; at < length && at < int32_t(sizeof keys);) {
        const size_t n = strnlen(keys + at, size_t(length - at));
        if (size_t(at) + n >= size_t(length)) break;
        char value[80];
        int32_t room = sizeof value;
        HxDgVpdRead(keys + at, value, &room);
        at += int32_t(n) + 1;
    }
    HxDgVpdWrite("V1", v1.c_str());
    HxDgVpdDelete("YA");
    return 0;
}
