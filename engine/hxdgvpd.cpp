// The VPD exports: the program shows and edits the selected adapter's Vital
// Product Data through them. Each checks its pointers, asks the VPD layer
// with the engine's one adapter context and turns the layer's answer into an
// HxDgStatus; a change reaches the EEPROM only when the layer took it whole.
#include "engine/hxdgvpd.h"

#include "engine/hxdgctx.h"
#include "engine/hxvpd.h"

int32_t HxDgMapVpdError(int code) {
    struct Row {
        int layer;
        int32_t status;
    };
    static const Row kRows[] = {
        {HXVPD_OK, HXDG_EVERYTHING_OK},
        {HXVPD_NOT_FOUND, HXDG_KEYWORD_NOT_FOUND},
        {HXVPD_SHORTENED, HXDG_VPD_BUFFER_OVERFLOW},
        {HXVPD_WRITE_INCOMPLETE, HXDG_VPD_WRITE_TIMEOUT},
        {HXVPD_FULL, HXDG_VPD_FULL},
        {HXVPD_NOT_ALLOWED, HXDG_WRITE_KEYWORD_FAILED},
    };
    for (const Row& r : kRows)
        if (r.layer == code) return r.status;
    return HXDG_VPD_FATAL_ERROR;
}

extern "C" PROBEENGINE_API int32_t HxDgVpdRead(const char* keyword, char* buffer, int32_t* length) {
    if (!keyword || !buffer || !length) return HXDG_NULL_POINTER;
    return HxDgMapVpdError(HxVpdRead(g_HxDgCtx, g_HxDgCtx, keyword, buffer, length));
}

// The names come back as one text, separated by blanks, without a
// terminator.
extern "C" PROBEENGINE_API int32_t HxDgVpdKeys(char* buffer, int32_t* length, uint32_t* count) {
    if (!buffer || !length || !count) return HXDG_NULL_POINTER;
    int r = HxVpdKeys(g_HxDgCtx, g_HxDgCtx, buffer, length, count);
    if (r != HXVPD_OK) return HxDgMapVpdError(r);
    for (int32_t i = 0; i < *length; ++i)
        if (buffer[i] == '\0') buffer[i] = ' ';
    return HXDG_EVERYTHING_OK;
}

extern "C" PROBEENGINE_API int32_t HxDgVpdWrite(const char* keyword, const char* value) {
    if (!keyword || !value) return HXDG_NULL_POINTER;
    int r = HxVpdWrite(g_HxDgCtx, g_HxDgCtx, keyword, value);
    if (r != HXVPD_OK) return HxDgMapVpdError(r);
    return HxDgMapVpdError(HxVpdWriteBack(g_HxDgCtx, g_HxDgCtx));
}

extern "C" PROBEENGINE_API int32_t HxDgVpdDelete(const char* keyword) {
    if (!keyword) return HXDG_NULL_POINTER;
    int r = HxVpdDelete(g_HxDgCtx, g_HxDgCtx, keyword);
    if (r != HXVPD_OK) return HxDgMapVpdError(r);
    return HxDgMapVpdError(HxVpdWriteBack(g_HxDgCtx, g_HxDgCtx));
}
