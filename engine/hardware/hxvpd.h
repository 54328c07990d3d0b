// The VPD layer: the adapter's Vital Product Data EEPROM, reached through
// the PCI VPD capability (address word 0x52 with its flag in bit 15, data
// dword 0x54), read into an image in the adapter context, checked, and
// changed keyword by keyword in its read-write half.
//
// The image (VpdBytesRead bytes, n) holds, as the PCI VPD format lays it
// out: the identifier string (tag 0x82), the read-only resource (tag 0x90)
// whose keywords end with "RV" (checksum byte, then reserved bytes up to
// n / 2), the read-write resource (tag 0x91) whose keywords end with "RW"
// (free bytes up to the end tag 0x78 in the last byte). Every keyword is two
// characters, a length byte and the value.
//
// Every length and offset read from the EEPROM is checked against the image
// before it is used: a malformed EEPROM is an unreadable image (status 6),
// never a read or write outside it.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

enum HxVpdStatus {
    HXVPD_OK = 0,
    HXVPD_NOT_FOUND = 1,
    HXVPD_SHORTENED = 2,    // buffer too short, or value shortened
    HXVPD_WRITE_INCOMPLETE = 3,
    HXVPD_FULL = 4,         // no room in the area
    HXVPD_NOT_ALLOWED = 5,  // keyword format, or it lies in the read-only area
    HXVPD_BAD_IMAGE = 6,    // image unreadable or invalid
};

// ---- the capability's transfers (hxvpdio.cpp)

// Where a function's VPD registers are reached and how long a transfer may
// take. The selected adapter's path follows VpdCfgCycles: configuration
// cycles, or the register window's configuration mirror.
struct HxVpdPath {
    HxDgAdapterContext* ctx;  // the register window, for the mirror
    uint32_t bus, device;
    bool cfgCycles;
    uint32_t size;         // EEPROM bytes; transfers stop at it
    int polls;             // 0: a flag wait lasts up to 20 engine ticks (1 s); else at most this many reads
    uint32_t pollSleepMs;  // with polls: the sleep before each read
};
HxVpdPath HxVpdPathOf(HxDgAdapterContext* ctx);
// A function seen only by its location (the adapter listing): configuration
// cycles, the whole 15-bit address range.
HxVpdPath HxVpdConfigPath(uint32_t bus, uint32_t device, int polls, uint32_t pollSleepMs);

// Waits until the address register's flag (bit 15) reads `set`: false on
// timeout or when the register cannot be read.
bool HxVpdWaitFlag(const HxVpdPath& path, bool set);
// Bytes read into buf / written and verified; see HxVpdReadBlock.
uint32_t HxVpdReadBlockAt(const HxVpdPath& path, uint8_t* buf, uint32_t address, uint32_t length);
uint32_t HxVpdWriteBlockAt(const HxVpdPath& path, const uint8_t* buf, uint32_t address, uint32_t length);

// On the selected adapter. The data dword at `address` (the flag wait's result
// is not looked at).
uint32_t HxVpdReadDWord(HxDgAdapterContext* adapter, HxDgAdapterContext* io, uint32_t address);
// Length 0 or an address above VpdSize - 4 transfers nothing; a range past
// VpdSize is cut at it. Read: the bytes transferred (a flag timeout stops
// it). Write: the bytes written and read back equal; on a timeout the offset
// of the dword that failed, on a mismatch the offset of the first differing
// byte.
uint32_t HxVpdReadBlock(HxDgAdapterContext* adapter, HxDgAdapterContext* io, uint8_t* buf, uint32_t address,
                        uint32_t length);
uint32_t HxVpdWriteBlock(HxDgAdapterContext* adapter, HxDgAdapterContext* io, const uint8_t* buf,
                         uint32_t address, uint32_t length);

// ---- the image and its keywords (hxvpd.cpp)

// Reads the image from the EEPROM and checks it: HXVPD_OK or HXVPD_BAD_IMAGE.
int HxVpdInit(HxDgAdapterContext* adapter, HxDgAdapterContext* io);
// The status block VpdStatus (flags, read-only and read-write free bytes),
// after reading the image when it is not valid.
uint8_t* HxVpdGetStatus(HxDgAdapterContext* adapter, HxDgAdapterContext* io);
// "Name" and the keywords, each followed by a NUL, into buf (*length bytes
// on entry, the bytes used on return); *count names.
int HxVpdKeys(HxDgAdapterContext* adapter, HxDgAdapterContext* io, char* buf, int32_t* length, uint32_t* count);
// The keyword's value ("Name": the identifier string) and a NUL, cut to the
// buffer (*length bytes on entry, the bytes copied on return).
int HxVpdRead(HxDgAdapterContext* adapter, HxDgAdapterContext* io, const char* keyword, char* buf,
              int32_t* length);
// Change the image only; HxVpdWriteBack puts the read-write half into the
// EEPROM. Values are cut to 50 characters.
int HxVpdWrite(HxDgAdapterContext* adapter, HxDgAdapterContext* io, const char* keyword, const char* value);
// The entry (keyword, `length` bytes of value) put into an area of the image:
// replace puts it where the keyword is (an add when it is not there), add
// puts it where the area's end keyword stands, which moves behind it. The end
// keyword is rebuilt (free bytes; in the read-only area the checksum). A
// value that does not fit is cut to the room left when that is at least 4
// bytes (HXVPD_SHORTENED), else HXVPD_FULL. The image must be valid.
enum HxVpdArea { HXVPD_AREA_READ_ONLY, HXVPD_AREA_READ_WRITE };
enum HxVpdMode { HXVPD_ADD, HXVPD_REPLACE };
int HxVpdSetKey(HxDgAdapterContext* ctx, const char* keyword, const char* value, uint32_t length, HxVpdArea area,
                HxVpdMode mode);
int HxVpdDelete(HxDgAdapterContext* adapter, HxDgAdapterContext* io, const char* keyword);
// HXVPD_OK, or HXVPD_WRITE_INCOMPLETE when not all of the half was written.
int HxVpdWriteBack(HxDgAdapterContext* adapter, HxDgAdapterContext* io);

// The VpdFlags bit "image read and valid".
bool HxVpdImageValid(const HxDgAdapterContext* ctx);
// Clears it: the next operation reads the EEPROM again.
void HxVpdInvalidate(HxDgAdapterContext* ctx);
