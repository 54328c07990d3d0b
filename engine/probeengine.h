// libprobeengine: all hardware work of nicprobe. It identifies and initialises
// the selected adapter, runs the numbered tests and the command interpreter,
// and reports through callbacks that the program passes in.
//
// This header is everything that crosses between the engine and the program:
// the 25 exported functions (bound by their fixed ordinals, see
// probeengine.exports), the callback table and options block the program
// hands in, the records the engine hands out and the code sets whose texts
// belong to the program. All exports take and return 32-bit integers and
// pointers; nothing crosses as an exception.
//
// Calling order: HxDgCoreInit first and once; HxDgListCards after it;
// HxDgSelectCard with a record of the current list before anything that
// touches an adapter; HxDgLockAdapter/HxDgUnlockAdapter in pairs (levels
// nest); HxDgDeselectCard before another program may use the adapter;
// HxDgCoreDeinit last. Calls never overlap: HxDgCoreDispatch and
// HxDgDoAdvancedTest come from the program's worker thread, everything else
// from its window thread. HxDgTestCancel alone may come from any thread while
// a test runs.
#pragma once
#include <stdint.h>

#include "oidaccess/oidaccess.h"

#if defined(__GNUC__)
#define PROBEENGINE_API __attribute__((visibility("default")))
#else
#define PROBEENGINE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---- code sets (their texts are the program's message keys)

// Result of the exports other than the test runs. The enumerator names are
// the program's keys; 16 and 20 share the key VPD_TIMEOUT; 36 has no key of
// its own (the program shows a refused selection).
typedef enum HxDgStatus {
    HXDG_EVERYTHING_OK = 0,
    HXDG_CALLER_NOT_ROOT = 1,
    HXDG_OUT_OF_MEMORY = 2,
    HXDG_OPEN_DEVICE_FAILED = 3,
    HXDG_IOCTL_FAILED = 4,
    HXDG_MMAP_FAILED = 5,
    HXDG_MUNMAP_FAILED = 6,
    HXDG_NULL_POINTER = 7,
    HXDG_INTERNAL_ERROR = 8,
    HXDG_HXDGLIB_ERROR = 9,
    HXDG_NO_PCI_DEVICES_FOUND = 10,
    HXDG_NO_SUCH_DEVICE = 11,
    HXDG_ADAPTER_INIT_FAILED = 12,
    HXDG_ADAPTER_DEINIT_FAILED = 13,
    HXDG_ADAPTER_ALREADY_SELECTED = 14,
    HXDG_INVALID_KEYWORD = 15,
    HXDG_VPD_TIMEOUT = 16,
    HXDG_VPD_FATAL_ERROR = 17,
    HXDG_VPD_BUFFER_OVERFLOW = 18,
    HXDG_KEYWORD_NOT_FOUND = 19,
    HXDG_VPD_WRITE_TIMEOUT = 20,  // key VPD_TIMEOUT: the VPD write failed
    HXDG_VPD_FULL = 21,
    HXDG_WRITE_KEYWORD_FAILED = 22,
    HXDG_FPROM_ACCESS_FAILED = 23,
    HXDG_INIT_FPROM_FAILED = 24,
    HXDG_VERIFY_FPROM_FAILED = 25,
    HXDG_PROG_ALL_ZEROS_FAILED = 26,
    HXDG_FLASH_ERASE_FAILED = 27,
    HXDG_PROG_FLASH_FAILED = 28,
    HXDG_ADAPTER_LOCK_FAILED = 29,
    HXDG_ADAPTER_UNLOCK_FAILED = 30,
    HXDG_ADAPTER_OPEN_FAILED = 31,
    HXDG_GET_OID_FAILED = 32,
    HXDG_SET_OID_FAILED = 33,
    HXDG_ADAPTER_IN_WRONG_DIAG_STATE = 34,
    HXDG_ADAPTER_ALREADY_SELECTED_BUT_NOT_DIAG = 35,
    HXDG_ASF_FIRMWARE_RUNNING = 36,  // no key: the adapter's ASF firmware runs
} HxDgStatus;

