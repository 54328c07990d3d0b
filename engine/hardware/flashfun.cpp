// The parallel flash PROM driver: identification, erase, program, read and
// verify of the 28F010 family (erase and program verify commands, pulses
// under the programming voltage) and of the JEDEC-command parts; SPI flash
// goes to hxspi.cpp. The part is reached only through the flash window, one
// byte per page.
#include <vector>

#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxflash.h"

HxFlashState g_HxFlash{};

namespace {

struct FlashDevice {
    const char* makerName;
    uint8_t maker;
    const char* deviceName;
    uint8_t device;
    int32_t kind;
};

// The 28F001BX rows have a kind of their own, but no detection selects it:
// the 28F010 algorithms serve them.
const FlashDevice kDevices[] = {
    {"AMD", 0x01, "Am29F010", 0x20, HXFLASH_JEDEC},
    {"AMD", 0x01, "Am29LV010B", 0x6E, HXFLASH_JEDEC},
    {"AMD", 0x01, "Am29LV040", 0x4F, HXFLASH_JEDEC},
    {"AMD", 0x01, "Am29F040", 0xA4, HXFLASH_JEDEC},
    {"AMD", 0x01, "Am28F010", 0xA7, HXFLASH_28F010},
    {"Intel", 0x89, "iN28F010", 0xB4, HXFLASH_28F010},
    {"Intel", 0x89, "iN28F001BX-T", 0x94, HXFLASH_BLOCK},
    {"Intel", 0x89, "iN28F001BX-B", 0x95, HXFLASH_BLOCK},
    {"Catalyst", 0x31, "CAT28F010", 0xB4, HXFLASH_28F010},
    {"STM", 0x20, "M29W010B90N1", 0x23, HXFLASH_JEDEC},
    {"SST", 0xBF, "SST39VF010", 0xD5, HXFLASH_JEDEC},
    {"Atmel", 0x1F, "AT49BV001N", 0x05, HXFLASH_JEDEC},
};

const FlashDevice* deviceOf(uint8_t maker, uint8_t device) {
    for (const FlashDevice& d : kDevices)
        if (d.maker == maker && d.device == device) return &d;
    return nullptr;
}

bool isSpi() { return g_HxFlash.type == HXFLASH_SPI_LOADER || g_HxFlash.type == HXFLASH_SPI; }
bool needsVoltage() { return g_HxFlash.type == HXFLASH_28F010 || g_HxFlash.type == HXFLASH_BLOCK; }

constexpr uint32_t kSectorSize = 0x4000;
constexpr uint32_t kMaxErasePulses = 999;
constexpr uint32_t kMaxProgramRetries = 25;
constexpr uint32_t kEraseReads = 20000000, kProgramReads = 500000;
// Bound of a JEDEC chip erase on the engine clock, beside the read count:
// the parts erase within seconds, so a part that stays busy is given up
// long before twenty million reads have passed.
constexpr uint32_t kEraseSeconds = 30;

void voltageOn() {
    if (!needsVoltage()) return;
    HxFwVoltageOn();
    g_HxFlash.voltageOn = true;
    HxDgOsSleep(10);
}

void voltageOff() {
    if (!needsVoltage()) return;
    HxFwSetAddress(0);
    HxFwVoltageOff();
    if (g_HxFlash.voltageOn)
        for (int i = 0; i < 300; ++i) HxDgOsSleep(10);
    g_HxFlash.voltageOn = false;
}

void jedec(uint8_t command) {
    HxFwWriteAt(0x5555, 0xAA);
    HxFwWriteAt(0x2AAA, 0x55);
    HxFwWriteAt(0x5555, command);
    HxFwSetAddress(0);
}

// ---- 28F010 family: pulses checked by the erase and program verify commands

int eraseVerified() {
    HxFwWriteAt(0, 0xFF);
    HxFwWriteData(0xFF);
    HxFwWriteData(0x20);
    HxFwWriteData(0x20);
    HxDgOsSleep(10);
    uint32_t pulses = 1;
    for (uint32_t a = 0; a < HxFlashSize();) {
        HxFwWriteAt(a, 0xA0);
        HxDgOsSleep(6);
        uint8_t v = HxFwReadAt(a);
        if (v == 0xFF) {
            ++a;
            continue;
        }
        if (pulses > kMaxErasePulses) {
            HxFwWriteData(0x00);
            HxFwPrint("E001: erase verify error at address %lx, is %x, should %x\n", (unsigned long)a, unsigned(v), 0xFFu);
            return 1;
        }
        HxFwWriteData(0x20);
        HxFwWriteData(0x20);
        HxDgOsSleep(10);
        ++pulses;
    }
    HxFwWriteAt(0, 0x00);
    g_HxFlash.erasePulses += pulses;
    return 0;
}

// A null image programs zeros.
int programVerified(const uint8_t* image) {
    HxFwSetAddress(0);
    HxFwWriteData(0xFF);
    HxFwWriteData(0xFF);
    for (uint32_t a = 0; a < HxFlashSize(); ++a) {
        uint8_t want = image ? image[a] : 0;
        for (uint32_t retries = 0;; ++retries) {
            HxFwWriteAt(a, 0x40);
            HxFwWriteData(want);
            HxDgOsSleep(10);
            HxFwWriteData(0xC0);
            HxDgOsSleep(6);
            uint8_t got = HxFwReadAt(a);
            if (got == want) {
                g_HxFlash.programRetries += retries;
                if (retries > g_HxFlash.maxRetries) g_HxFlash.maxRetries = retries;
                break;
            }
            if (retries >= kMaxProgramRetries) {
                HxFwWriteData(0x00);
                HxFwPrint("*** program verify error at address %lx, is %x, should %x\n", (unsigned long)a,
                          unsigned(got), unsigned(want));
                return 1;
            }
        }
    }
    HxFwSetAddress(0);
    HxFwWriteData(0x00);
    return 0;
}

// ---- JEDEC parts: the part times its own erase and program; data polling

int eraseJedec() {
    jedec(0x80);
    HxFwWriteAt(0x5555, 0xAA);
    HxFwWriteAt(0x2AAA, 0x55);
    uint32_t sectors = HxFlashSize() / kSectorSize;
    for (uint32_t s = 0; s < sectors; ++s) HxFwWriteAt(s * kSectorSize, 0x30);
    HxFwTimer(kEraseSeconds);
    for (uint32_t n = 0; n < kEraseReads; ++n) {
        if (HxFwReadData() & 0x80) return 0;
        if (HxFwTimer(0)) break;
    }
    HxFwPrint("\nerror in chip erase (timeout)\n");
    // A part that gave up its erase returns to reading only on a reset.
    HxFwWriteData(0xF0);
    jedec(0xF0);
    return 1;
}

int programJedec(const uint8_t* image) {
    if (!image) return 0;
    for (uint32_t a = 0; a < HxFlashSize(); ++a) {
        jedec(0xF0);
        jedec(0xA0);
        HxFwWriteAt(a, image[a]);
        uint8_t got = 0;
        bool done = false;
        for (uint32_t n = 0; n < kProgramReads && !done; ++n) done = (got = HxFwReadAt(a)) == image[a];
        if (!done) {
            HxFwPrint("*** program verify error at address %lx, is %x, should %x\n", (unsigned long)a, unsigned(got),
                      unsigned(image[a]));
            jedec(0xF0);
            return 1;
        }
    }
    jedec(0xF0);
    return 0;
}

int eraseByType() { return g_HxFlash.type == HXFLASH_JEDEC ? eraseJedec() : eraseVerified(); }
int programByType(const uint8_t* image) {
    return g_HxFlash.type == HXFLASH_JEDEC ? programJedec(image) : programVerified(image);
}

}  // namespace

