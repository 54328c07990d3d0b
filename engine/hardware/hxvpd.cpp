// The VPD image in the adapter context: reading and checking it, finding,
// listing and reading keywords, and changing the read-write half so that the
// structure stays whole (the end keyword moved and rebuilt, the free bytes
// counted).
#include "engine/hardware/hxvpd.h"

#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxgeinit.h"

namespace {

constexpr uint8_t kTagIdentifier = 0x82;
constexpr uint8_t kTagReadOnly = 0x90;
constexpr uint8_t kTagReadWrite = 0x91;
constexpr uint8_t kTagEnd = 0x78;
constexpr uint32_t kTagHeader = 3;      // tag and 16-bit length
constexpr uint32_t kKeywordHeader = 3;  // two characters and a length byte
constexpr uint32_t kMaxSteps = 128;
constexpr uint32_t kMaxValue = 50;      // longest value a user may write
constexpr uint32_t kMinRoom = 7;        // a shortened entry keeps at least 4 characters
constexpr uint16_t kDeviceXmac = 0x4300;  // XMAC boards' image may cover up to 512 bytes
constexpr uint16_t kFlagValid = 0x0001;

// Offsets of the status block VpdStatus.
constexpr uint32_t kStatusFlags = 2;
constexpr uint32_t kStatusRoFree = 4;
constexpr uint32_t kStatusRwFree = 8;

uint32_t statusField(const HxDgAdapterContext* ctx, uint32_t at, uint32_t width) {
    uint32_t v = 0;
    std::memcpy(&v, ctx->VpdStatus + at, width);
    return v;
}
void setStatusField(HxDgAdapterContext* ctx, uint32_t at, uint32_t width, uint32_t v) {
    std::memcpy(ctx->VpdStatus + at, &v, width);
}
uint32_t roFree(const HxDgAdapterContext* ctx) { return statusField(ctx, kStatusRoFree, 4); }
uint32_t rwFree(const HxDgAdapterContext* ctx) { return statusField(ctx, kStatusRwFree, 4); }

void setValid(HxDgAdapterContext* ctx, bool valid) {
    uint32_t flags = statusField(ctx, kStatusFlags, 2);
    setStatusField(ctx, kStatusFlags, 2, valid ? flags | kFlagValid : flags & ~uint32_t(kFlagValid));
}

uint32_t imageLength(const HxDgAdapterContext* ctx) {
    return ctx->VpdBytesRead <= sizeof ctx->VpdImage ? ctx->VpdBytesRead : 0;
}

bool isKeyword(const uint8_t* at, const char* kw) { return at[0] == uint8_t(kw[0]) && at[1] == uint8_t(kw[1]); }

// A found keyword: where its entry starts, where its value starts and how
// long the value is. The value always lies wholly inside the image.
struct Key {
    bool found;
    uint32_t entry, value, length;
};

uint32_t identifierLength(const uint8_t* img) { return img[1] | uint32_t(img[2]) << 8; }

// The keyword search from the first keyword of the read-only resource, over
// RV and the read-write resource's header, up to RW. An entry that would
// reach past the image ends the search: the image is not in the format.
Key findKey(const HxDgAdapterContext* ctx, const char* keyword) {
    const uint8_t* img = ctx->VpdImage;
    const uint32_t n = imageLength(ctx);
    if (n < kTagHeader || img[0] != kTagIdentifier) return {};
    const uint32_t idLen = identifierLength(img);
    if (std::strcmp(keyword, "Name") == 0) {
        if (kTagHeader + idLen > n) return {};
        return {true, 0, kTagHeader, idLen};
    }
    if (std::strlen(keyword) != 2) return {};
    uint32_t at = kTagHeader + idLen + kTagHeader;
    for (uint32_t step = 0; step < kMaxSteps; ++step) {
        if (at + kKeywordHeader > n) return {};
        const uint32_t len = img[at + 2];
        if (at + kKeywordHeader + len > n) return {};
        if (isKeyword(img + at, keyword)) return {true, at, at + kKeywordHeader, len};
        if (isKeyword(img + at, "RW")) return {};
        at += kKeywordHeader + len + (isKeyword(img + at, "RV") ? kTagHeader : 0);
    }
    return {};
}

// The structure around the end keywords, which the search does not look at:
// the read-only resource tag after the identifier, the read-write resource
// tag right after RV, the end tag right after RW.
bool tagsInPlace(const HxDgAdapterContext* ctx, const Key& rv, const Key& rw) {
    const uint8_t* img = ctx->VpdImage;
    const uint32_t n = imageLength(ctx);
    const uint32_t afterRv = rv.value + rv.length, afterRw = rw.value + rw.length;
    const uint32_t roTag = kTagHeader + identifierLength(img);
    return roTag < n && img[roTag] == kTagReadOnly && afterRv < n && img[afterRv] == kTagReadWrite && afterRw < n &&
           img[afterRw] == kTagEnd;
}

int checkImage(HxDgAdapterContext* ctx) {
    uint8_t* img = ctx->VpdImage;
    const uint32_t n = imageLength(ctx), half = n / 2;
    // A known board's identifier carries a stray character at 0x40.
    if (std::memcmp(img + 0x3E, " 8<E", 4) == 0) img[0x40] = '8';
    const Key rv = findKey(ctx, "RV");
    // RV holds at least the checksum byte and ends within the first half.
    if (!rv.found || rv.length == 0 || rv.value + rv.length > half) return HXVPD_BAD_IMAGE;
    setStatusField(ctx, kStatusRoFree, 4, rv.length - 1);
    uint8_t sum = 0;
    for (uint32_t i = 0; i <= rv.value; ++i) sum = uint8_t(sum + img[i]);
    if (sum != 0) return HXVPD_BAD_IMAGE;
    const Key rw = findKey(ctx, "RW");
    if (!rw.found || rw.entry < half) return HXVPD_BAD_IMAGE;
    setStatusField(ctx, kStatusRwFree, 4, rw.length);
    if (!tagsInPlace(ctx, rv, rw)) return HXVPD_BAD_IMAGE;
    return HXVPD_OK;
}

// Without a selected adapter there is no EEPROM to read: nothing is touched.
bool imageReady(HxDgAdapterContext* ctx) {
    if (!HxDgAdapterSelected(ctx)) return false;
    return HxVpdImageValid(ctx) || HxVpdInit(ctx, ctx) == HXVPD_OK;
}

int invalidate(HxDgAdapterContext* ctx) {
    setValid(ctx, false);
    return HXVPD_BAD_IMAGE;
}

// Where the area's end keyword must stand by the free count: RW reaching up
// to the end tag in the image's last byte, RV up to the middle. 0 when the
// image does not hold it there.
uint32_t endKeyword(const HxDgAdapterContext* ctx, HxVpdArea area) {
    const uint32_t n = imageLength(ctx), half = n / 2;
    const bool rw = area == HXVPD_AREA_READ_WRITE;
    const uint32_t free = rw ? rwFree(ctx) : roFree(ctx) + 1;
    const uint32_t areaEnd = rw ? n - 1 : half;
    const uint32_t areaStart = rw ? half + kTagHeader : kTagHeader;
    if (free > 255 || areaEnd < areaStart + kKeywordHeader + free) return 0;
    const uint32_t at = areaEnd - free - kKeywordHeader;
    const uint8_t* img = ctx->VpdImage;
    return isKeyword(img + at, rw ? "RW" : "RV") && img[at + 2] == free ? at : 0;
}

// Rebuilds the end keyword at `at`: its length reaches to the end of its
// area again, its data are zeroed, and in the read-only half the checksum is
// made again.
bool fixEnd(HxDgAdapterContext* ctx, uint32_t at) {
    uint8_t* img = ctx->VpdImage;
    const uint32_t n = imageLength(ctx), half = n / 2;
    const bool rw = isKeyword(img + at, "RW");
    if (!rw && !isKeyword(img + at, "RV")) return false;
    const uint32_t areaEnd = rw ? n - 1 : half;
    if ((at >= half) != rw || at + kKeywordHeader + (rw ? 0 : 1) > areaEnd) return false;
    const uint32_t length = areaEnd - at - kKeywordHeader;
    if (length > 255) return false;
    img[at + 2] = uint8_t(length);
    std::memset(img + at + kKeywordHeader, 0, length);
    if (rw) {
        setStatusField(ctx, kStatusRwFree, 4, length);
        return true;
    }
    setStatusField(ctx, kStatusRoFree, 4, length - 1);
    uint8_t sum = 0;
    for (uint32_t i = 0; i < at + kKeywordHeader; ++i) sum = uint8_t(sum + img[i]);
    img[at + kKeywordHeader] = uint8_t(-sum);
    return true;
}

}  // namespace

