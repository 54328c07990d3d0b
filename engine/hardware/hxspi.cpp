// The SPI flash driver. Chips 0xB3 and 0xB6 have an SPI controller that
// sends the flash's own opcodes, taken from the device table below; chips
// 0xB1 and 0xB2 (and older chips with a wide "Flash-Prom Address") reach
// their SPI flash through the built-in loader instead. Every wait on the
// controller or the part is bounded by timer slot 0 (5 s).
#include <cstring>
#include <memory>
#include <new>

#include "engine/hardware/hxflash.h"
#include "engine/hardware/hxgeregs.h"

namespace {

struct SpiDevice {
    const char* vendorName;
    uint8_t vendor;
    const char* deviceName;
    uint8_t device;
    uint32_t sectorSize, sectors;
    bool idWithAddress;
    uint8_t read, program, writeEnable, writeDisable, readStatus, readId, sectorErase, chipErase;
};

const SpiDevice kSpiDevices[] = {
    {"Atmel", 0x1F, "AT25F2048", 0x63, 0x10000, 4, false, 0x03, 0x02, 0x06, 0x04, 0x05, 0x15, 0x52, 0x62},
    {"Atmel", 0x1F, "AT25F1024", 0x60, 0x8000, 4, false, 0x03, 0x02, 0x06, 0x04, 0x05, 0x15, 0x52, 0x62},
    {"SST", 0xBF, "SST25VF512", 0x48, 0x1000, 16, true, 0x03, 0x02, 0x06, 0x04, 0x05, 0x90, 0x20, 0x60},
    {"SST", 0xBF, "SST25VF010", 0x49, 0x1000, 32, true, 0x03, 0x02, 0x06, 0x04, 0x05, 0x90, 0x20, 0x60},
    {"SST", 0xBF, "SST25VF020", 0x43, 0x1000, 64, true, 0x03, 0x02, 0x06, 0x04, 0x05, 0x90, 0x20, 0x60},
    {"SST", 0xBF, "SST25VF040", 0x44, 0x1000, 128, true, 0x03, 0x02, 0x06, 0x04, 0x05, 0x90, 0x20, 0x60},
    {"ST", 0x11, "M25P20", 0x11, 0x10000, 4, true, 0x03, 0x02, 0x06, 0x04, 0x05, 0xAB, 0xD8, 0xC7},
    {"ST", 0x10, "M25P10", 0x10, 0x8000, 4, true, 0x03, 0x02, 0x06, 0x04, 0x05, 0xAB, 0xD8, 0xC7},
};
constexpr int kSpiDeviceCount = int(sizeof kSpiDevices / sizeof kSpiDevices[0]);
constexpr uint8_t kSstVendor = 0xBF;

constexpr uint32_t kSpiControl = 0x0060, kSpiAddress = 0x0064, kSpiData = 0x0068, kSpiId = 0x006C;
constexpr uint32_t kSpiOpcodes1 = 0x0078, kSpiOpcodes2 = 0x007C;
constexpr uint32_t kCommandBits = 0x00070000, kIdWithAddress = 1u << 28, kBusy = 1u << 30;
constexpr uint32_t kStatusBusy = 0x01;
enum Command : uint32_t { kRead = 0x9, kReadId = 0xA, kReadStatus = 0xB, kWriteEnable = 0xC, kProgram = 0xD,
                          kSectorErase = 0xE, kChipErase = 0xF };
constexpr uint32_t kWaitSeconds = 5;
constexpr uint32_t kFlashAddressReg = 0x0120;
constexpr uint32_t kWideAddressBits = 0xFFFE0000;  // bits 17-31

// The built-in loader (type 3): it reaches the SPI flash for the host
// through the configuration space's VPD data window while "loader control"
// bit 19 routes the window to it, and erases 32 KB blocks itself.
constexpr uint32_t kFlashDataReg = 0x0124, kLoaderControl = 0x0128, kTestControl1 = 0x0158;
constexpr uint32_t kWindowAddress = 0x03D2, kWindowData = 0x03D4;
constexpr uint32_t kWindowFlag = 0x8000;
constexpr uint32_t kLoaderFlashEnd = 0x20000;
constexpr uint32_t kLoaderBlockShift = 15;  // 32 KB blocks
constexpr uint32_t kLoaderEraseStart = 0x8000, kLoaderBusy = 0x01;
constexpr uint32_t kLoaderBlockField = 22;
// What the loader path sets while it moves data: the loader's flash
// address and data registers, the window routed to the flash, and the
// configuration writes opened (Test Control 1).
constexpr uint32_t kLoaderAddressSetting = 0x0001F800, kLoaderDataSetting = 0xFFFFF000;
constexpr uint32_t kLoaderWindowOn = 0x00080000;
constexpr uint8_t kConfigWritesOn = 0x02;
// Rewrites in place on type 3 are confined to the last 32 KB of the flash.
constexpr uint32_t kRewriteBase = 0x18000, kRewriteSize = 0x8000;

const SpiDevice* device() {
    return g_HxFlash.spiIndex >= 0 && g_HxFlash.spiIndex < kSpiDeviceCount ? &kSpiDevices[g_HxFlash.spiIndex] : nullptr;
}

bool timedOut() {
    if (!HxFwTimer(0)) return false;
    HxFwPrint("\nSPI write timeout: %d sec.\n", int(kWaitSeconds));
    return true;
}

// Waits within the deadline already armed on slot 0.
bool busyWait() {
    while (HxFwRead32(kSpiControl) & kBusy)
        if (timedOut()) return false;
    return true;
}

void issue(uint32_t c) { HxFwWrite32(kSpiControl, (HxFwRead32(kSpiControl) & ~kCommandBits) | (c << 16)); }

bool waitNotBusy() {
    HxFwTimer(kWaitSeconds);
    return busyWait();
}

bool command(uint32_t c) {
    issue(c);
    return waitNotBusy();
}

// Repeats the status read until the part's write-in-progress bit is clear,
// all within one deadline. Every erase and program waits here, so this is
// where a cancellable pass stops: the part may still be busy, and the next
// wait (of the restore) lets it finish.
bool waitReady() {
    HxFwTimer(kWaitSeconds);
    for (;;) {
        issue(kReadStatus);
        if (!busyWait()) return false;
        if (!(HxFwRead32(kSpiControl) & kStatusBusy)) return true;
        if (g_HxFlash.cancellable && g_HxDg.CancelFlag.load() != 0) return false;
        if (timedOut()) return false;
    }
}

// A part ignores write enable while it is still busy, so it is sent once the
// part is ready.
bool writeEnable() { return waitReady() && command(kWriteEnable) && waitReady(); }

bool readDword(uint32_t a, uint32_t* v) {
    HxFwWrite32(kSpiAddress, a);
    if (!command(kRead)) return false;
    *v = HxFwRead32(kSpiData);
    return true;
}

void writeError(uint32_t a, uint32_t got, uint32_t want) {
    HxFwPrint("\n*** SPI data write error at address 0x%08x, ", unsigned(a));
    HxFwPrint("is 0x%08x, should 0x%08x\n", unsigned(got), unsigned(want));
}

bool programDword(uint32_t a, uint32_t v) {
    uint32_t got = 0;
    if (device()->vendor == kSstVendor) {
        // SST parts program a byte at a time.
        for (unsigned k = 0; k < 4; ++k) {
            uint32_t want = (v >> (8 * k)) & 0xFF;
            if (!writeEnable()) return false;
            HxFwWrite32(kSpiAddress, a + k);
            HxFwWrite32(kSpiData, want);
            if (!command(kProgram) || !waitReady() || !readDword(a, &got)) return false;
            if (((got >> (8 * k)) & 0xFF) != want) {
                writeError(a, got, v);
                return false;
            }
        }
        return true;
    }
    if (!writeEnable()) return false;
    HxFwWrite32(kSpiAddress, a);
    HxFwWrite32(kSpiData, v);
    if (!command(kProgram) || !waitReady() || !readDword(a, &got)) return false;
    if (got != v) {
        writeError(a, got, v);
        return false;
    }
    return true;
}

void setOpcodes(const SpiDevice& d) {
    uint32_t old = HxFwRead32(kSpiOpcodes1);
    HxFwWrite32(kSpiOpcodes1, (old & 0xFF) | uint32_t(d.read) << 8 | uint32_t(d.readId) << 16 |
                                  uint32_t(d.readStatus) << 24);
    HxFwWrite32(kSpiOpcodes2, uint32_t(d.writeEnable) | uint32_t(d.program) << 8 | uint32_t(d.sectorErase) << 16 |
                                  uint32_t(d.chipErase) << 24);
}

// SST parts power on with their blocks protected: the status register is
// written (enable-write-status 0x50, write-status 0x01) with the protection
// bits 2 and 3 clear.
void clearSstProtection() {
    HxFwWrite32(kSpiOpcodes1, (HxFwRead32(kSpiOpcodes1) & ~0xFF00u) | 0x0100u);
    HxFwWrite32(kSpiOpcodes2, (HxFwRead32(kSpiOpcodes2) & ~0xFFu) | 0x50u);
    command(kWriteEnable);
    uint32_t b = HxFwRead32(kSpiControl) & 0xF3;
    HxFwWrite32(kSpiAddress, b * 0x01010101u);
    HxFwWrite32(kSpiData, b * 0x01010101u);
    command(kRead);
}

void dotPer10Percent(uint32_t done, uint32_t length) {
    if (length && (done * 10 / length) != ((done - 4) * 10 / length)) HxFwPrint(".");
}

// Chips 0xB1/0xB2 take the dword index with its two top bits (the 32 KB
// block) in the window address's two low bits.
uint32_t windowIndex(uint32_t i) {
    if (g_HxFlash.chip != 0xB1 && g_HxFlash.chip != 0xB2) return i;
    return ((i & 0x1FFF) << 2) | ((i & 0x6000) >> 13);
}

// Waits within 5 s for the window flag to read `set`.
bool windowFlag(bool set, const char* timeoutLine, uint32_t offset) {
    HxFwTimer(kWaitSeconds);
    while (((HxFwRead16(kWindowAddress) & kWindowFlag) != 0) != set)
        if (HxFwTimer(0)) {
            HxFwPrint(timeoutLine, int(kWaitSeconds), (unsigned long)offset);
            return false;
        }
    return true;
}

int loaderErase(uint32_t start, uint32_t length) {
    if (uint64_t(start) + length > kLoaderFlashEnd) return 1;
    if (length == 0) return 0;
    uint32_t saved = HxFwRead32(kLoaderControl);
    int r = 0;
    for (uint32_t block = start >> kLoaderBlockShift; block <= (start + length - 1) >> kLoaderBlockShift; ++block) {
        HxFwWrite32(kLoaderControl, (block << kLoaderBlockField) | kLoaderEraseStart);
        HxFwTimer(kWaitSeconds);
        bool done = true;
        while (HxFwRead8(kLoaderControl) & kLoaderBusy)
            if (HxFwTimer(0)) {
                done = false;
                break;
            }
        if (!done) {
            HxFwPrint("\nSPI chip erase timeout: %d sec\n", int(kWaitSeconds));
            r = 1;
            break;
        }
    }
    HxFwWrite32(kLoaderControl, saved);
    return r;
}

// Every dword is first fetched through the window (the flag sets when the
// loader has it), then compared, copied, or replaced and written back (the
// flag clears when the loader has programmed it).
int loaderAccess(uint8_t* buffer, uint32_t start, uint32_t length, int mode) {
    const uint32_t savedAddress = HxFwRead32(kFlashAddressReg), savedData = HxFwRead32(kFlashDataReg);
    const uint32_t savedLoader = HxFwRead32(kLoaderControl);
    const uint8_t savedTest = HxFwRead8(kTestControl1);
    HxFwWrite32(kFlashAddressReg, kLoaderAddressSetting);
    HxFwWrite32(kFlashDataReg, kLoaderDataSetting);
    HxFwWrite32(kLoaderControl, kLoaderWindowOn);
    HxFwWrite8(kTestControl1, kConfigWritesOn);
    int r = 0;
    for (uint32_t n = 0; n < length && r == 0; n += 4) {
        const uint32_t offset = start + n;
        const uint32_t index = windowIndex(offset / 4);
        HxFwWrite16(kWindowAddress, index);
        if (!windowFlag(true, "\nSPI read timeout: %d sec. Offset:0x%05lx\n", offset)) {
            r = 1;
            break;
        }
        for (uint32_t k = 0; k < 4; ++k) {
            uint8_t& want = buffer[n + k];
            if (mode == HXSPI_READ) {
                want = HxFwRead8(kWindowData + k);
            } else if (mode == HXSPI_VERIFY) {
                uint8_t got = HxFwRead8(kWindowData + k);
                if (got != want) {
                    HxFwPrint("\n*** SPI data verify error at address 0x%05lx, ", (unsigned long)(offset + k));
                    HxFwPrint("is %x, should %x\n", unsigned(got), unsigned(want));
                    r = 1;
                    break;
                }
            } else {
                HxFwWrite8(kWindowData + k, want);
            }
        }
        if (r == 0 && mode == HXSPI_WRITE) {
            HxFwWrite16(kWindowAddress, index | kWindowFlag);
            if (!windowFlag(false, "\nSPI write timeout: %d sec. Offset:0x%05lx\n", offset)) r = 1;
        }
        if (r == 0) dotPer10Percent(n + 4, length);
    }
    HxFwWrite32(kFlashAddressReg, savedAddress);
    HxFwWrite32(kFlashDataReg, savedData);
    HxFwWrite32(kLoaderControl, savedLoader);
    HxFwWrite8(kTestControl1, savedTest);
    return r;
}

}  // namespace