void HxFlashSetup(uint32_t romBase, uint32_t pages, uint32_t pageSize) {
    g_HxFlash.romBase = romBase;
    g_HxFlash.pages = pages;
    g_HxFlash.pageSize = pageSize;
    g_HxFlash.type = HXFLASH_28F010;
    uint32_t size = 0;
    if (HxSpiDetect(&size)) return;
    if (g_HxFlash.type == HXFLASH_NO_SPI) return;
    jedec(0x90);
    g_HxFlash.maker = HxFwReadAt(0);
    g_HxFlash.device = HxFwReadAt(1);
    jedec(0xF0);
    if (g_HxFlash.ctx && g_HxFlash.ctx->AdvancedPrint)
        HxFwPrint("\nFLASH found: man=%02X, dev=%02X\n", unsigned(g_HxFlash.maker), unsigned(g_HxFlash.device));
    const FlashDevice* d = deviceOf(g_HxFlash.maker, g_HxFlash.device);
    if (d && d->kind == HXFLASH_JEDEC) g_HxFlash.type = HXFLASH_JEDEC;
}

// JEDEC parts take the identification command only after the unlock
// cycles, so theirs is the autoselect read at set-up, made again here.
int HxFlashIdentify() {
    if (isSpi()) return 0;
    HxFwSetAddress(0);
    if (g_HxFlash.type == HXFLASH_JEDEC) {
        jedec(0x90);
        g_HxFlash.maker = HxFwReadAt(0);
        g_HxFlash.device = HxFwReadAt(1);
        jedec(0xF0);
    } else {
        voltageOn();
        if (g_HxFlash.type != HXFLASH_BLOCK) {
            HxFwWriteData(0xFF);
            HxFwWriteData(0xFF);
        }
        HxFwWriteData(0x90);
        g_HxFlash.maker = HxFwReadAt(0);
        g_HxFlash.device = HxFwReadAt(1);
        HxFwWriteData(g_HxFlash.type == HXFLASH_BLOCK ? 0xFF : 0x00);
        voltageOff();
    }
    const FlashDevice* d = deviceOf(g_HxFlash.maker, g_HxFlash.device);
    if (!d) {
        HxFwPrint("E002: UNKNOWN device: manufacturer '%02X' device '%02X'\n", unsigned(g_HxFlash.maker),
                  unsigned(g_HxFlash.device));
        return 1;
    }
    HxFwPrint("FLASH-Device: '%s' (%02X) '%s' (%02X)\n", d->makerName, unsigned(d->maker), d->deviceName,
              unsigned(d->device));
    return 0;
}