int HxVpdSetKey(HxDgAdapterContext* ctx, const char* keyword, const char* value, uint32_t length, HxVpdArea area,
                HxVpdMode mode) {
    if (!HxDgAdapterSelected(ctx) || imageLength(ctx) == 0) return HXVPD_BAD_IMAGE;
    // The end keywords are the structure itself.
    if (std::strlen(keyword) != 2 || !std::strcmp(keyword, "RV") || !std::strcmp(keyword, "RW") || length > 255)
        return HXVPD_NOT_ALLOWED;
    uint8_t* img = ctx->VpdImage;
    const uint32_t half = imageLength(ctx) / 2;
    const uint32_t end = endKeyword(ctx, area);
    if (end == 0) return invalidate(ctx);
    uint32_t free = area == HXVPD_AREA_READ_WRITE ? rwFree(ctx) : roFree(ctx);
    uint32_t at = end, oldSize = 0;
    const Key old = mode == HXVPD_REPLACE ? findKey(ctx, keyword) : Key{};
    if (old.found) {
        // A keyword of the other half cannot be replaced from this one.
        if ((old.entry >= half) != (area == HXVPD_AREA_READ_WRITE)) return HXVPD_NOT_ALLOWED;
        at = old.entry;
        oldSize = kKeywordHeader + old.length;
        if (at + oldSize > end) return invalidate(ctx);  // behind the end keyword: not the structure it counts
        free += oldSize;
    }
    int status = HXVPD_OK;
    if (free < length + kKeywordHeader) {
        if (free < kMinRoom) return HXVPD_FULL;
        length = free - kKeywordHeader;
        status = HXVPD_SHORTENED;
    }
    const uint32_t newSize = kKeywordHeader + length;
    const uint32_t tail = end + kKeywordHeader - (at + oldSize);  // through the end keyword's length byte
    std::memmove(img + at + newSize, img + at + oldSize, tail);
    img[at] = uint8_t(keyword[0]);
    img[at + 1] = uint8_t(keyword[1]);
    img[at + 2] = uint8_t(length);
    std::memcpy(img + at + kKeywordHeader, value, length);
    if (!fixEnd(ctx, end + newSize - oldSize)) return invalidate(ctx);
    return status;
}

