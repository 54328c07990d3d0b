// The flash PROM layer: the flash window (the register accessors the
// drivers reach the part through), the parallel driver (hardware/flashfun.cpp),
// the SPI driver (hxspi.cpp) and the operations above them (hxdgflsh.cpp):
// presence and set-up, program and verify, the bodies of the save, load and
// erase exports and test 801.
//
// One flash at a time: the driver state belongs to the adapter whose
// operation ran HxDgFlashInit last, and every operation starts with it.
#pragma once
#include <stdint.h>

#include "engine/frame/hxdgctx.h"

// The flash type the detection settles on.
enum HxFlashType : int32_t {
    HXFLASH_28F010 = 0,     // erase and program verify commands, programming voltage
    HXFLASH_BLOCK = 1,      // the 28F001BX parts' own type (their rows; the 28F010 algorithms serve them)
    HXFLASH_JEDEC = 2,      // JEDEC command set (5555/2AAA unlock)
    HXFLASH_SPI_LOADER = 3, // SPI flash behind the chip's built-in loader
    HXFLASH_SPI = 4,        // SPI flash behind the SPI controller
    HXFLASH_NO_SPI = -1,    // a chip with an SPI controller and no SPI flash on it
};

// Results of the operations (test 801 reports them as its error numbers).
enum HxFlashResult : int32_t {
    HXFLASH_OK = 0,
    HXFLASH_NOT_USABLE = 255,
    HXFLASH_CLEAR_FAILED = 256,    // 250 + the driver's 6
    HXFLASH_ERASE_FAILED = 257,    // 250 + 7
    HXFLASH_PROGRAM_FAILED = 258,  // 250 + 8
    HXFLASH_VERIFY_FAILED = 259,
};

// The largest image the engine stages (the DMA area) and the offset of test
// 801's pattern in it.
constexpr uint32_t kHxFlashMaxImage = 0x100000;
constexpr uint32_t kHxFlashPatternOffset = 0x40000;

struct HxFlashState {
    HxDgAdapterContext* ctx;
    uint32_t romBase;
    uint32_t pages, pageSize;
    int32_t type;
    uint8_t maker, device;
    bool voltageOn;
    uint32_t erasePulses, programRetries, maxRetries;
    int32_t spiIndex;  // row of the SPI device table, -1 none
    uint16_t spiId;    // the identifier read at detection
    uint8_t chip;      // the chip id read at detection
    bool quiet;
    // Test 801's pattern pass: the SPI part's ready wait gives up on a cancel
    // (never while the board's own contents are written).
    bool cancellable;
};
extern HxFlashState g_HxFlash;

inline uint32_t HxFlashSize() { return g_HxFlash.pages * g_HxFlash.pageSize; }

// ---- the flash window (hxdgflsh.cpp)
void HxFwSetAddress(uint32_t address);
void HxFwWriteData(uint32_t value);
uint8_t HxFwReadData();
void HxFwWriteAt(uint32_t address, uint32_t value);
uint8_t HxFwReadAt(uint32_t address);
void HxFwVoltageOn();
void HxFwVoltageOff();
uint32_t HxFwRead32(uint32_t offset);
void HxFwWrite32(uint32_t offset, uint32_t value);
uint16_t HxFwRead16(uint32_t offset);
uint8_t HxFwRead8(uint32_t offset);
void HxFwWrite16(uint32_t offset, uint16_t value);
void HxFwWrite8(uint32_t offset, uint8_t value);
// Timer slot 0: seconds != 0 arms it; 0 answers 1 once it has run out.
int HxFwTimer(uint32_t seconds);
// Print of the flash's adapter, silent while the listing probes the flash.
template <typename... Args>
void HxFwPrint(const char* format, Args... args) {
    if (g_HxFlash.ctx && !g_HxFlash.quiet) HxDgPrint(g_HxFlash.ctx, format, args...);
}

// ---- the parallel driver (hardware/flashfun.cpp)
void HxFlashSetup(uint32_t romBase, uint32_t pages, uint32_t pageSize);
int HxFlashIdentify();
int HxFlashErase();
int HxFlashWrite(const uint8_t* image);
int HxFlashRead(uint8_t* buffer);
int HxFlashVerify(const uint8_t* image);
// The protection byte of the sector holding `address` (JEDEC parts), else 0.
int HxFlashSectorProtect(uint32_t address);

// ---- the SPI driver (hxspi.cpp)
int HxSpiDetect(uint32_t* size);
int HxSpiIdentify();
int HxSpiErase(uint32_t start, uint32_t length);
enum HxSpiMode { HXSPI_READ = 1, HXSPI_VERIFY = 2, HXSPI_WRITE = 3 };
int HxSpiAccess(uint8_t* buffer, uint32_t start, uint32_t length, int mode);
// Read-modify-write of a range: 0; 1 read failed (or a range it cannot
// take); 7 erase failed; 8 write failed; 51 no memory for the scratch copy.
int HxSpiRewrite(const uint8_t* data, uint32_t address, uint32_t length);

// ---- the operations (hxdgflsh.cpp)
int HxDgFlashInit(HxDgAdapterContext* ctx);
int HxDgFlashProgram(HxDgAdapterContext* ctx, const uint8_t* image);
int32_t HxDgFlashSaveBody(HxDgAdapterContext* ctx, uint8_t* buffer, uint32_t* size);
int32_t HxDgFlashLoadBody(HxDgAdapterContext* ctx, const uint8_t* image, uint32_t length);
int32_t HxDgFlashEraseBody(HxDgAdapterContext* ctx);
int HxDgFlashPromTest(HxDgAdapterContext* ctx);
// The listing's flag: parallel flash on the boards before the second
// generation, an SPI flash the controller finds on chips 0xB3 and 0xB6.
uint8_t HxDgFlashPresent(HxDgAdapterContext* ctx);