int HxFlashErase() {
    if (isSpi()) return HxSpiErase(0, HxFlashSize()) ? 11 : 0;
    voltageOn();
    int r = 0;
    if (g_HxFlash.type != HXFLASH_JEDEC && programVerified(nullptr))
        r = 10;
    else if (eraseByType())
        r = 11;
    voltageOff();
    return r;
}

int HxFlashWrite(const uint8_t* image) {
    if (isSpi()) {
        if (HxSpiErase(0, HxFlashSize())) return 7;
        return HxSpiAccess(const_cast<uint8_t*>(image), 0, HxFlashSize(), HXSPI_WRITE) ? 8 : 0;
    }
    voltageOn();
    int r = 0;
    if (g_HxFlash.type != HXFLASH_JEDEC && programVerified(nullptr))
        r = 6;
    else if (eraseByType())
        r = 7;
    else if (programByType(image))
        r = 8;
    voltageOff();
    return r;
}

int HxFlashRead(uint8_t* buffer) {
    if (isSpi()) return HxSpiAccess(buffer, 0, HxFlashSize(), HXSPI_READ);
    for (uint32_t a = 0; a < HxFlashSize(); ++a) buffer[a] = HxFwReadAt(a);
    return 0;
}

// A null image compares with zeros.
int HxFlashVerify(const uint8_t* image) {
    std::vector<uint8_t> zeros;
    if (!image) {
        zeros.assign(HxFlashSize(), 0);
        image = zeros.data();
    }
    if (isSpi()) return HxSpiAccess(const_cast<uint8_t*>(image), 0, HxFlashSize(), HXSPI_VERIFY);
    int r = 0;
    for (uint32_t a = 0; a < HxFlashSize(); ++a) {
        uint8_t got = HxFwReadAt(a);
        if (got != image[a]) {
            HxFwPrint("*** data verify error at address %lx, is %x, should %x\n", (unsigned long)a, unsigned(got),
                      unsigned(image[a]));
            r = 1;
            break;
        }
    }
    HxFwSetAddress(0);
    return r;
}

// JEDEC parts answer each 16 KB sector's protection in the autoselect
// mode, at the sector's address 2; the other types have none to report.
int HxFlashSectorProtect(uint32_t address) {
    if (g_HxFlash.type != HXFLASH_JEDEC) return 0;
    jedec(0x90);
    uint8_t protection = HxFwReadAt(address / kSectorSize * kSectorSize + 2);
    jedec(0xF0);
    return protection;
}
