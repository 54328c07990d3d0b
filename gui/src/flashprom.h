// The flash PROM menu: saving the adapter's flash PROM to an image file and,
// in advanced mode, loading an image file into it and erasing it. The
// engine's three flash exports run on the window thread with every other
// control disabled; their progress and texts reach the window as events,
// handled once the call has returned.
//
// Image files hold the flash contents byte for byte, without a header.
#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "engine/probeengine.h"

namespace hx {

class HxPageDialogs;

constexpr uint32_t kFlashImageBuffer = 1048576;  // the largest image the program handles
constexpr int kFlashReadPiece = 16384;

// What the three operations need of the window.
struct HxFlashHost {
    HxPageDialogs* dialogs = nullptr;
    std::function<void(bool)> enableControls;
    HxDgCallbacks callbacks{};    // CellMessage and CellPrint stay null
    QString folder;               // where the file dialogs start
    QStringList extensions;       // the configured "flash_ext", at most 10
};

// "FLASH_PROM_FILES (*.bin;*.rom;)".
QString flashFilter(const QStringList& extensions);
// The name with the first extension appended when it holds none of them
// (case-sensitive).
QString flashFileName(const QString& name, const QStringList& extensions);

// Each returns true when it did its work to the end.
bool flashSave(HxFlashHost& host);
bool flashLoad(HxFlashHost& host);
bool flashErase(HxFlashHost& host);

}  // namespace hx
