// The library's error texts. Codes of the library's own table get its texts
// (as they always read, misspellings included); every other code is a system
// error number and gets the system's message text.
#include <cstring>

#include "hwaccess/hwaccess.h"
#include "hwaccess/hxdgsession.h"
#include "platform/winerr.h"

namespace {

struct ErrorText {
    uint32_t code;
    const char* text;
};

const ErrorText kErrorTexts[] = {
    {HXDG_ERR_INTERNAL, "Internal Error. Unexpected value"},
    {HXDG_ERR_HANDLE, "Handle wrong or not initialized ( called HxdgInit? )"},
    {HXDG_ERR_NO_ADMIN, "User has no adminisrtative rights to install drivers"},
    {HXDG_ERR_SELECTED, "Device is selected by another process"},
    {HXDG_ERR_MAP, "Adapter registers were not mapped in memory"},
    {HXDG_ERR_UNMAP, "Adapter registers were not unmapped from memory"},
    {HXDG_ERR_REGISTER, "Invalid adapter register number"},
    {HXDG_ERR_OFFSET, "Invaled offset given as parameter"},
    {HXDG_ERR_PARAMETER, "Invalid function parameter"},
    {HXDG_ERR_MEMORY, "Out of memory"},
    {HXDG_ERR_DRIVER_FILE, "Driver file not found or cannot be opened"},
};

const char* textOf(uint32_t code, char* fallback, uint32_t fallbackSize) {
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code) return e.text;
    return plat::errorText(code, fallback, fallbackSize);
}

}  // namespace

extern "C" HXDG_API void HxDgGetErrString(HxDgHandle handle, uint32_t code, char* buffer, int32_t size) {
    HxDgWithSession(handle, [&](HxDgSession&) {
        if (!buffer || size <= 0) return;
        char fallback[64];
        const char* text = textOf(code, fallback, sizeof fallback);
        size_t n = std::strlen(text);
        if (n >= size_t(size)) n = size_t(size) - 1;
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
    });
}