// Codes the engine passes to CellMessage and Question instead of texts.
typedef enum HxDgMessageCode {
    HXDG_MSG_CONFIRM_EXT_REP = 0,
    HXDG_MSG_CONFIRM_WRAP_PLUG = 1,
    HXDG_MSG_CONFIRM_LOOP_CABLE = 2,
    HXDG_MSG_IS_10_LED_ON = 3,
    HXDG_MSG_IS_10_LED_OFF = 4,
    HXDG_MSG_IS_100_LED_ON = 5,
    HXDG_MSG_IS_100_LED_OFF = 6,
    HXDG_MSG_IS_1000_LED_ON = 7,
    HXDG_MSG_IS_1000_LED_OFF = 8,
    HXDG_MSG_IS_ACT_LED_ON = 9,
    HXDG_MSG_IS_ACT_LED_OFF = 10,
    HXDG_MSG_IS_DUP_LED_ON = 11,
    HXDG_MSG_IS_DUP_LED_OFF = 12,
    HXDG_MSG_IS_LINK_LED_ON = 13,
    HXDG_MSG_IS_LINK_LED_BLINK = 14,
    HXDG_MSG_IS_LINK_LED_OFF = 15,
    HXDG_MSG_IS_TX_LED_ON = 16,
    HXDG_MSG_IS_TX_LED_OFF = 17,
    HXDG_MSG_IS_RX_LED_ON = 18,
    HXDG_MSG_IS_RX_LED_OFF = 19,
    HXDG_MSG_IS_STAT_LED_ON = 20,
    HXDG_MSG_IS_STAT_LED_OFF = 21,
    HXDG_MSG_LINK_DOWN_ASK = 22,  // key "LINK DOWN!" (board start's link question)
    HXDG_MSG_READY_FOR_MAGIC = 23,
    HXDG_MSG_MAGIC_IS_SENT = 24,
    HXDG_MSG_CHECK_LINK = 25,
    HXDG_MSG_REMOVE_CABLE = 26,
    HXDG_MSG_REMOVE_AND_PLUG = 27,  // key "REMOVE_AND_PLUG " (trailing blank)
    HXDG_MSG_PLUG_CABLE = 28,
    HXDG_MSG_LINK_MODE = 29,
    HXDG_MSG_LINK_STATE = 30,
    HXDG_MSG_LINK_MASTER_SLAVE = 31,
    HXDG_MSG_LINK_ESTIMATE = 32,
    HXDG_MSG_LINK_CHANGES = 33,
    HXDG_MSG_FALSE_CARRIER = 34,
    HXDG_MSG_FCS_ERRORS = 35,
    HXDG_MSG_FRAMES_RECEIVED = 36,
    HXDG_MSG_FRAMES_TRANSMITTED = 37,
    HXDG_MSG_PAUSE_RECEIVED = 38,
    HXDG_MSG_PAUSE_TRANSMITTED = 39,
    HXDG_MSG_RECEIVE_OVERFLOWS = 40,
    HXDG_MSG_NO_LINK = 41,
    HXDG_MSG_NOT_ACTIVE = 42,
    HXDG_MSG_NOT_SUPPORTED = 43,
    HXDG_MSG_ROLE_MASTER = 44,
    HXDG_MSG_ROLE_SLAVE = 45,
    HXDG_MSG_LINK_UP = 46,
    HXDG_MSG_LINK_DOWN = 47,
    HXDG_MSG_NUMBER_OF_BUFFERS = 48,
    HXDG_MSG_RX_PACKET_SIZE = 49,
    HXDG_MSG_RX_SHORT_EVENT = 50,
    HXDG_MSG_DELTA_COUNTER = 51,
    HXDG_MSG_COMM_FAILURE = 52,
} HxDgMessageCode;

// Buttons of a question, and its answers (0 = no button).
typedef enum HxDgButtonCode {
    HXDG_BTN_NONE = 0,
    HXDG_BTN_OK = 1,
    HXDG_BTN_CANCEL = 2,
    HXDG_BTN_YES = 3,
    HXDG_BTN_NO = 4,
    HXDG_BTN_ABORT = 5,
    HXDG_BTN_RETRY = 6,
    HXDG_BTN_IGNORE = 7,
    HXDG_BTN_STOP = 8,
    HXDG_BTN_DISCARD = 9,
    HXDG_BTN_WRAP_PLUG = 10,
    HXDG_BTN_EXT_REPEATER = 11,
} HxDgButtonCode;

// Any 32-bit value may arrive through the exported call; the engine ignores
// an unknown mode, so every value must be a valid one of the type.
typedef enum HxDgLocateMode : int32_t {
    HXDG_LOCATE_STOP = 0,     // LEDs back to normal, release the lock level
    HXDG_LOCATE_START = 1,    // take a lock level, LEDs normal
    HXDG_LOCATE_PATTERN = 2,  // show the locate pattern
    HXDG_LOCATE_NORMAL = 3,   // LEDs normal
} HxDgLocateMode;