int HxSpiIdentify() {
    for (int i = 0; i < kSpiDeviceCount; ++i) {
        const SpiDevice& d = kSpiDevices[i];
        HxFwWrite32(kSpiOpcodes1, (HxFwRead32(kSpiOpcodes1) & ~0x00FF0000u) | uint32_t(d.readId) << 16);
        uint32_t control = HxFwRead32(kSpiControl) & ~(kCommandBits | kIdWithAddress);
        HxFwWrite32(kSpiControl, control | 0xA0000u | (d.idWithAddress ? kIdWithAddress : 0));
        waitNotBusy();
        uint16_t id = HxFwRead16(kSpiId);
        if ((id >> 8) == d.vendor && (id & 0xFF) == d.device) {
            g_HxFlash.spiId = id;
            HxFwPrint("\nFlash Device %s found\n", d.deviceName);
            HxFwPrint("  - Vendor ID : 0x%2.2x \n", unsigned(d.vendor));
            HxFwPrint("  - Device ID : 0x%2.2x \n", unsigned(d.device));
            return i;
        }
    }
    return -1;
}

int HxSpiDetect(uint32_t* size) {
    uint8_t chip = HxFwRead8(hxge::kChipId);
    g_HxFlash.chip = chip;
    if (chip == 0xB1 || chip == 0xB2) {
        g_HxFlash.type = HXFLASH_SPI_LOADER;
        *size = HxFlashSize();
        return 1;
    }
    if (chip == 0xB3 || chip == 0xB6) {
        g_HxFlash.type = HXFLASH_SPI;
        g_HxFlash.spiIndex = HxSpiIdentify();
        const SpiDevice* d = device();
        if (!d) {
            g_HxFlash.type = HXFLASH_NO_SPI;
            HxFwPrint("\nNo SPI flash found !\n");
            return 0;
        }
        g_HxFlash.pages = d->sectors;
        g_HxFlash.pageSize = d->sectorSize;
        *size = HxFlashSize();
        if (d->vendor == kSstVendor) clearSstProtection();
        setOpcodes(*d);
        return 1;
    }
    // Any other chip: a "Flash-Prom Address" wider than the 17 bits of a
    // parallel part's addresses leads to the loader.
    uint32_t saved = HxFwRead32(kFlashAddressReg);
    HxFwWrite32(kFlashAddressReg, 0xFFFFFFFFu);
    uint32_t wide = HxFwRead32(kFlashAddressReg) & kWideAddressBits;
    HxFwWrite32(kFlashAddressReg, saved);
    if (!wide) return 0;
    g_HxFlash.type = HXFLASH_SPI_LOADER;
    *size = HxFlashSize();
    return 1;
}

