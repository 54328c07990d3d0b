// The VPD exports: the program shows and edits the selected adapter's Vital
// Product Data through them. Each checks its pointers, asks the VPD layer
// with the engine's one adapter context and turns the layer's answer into an
// HxDgStatus; a change reaches the EEPROM only when the layer took it whole.
#include "engine/hardware/hxdgvpd.h"

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxvpd.h"
#include "platform/nvbatch.h"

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

namespace {

// The read-write half goes back as one change: the EEPROM's non-volatile
// copy holds the old half or the new one, whatever stops the process
// half-way. When the change could not be kept the image no longer shows the
// EEPROM and is read again next time.
int writeBack() {
    plat::NvBatch batch;
    const int r = HxVpdWriteBack(g_HxDgCtx, g_HxDgCtx);
    if (batch.end()) return r;
    HxVpdInvalidate(g_HxDgCtx);
    return HXVPD_WRITE_INCOMPLETE;
}

}  // namespace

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

// A value cut to fit is in the image all the same: it goes to the EEPROM
// too, or the image would show what the EEPROM does not hold. The caller
// still learns that it was cut.
extern "C" PROBEENGINE_API int32_t HxDgVpdWrite(const char* keyword, const char* value) {
    if (!keyword || !value) return HXDG_NULL_POINTER;
    int r = HxVpdWrite(g_HxDgCtx, g_HxDgCtx, keyword, value);
    if (r != HXVPD_OK && r != HXVPD_SHORTENED) return HxDgMapVpdError(r);
    const int back = writeBack();
    return HxDgMapVpdError(back != HXVPD_OK ? back : r);
}

extern "C" PROBEENGINE_API int32_t HxDgVpdDelete(const char* keyword) {
    if (!keyword) return HXDG_NULL_POINTER;
    int r = HxVpdDelete(g_HxDgCtx, g_HxDgCtx, keyword);
    if (r != HXVPD_OK) return HxDgMapVpdError(r);
    return HxDgMapVpdError(writeBack());
}