// group * 100 + slot, group 0..22, slot 1..10. A test run returns 0 (pass),
// the test module's error number, or one of the two dispatcher results below;
// these are not HxDgStatus values.
typedef int32_t HxDgTestNumber;
enum {
    HXDG_TEST_CANCELLED = -1,
    HXDG_TEST_NO_SUCH_TEST = -3,
};

// ---- records the program passes in

// The engine never keeps the caller's table: it copies the slots and calls the
// copies, and never calls a slot that is null.
typedef struct HxDgCallbacks {
    int (*LogPrint)(const char* format, ...);
    int (*Print)(const char* format, ...);
    int (*ResultPrint)(const char* format, ...);
    int (*CellMessage)(int row, int column, HxDgMessageCode code);
    int (*CellPrint)(int row, int column, const char* format, ...);
    void (*Progress)(int percent);
    // Blocks until the user answers; returns the chosen HxDgButtonCode.
    int (*Question)(HxDgMessageCode code, HxDgButtonCode button1, HxDgButtonCode button2,
                    HxDgButtonCode button3);
} HxDgCallbacks;

typedef struct HxDgRunOptions {
    uint8_t AdvancedMode;   // 0 customer mode
    uint8_t ReinitAdapter;  // exactly 1: re-initialise the adapter before the test
} HxDgRunOptions;

// One row of the id list of HxDgListCards; the list ends at VendorId 0.
typedef struct HxDgPciIdPair {
    uint32_t VendorId;
    uint32_t DeviceId;  // 0 = any device of the vendor
} HxDgPciIdPair;

// ---- records the engine hands out

// One adapter of the HxDgListCards array (468 bytes). L = listing, S = filled
// for the selected adapter by HxDgSelectCard. The array ends with an all-zero
// record. The seven 20-byte texts are consecutive and directly followed by
// VpdName: the program addresses them as items 0..6 of an array of 20-byte
// texts (an item 7 would be the start of VpdName).
typedef struct HxDgCardInfo {
    uint32_t Bus;            // L
    uint32_t Device;         // L
    int32_t SlotNumber;      // L, -1 when unknown
    uint32_t DeviceId;       // L
    uint32_t VendorId;       // L
    uint32_t SubsystemId;    // L
    uint32_t SubVendorId;    // L
    uint32_t IoBase;         // L, low 8 bits cleared
    uint32_t MemBase;        // L, low 14 bits cleared
    uint32_t ExpRomBase;     // L
    uint32_t BusWidth;       // S: 64, 32, 0 on PCI Express
    uint32_t IrqLine;        // L
    uint32_t CacheLineSize;  // L
    uint32_t BusClock;       // S: 66, 33, 0 on PCI Express
    uint32_t LatencyTimer;   // L
    uint8_t MacAddress[6];   // S
    char PmdText[20];        // S
    char ConnectorText[20];  // S
    char PortCountText[20];  // S
    char MacText[20];        // S
    char RamSizeText[20];    // S
    char ChipRevText[20];    // S
    char RomBaseText[20];    // S
    char VpdName[256];       // L
    uint8_t InUse;           // L
    uint8_t Valid;           // L
    uint8_t AsfCapable;      // S
    uint8_t FlashPresent;    // S
} HxDgCardInfo;

// One sensor description (the engine keeps 8 and hands out a pointer).
typedef struct HxDgSensorInfo {
    char* Name;
    const char* Unit;  // temperature: the Latin-1 degree sign 0xB0 alone; "V"; "rpm"
    int32_t Kind;      // 1 temperature, 0 voltage, 2 fan
    double RangeMax;
    double RangeMin;
    double HighLimit;
    double LowLimit;
    double Nominal;
} HxDgSensorInfo;

// One reading (the engine keeps 8).
typedef struct HxDgSensorValue {
    double Value;    // degrees, volts or rpm
    uint32_t Valid;  // 1 = usable
} HxDgSensorValue;

// ---- the 25 exports (ordinal in the comment)

PROBEENGINE_API int32_t HxDgCoreDispatch(int32_t testNumber, const HxDgRunOptions* options,
                                         const HxDgCallbacks* callbacks);                     // 1