int HxSpiErase(uint32_t start, uint32_t length) {
    if (g_HxFlash.type == HXFLASH_SPI_LOADER) return loaderErase(start, length);
    const SpiDevice* d = device();
    if (g_HxFlash.type != HXFLASH_SPI || !d) return 1;
    if (length == 0) return 0;
    uint64_t end = uint64_t(start) + length;
    if (end > HxFlashSize()) return 1;
    // A part that does not finish its erase fails it: the timeout is the
    // only sign the driver gets.
    if (length > d->sectorSize * (d->sectors - 1)) return writeEnable() && command(kChipErase) && waitReady() ? 0 : 1;
    for (uint32_t s = start / d->sectorSize; s <= uint32_t((end - 1) / d->sectorSize); ++s) {
        if (!writeEnable()) return 1;
        HxFwWrite32(kSpiAddress, s * d->sectorSize);
        if (!command(kSectorErase) || !waitReady()) return 1;
    }
    return 0;
}

int HxSpiAccess(uint8_t* buffer, uint32_t start, uint32_t length, int mode) {
    if (g_HxFlash.type == HXFLASH_SPI_LOADER) {
        if (!buffer || start % 4 != 0 || length % 4 != 0 || uint64_t(start) + length > HxFlashSize()) return 1;
        if (loaderAccess(buffer, start, length, mode)) return 1;
        HxFwPrint(".");
        return 0;
    }
    if (g_HxFlash.type != HXFLASH_SPI || !device() || !buffer || length % 4 != 0 ||
        uint64_t(start) + length > HxFlashSize())
        return 1;
    for (uint32_t n = 0; n < length; n += 4) {
        uint32_t a = start + n;
        uint32_t want = uint32_t(buffer[n]) | uint32_t(buffer[n + 1]) << 8 | uint32_t(buffer[n + 2]) << 16 |
                        uint32_t(buffer[n + 3]) << 24;
        uint32_t got = 0;
        if (mode == HXSPI_WRITE) {
            if (!programDword(a, want)) return 1;
        } else {
            if (!readDword(a, &got)) return 1;
            if (mode == HXSPI_READ) {
                for (unsigned k = 0; k < 4; ++k) buffer[n + k] = uint8_t(got >> (8 * k));
            } else if (got != want) {
                HxFwPrint("\n*** SPI data verify error at address 0x%08lx, ", (unsigned long)a);
                HxFwPrint("is %x, should %x\n", unsigned(got), unsigned(want));
                return 1;
            }
        }
        dotPer10Percent(n + 4, length);
    }
    HxFwPrint(".");
    return 0;
}