namespace {

bool writableKeyword(const char* kw) {
    if (std::strlen(kw) != 2) return false;
    const bool first = kw[0] == 'V' || kw[0] == 'Y';
    const bool second = (kw[1] >= '0' && kw[1] <= '9') || (kw[1] >= 'A' && kw[1] <= 'Z');
    return first && second;
}

}  // namespace

bool HxVpdImageValid(const HxDgAdapterContext* ctx) { return statusField(ctx, kStatusFlags, 2) & kFlagValid; }
void HxVpdInvalidate(HxDgAdapterContext* ctx) { setValid(ctx, false); }

int HxVpdInit(HxDgAdapterContext* adapter, HxDgAdapterContext*) {
    HxDgAdapterContext* ctx = adapter;
    setValid(ctx, false);
    uint16_t deviceId = 0;
    uint32_t our2 = 0;
    if (HxDgOsCfgReadU16(ctx, 0x02, &deviceId) != 0 || HxDgOsCfgReadU32(ctx, 0x44, &our2) != 0)
        return HXVPD_BAD_IMAGE;
    ctx->VpdSize = 256u << ((our2 & 0x1C000u) >> 14);
    uint32_t n = 256;
    if (deviceId == kDeviceXmac) n = ctx->VpdSize < sizeof ctx->VpdImage ? ctx->VpdSize : sizeof ctx->VpdImage;
    ctx->VpdBytesRead = 0;
    if (HxVpdReadBlock(ctx, ctx, ctx->VpdImage, 0, n) != n) return HXVPD_BAD_IMAGE;
    ctx->VpdBytesRead = n;
    if (checkImage(ctx) != HXVPD_OK) return HXVPD_BAD_IMAGE;
    if (ctx->ChipId != 0) setValid(ctx, true);
    return HXVPD_OK;
}

uint8_t* HxVpdGetStatus(HxDgAdapterContext* adapter, HxDgAdapterContext*) {
    imageReady(adapter);
    return adapter->VpdStatus;
}