PROBEENGINE_API HxDgCardInfo* HxDgListCards(const HxDgPciIdPair* ids);                    // 2
PROBEENGINE_API int32_t HxDgCoreDeinit(void);                                              // 3
PROBEENGINE_API int32_t HxDgCoreInit(void);                                                // 4
PROBEENGINE_API int32_t HxDgPollSensors(HxDgSensorValue** values, uint8_t* count);        // 5
PROBEENGINE_API int32_t HxDgVpdWrite(const char* keyword, const char* value);             // 6
PROBEENGINE_API int32_t HxDgVpdRead(const char* keyword, char* buffer, int32_t* length);  // 7
PROBEENGINE_API int32_t HxDgVpdKeys(char* buffer, int32_t* length, uint32_t* count);      // 8
PROBEENGINE_API int32_t HxDgSelectCard(HxDgCardInfo* card);                                // 9
PROBEENGINE_API int32_t HxDgLoadFProm(const uint8_t* image, uint32_t length,
                                      const HxDgCallbacks* callbacks);                      // 10
// *size: the buffer's size on entry, the flash's on return (0 on failure).
PROBEENGINE_API int32_t HxDgSaveFProm(uint8_t* buffer, uint32_t* size,
                                      const HxDgCallbacks* callbacks);                      // 11
PROBEENGINE_API int32_t HxDgEraseFProm(const HxDgCallbacks* callbacks);                    // 12
PROBEENGINE_API int32_t HxDgTestCancel(void);                                              // 13
PROBEENGINE_API int32_t HxDgDoAdvancedTest(const char* line, const HxDgRunOptions* options,
                                           const HxDgCallbacks* callbacks);                 // 14
PROBEENGINE_API int32_t HxDgSetupSensors(HxDgSensorInfo** infos, uint8_t* count);         // 15
PROBEENGINE_API int32_t HxDgVpdDelete(const char* keyword);                                // 16
PROBEENGINE_API int32_t HxDgGetInfoByOid(HxOidAccessDevice* device, uint32_t oid, void* buffer,
                                         uint32_t* length);                                 // 17
PROBEENGINE_API int32_t HxDgLockAdapter(void);                                             // 18
PROBEENGINE_API int32_t HxDgUnlockAdapter(void);                                           // 19
PROBEENGINE_API HxOidAccessDevice* HxDgOpenAdapter(void);                                  // 20
PROBEENGINE_API void HxDgCloseAdapter(HxOidAccessDevice* device);                          // 21
PROBEENGINE_API const char* HxDgGetIPAddress(uint32_t ignored, char* isStatic);            // 22
PROBEENGINE_API const char* HxDgGetSubnetMask(uint32_t ignored);                           // 23
PROBEENGINE_API void HxDgLocateNIC(HxDgLocateMode mode);                                   // 24
PROBEENGINE_API int32_t HxDgDeselectCard(HxDgCardInfo* card);                              // 25

#ifdef __cplusplus
}  // extern "C"

#include <cstddef>
static_assert(sizeof(HxDgRunOptions) == 2, "HxDgRunOptions is 2 bytes");
static_assert(sizeof(HxDgPciIdPair) == 8, "HxDgPciIdPair is 8 bytes");
static_assert(sizeof(HxDgSensorValue) == 16 && offsetof(HxDgSensorValue, Valid) == 8, "");
static_assert(sizeof(HxDgCardInfo) == 468, "HxDgCardInfo is 468 bytes");
static_assert(offsetof(HxDgCardInfo, SlotNumber) == 8, "");
static_assert(offsetof(HxDgCardInfo, ExpRomBase) == 36, "");
static_assert(offsetof(HxDgCardInfo, BusWidth) == 40, "");
static_assert(offsetof(HxDgCardInfo, LatencyTimer) == 56, "");
static_assert(offsetof(HxDgCardInfo, MacAddress) == 60, "");
static_assert(offsetof(HxDgCardInfo, PmdText) == 66, "");
static_assert(offsetof(HxDgCardInfo, RomBaseText) == 66 + 6 * 20, "");
static_assert(offsetof(HxDgCardInfo, VpdName) == 66 + 7 * 20, "the texts run straight into VpdName");
static_assert(offsetof(HxDgCardInfo, InUse) == 462, "");
static_assert(offsetof(HxDgCardInfo, Valid) == 463, "");
static_assert(offsetof(HxDgCardInfo, AsfCapable) == 464, "");
static_assert(offsetof(HxDgCardInfo, FlashPresent) == 465, "");
#endif