// Changes bytes in place: the erase units covering the range are read,
// the data laid over them, erased and written back. On the loader the
// range must lie within the last 32 KB block of the flash.
int HxSpiRewrite(const uint8_t* data, uint32_t address, uint32_t length) {
    if (!data || length == 0) return 1;
    uint32_t first = 0, size = 0;
    if (g_HxFlash.type == HXFLASH_SPI_LOADER) {
        if (address < kRewriteBase || uint64_t(address) + length > uint64_t(kRewriteBase) + kRewriteSize) return 1;
        first = kRewriteBase;
        size = kRewriteSize;
    } else if (const SpiDevice* d = device(); g_HxFlash.type == HXFLASH_SPI && d) {
        if (uint64_t(address) + length > HxFlashSize()) return 1;
        first = address / d->sectorSize * d->sectorSize;
        size = ((address + length - 1) / d->sectorSize + 1) * d->sectorSize - first;
    } else {
        return 1;
    }
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[size]);
    if (!scratch) return 51;
    if (HxSpiAccess(scratch.get(), first, size, HXSPI_READ)) return 1;
    std::memcpy(scratch.get() + (address - first), data, length);
    if (HxSpiErase(first, size)) return 7;
    if (HxSpiAccess(scratch.get(), first, size, HXSPI_WRITE)) return 8;
    return 0;
}