int HxVpdKeys(HxDgAdapterContext* adapter, HxDgAdapterContext*, char* buf, int32_t* length, uint32_t* count) {
    HxDgAdapterContext* ctx = adapter;
    *count = 0;
    const int32_t room = *length;
    *length = 0;
    if (!imageReady(ctx)) return HXVPD_BAD_IMAGE;
    if (room < 5) return HXVPD_SHORTENED;
    std::memcpy(buf, "Name", 5);
    int32_t used = 5;
    *count = 1;
    const uint8_t* img = ctx->VpdImage;
    const uint32_t n = imageLength(ctx);
    uint32_t at = kTagHeader + identifierLength(img) + kTagHeader;
    for (uint32_t step = 0; step < kMaxSteps && at + kKeywordHeader <= n; ++step) {
        if (isKeyword(img + at, "RW")) break;
        if (at + kKeywordHeader + img[at + 2] > n) break;  // an entry past the image ends the walk
        const bool rv = isKeyword(img + at, "RV");
        if (!rv) {
            if (used + 3 > room) {
                *length = used;
                return HXVPD_SHORTENED;
            }
            buf[used++] = char(img[at]);
            buf[used++] = char(img[at + 1]);
            buf[used++] = '\0';
            ++*count;
        }
        at += kKeywordHeader + img[at + 2] + (rv ? kTagHeader : 0);
    }
    *length = used;
    return HXVPD_OK;
}

int HxVpdRead(HxDgAdapterContext* adapter, HxDgAdapterContext*, const char* keyword, char* buf, int32_t* length) {
    HxDgAdapterContext* ctx = adapter;
    const int32_t room = *length;
    *length = 0;
    if (!imageReady(ctx)) return HXVPD_BAD_IMAGE;
    const Key key = findKey(ctx, keyword);
    if (!key.found) return HXVPD_NOT_FOUND;
    if (room <= 0) return HXVPD_OK;
    const uint32_t copy = key.length < uint32_t(room - 1) ? key.length : uint32_t(room - 1);
    std::memcpy(buf, ctx->VpdImage + key.value, copy);
    buf[copy] = '\0';
    *length = int32_t(copy + 1);
    return HXVPD_OK;
}

int HxVpdWrite(HxDgAdapterContext* adapter, HxDgAdapterContext*, const char* keyword, const char* value) {
    HxDgAdapterContext* ctx = adapter;
    if (!writableKeyword(keyword)) return HXVPD_NOT_ALLOWED;
    if (!imageReady(ctx)) return HXVPD_BAD_IMAGE;
    uint32_t length = uint32_t(strnlen(value, kMaxValue + 1));
    int cut = HXVPD_OK;
    if (length > kMaxValue) {
        length = kMaxValue;
        cut = HXVPD_SHORTENED;
    }
    const int r = HxVpdSetKey(ctx, keyword, value, length, HXVPD_AREA_READ_WRITE, HXVPD_REPLACE);
    return r != HXVPD_OK ? r : cut;
}

int HxVpdDelete(HxDgAdapterContext* adapter, HxDgAdapterContext*, const char* keyword) {
    HxDgAdapterContext* ctx = adapter;
    if (!imageReady(ctx)) return HXVPD_BAD_IMAGE;
    const Key key = findKey(ctx, keyword);
    if (!key.found) return HXVPD_NOT_FOUND;
    // The read-only half, and RW, which the structure needs, stay.
    const uint32_t half = imageLength(ctx) / 2;
    if (key.value < half || std::strcmp(keyword, "RW") == 0) return HXVPD_NOT_ALLOWED;
    const uint32_t end = endKeyword(ctx, HXVPD_AREA_READ_WRITE);
    const uint32_t size = kKeywordHeader + key.length;
    if (end == 0 || key.entry + size > end) return invalidate(ctx);
    uint8_t* img = ctx->VpdImage;
    std::memmove(img + key.entry, img + key.entry + size, end + kKeywordHeader - (key.entry + size));
    if (!fixEnd(ctx, end - size)) return invalidate(ctx);
    return HXVPD_OK;
}

int HxVpdWriteBack(HxDgAdapterContext* adapter, HxDgAdapterContext*) {
    HxDgAdapterContext* ctx = adapter;
    if (!HxVpdImageValid(ctx) || !HxDgAdapterSelected(ctx)) return HXVPD_WRITE_INCOMPLETE;
    const uint32_t half = imageLength(ctx) / 2;
    if (half == 0) return HXVPD_WRITE_INCOMPLETE;
    return HxVpdWriteBlock(ctx, ctx, ctx->VpdImage + half, half, half) == half ? HXVPD_OK : HXVPD_WRITE_INCOMPLETE;
}

namespace {

// The bring-up's name step: the identifier string of the adapter's image.
int readName(HxDgAdapterContext* ctx, char* buf, uint32_t size) {
    int32_t length = size > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(size);
    return HxVpdRead(ctx, ctx, "Name", buf, &length) == HXVPD_OK && length > 0 ? 0 : 1;
}

// The layer fills its slot of the bring-up as the library loads.
const bool g_hooked = [] {
    g_HxGeLayerHooks.VpdReadName = readName;
    return true;
}();

}  // namespace
