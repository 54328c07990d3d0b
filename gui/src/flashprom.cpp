#include "flashprom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "enginecalls.h"
#include "messages.h"
#include "pagedialogs.h"

namespace hx {

namespace {

constexpr char kProposedName[] = "flashprom";

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void statusBox(HxFlashHost& host, int status) {
    host.dialogs->box(QMessageBox::Critical, engineStatusText(status), "CANCEL_TEXT");
}

// The image buffer; null (after the box) when the memory is not there.
std::unique_ptr<uint8_t[]> imageBuffer(HxFlashHost& host) {
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kFlashImageBuffer]);
    if (!buffer)
        host.dialogs->box(QMessageBox::Critical, windowText("ALLOC_FLASHPROM_RAM_FAILED %1").arg(systemError(ENOMEM)),
                          "CANCEL_TEXT");
    return buffer;
}

// Controls off for the length of an engine call, on again on every way out.
struct ControlsOff {
    HxFlashHost& host;
    explicit ControlsOff(HxFlashHost& h) : host(h) {
        if (host.enableControls) host.enableControls(false);
    }
    ~ControlsOff() {
        if (host.enableControls) host.enableControls(true);
    }
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The save name, its extension added before asking about an existing
// file: the file asked about is the file written. Empty when the user gave up.
QString askSaveName(HxFlashHost& host) {
    const QString filter = flashFilter(host.extensions);
    const QString start = QDir(host.folder).filePath(flashFileName(QLatin1String(kProposedName), host.extensions));
    for (;;) {
        const QString chosen = host.dialogs->saveFileName(QStringLiteral("SAVE_FLASH_PROM_FILE"),
                                                          windowText("CHOOSE_FLASHFILE_SAVE_NAME"), start, filter);
        if (chosen.isEmpty()) return QString();
        const QString name = flashFileName(chosen, host.extensions);
        if (!QFileInfo::exists(name)) return name;
        const int answer = host.dialogs->ask(QMessageBox::Warning, windowText("FLASH_FILE_EXISTS %1").arg(name),
                                             HXDG_BTN_YES, HXDG_BTN_NO, HXDG_BTN_CANCEL);
        if (answer == HXDG_BTN_YES) return name;
        if (answer != HXDG_BTN_NO) return QString();
    }
}

// The whole image or nothing: a file cut short would later load as a
// broken image, so it is removed again.
bool writeImage(HxFlashHost& host, const QString& name, const uint8_t* image, uint32_t size) {
    File file(std::fopen(QFile::encodeName(name).constData(), "wb"));
    if (!file) {
        host.dialogs->box(QMessageBox::Critical,
                          windowText("OPEN_FLASHFILE_FAILED %1 %2").arg(name, systemError(errno)), "OK_TEXT");
        return false;
    }
    errno = 0;
    const size_t written = size ? std::fwrite(image, 1, size, file.get()) : 0;
    int error = errno;
    const bool closed = std::fclose(file.release()) == 0;
    if (!closed && !error) error = errno;
    if (size > 0 && written == size && closed) {
        host.dialogs->box(QMessageBox::Information, windowText("FLASH_PROM_SAVE_SUCCESS %1").arg(name), "OK_TEXT");
        return true;
    }
    QFile::remove(name);
    host.dialogs->box(QMessageBox::Critical,
                      windowText("SAVE_FLASH_PROM_FAILED %1 %2").arg(name, systemError(error ? error : EIO)),
                      "CANCEL_TEXT");
    return false;
}

// Up to the buffer's size in pieces; `longer` tells whether the file goes on.
bool readImage(std::FILE* file, uint8_t* buffer, uint32_t& length, bool& longer) {
    length = 0;
    while (length < kFlashImageBuffer) {
        const size_t piece = std::min<size_t>(kFlashReadPiece, kFlashImageBuffer - length);
        const size_t got = std::fread(buffer + length, 1, piece, file);
        length += uint32_t(got);
        if (got < piece) break;
    }
    if (std::ferror(file)) return false;
    longer = length == kFlashImageBuffer && std::fgetc(file) != EOF;
    return !std::ferror(file);
}

}  // namespace

QString flashFilter(const QStringList& extensions) {
    QString filter = windowText("FLASH_PROM_FILES") + QStringLiteral(" (");
    for (const QString& e : extensions) filter += QLatin1Char('*') + e + QLatin1Char(';');
    return filter + QLatin1Char(')');
}

QString flashFileName(const QString& name, const QStringList& extensions) {
    for (const QString& e : extensions)
        if (name.lastIndexOf(e) >= 0) return name;
    return extensions.isEmpty() ? name : name + extensions.first();
}

bool flashSave(HxFlashHost& host) {
    const QString name = askSaveName(host);
    if (name.isEmpty()) return false;
    ControlsOff off(host);
    std::unique_ptr<uint8_t[]> buffer = imageBuffer(host);
    if (!buffer) return false;
    uint32_t size = kFlashImageBuffer;
    if (const int rc = engine().SaveFProm(buffer.get(), &size, &host.callbacks); rc != 0) {
        statusBox(host, rc);
        return false;
    }
    return writeImage(host, name, buffer.get(), std::min(size, kFlashImageBuffer));
}

// The image is checked against the flash before anything is changed: an
// empty image, or one larger than the part, is refused, and the user
// confirms the sizes before the flash is rewritten.
bool flashLoad(HxFlashHost& host) {
    const QString name =
        host.dialogs->openFileName(QStringLiteral("LOAD_FLASH_PROM_FILE"), windowText("CHOOSE_FLASHFILE_LOAD_NAME"),
                                   host.folder, flashFilter(host.extensions));
    if (name.isEmpty()) return false;
    ControlsOff off(host);
    std::unique_ptr<uint8_t[]> buffer = imageBuffer(host);
    if (!buffer) return false;
    File file(std::fopen(QFile::encodeName(name).constData(), "rb"));
    if (!file) {
        host.dialogs->box(QMessageBox::Critical,
                          windowText("OPEN_FLASHFILE_FAILED %1 %2").arg(name, systemError(errno)), "OK_TEXT");
        return false;
    }
    uint32_t length = 0;
    bool longer = false;
    errno = 0;
    if (!readImage(file.get(), buffer.get(), length, longer)) {
        host.dialogs->box(QMessageBox::Critical,
                          windowText("LOAD_FLASH_PROM_FAILED %1 %2").arg(name, systemError(errno ? errno : EIO)),
                          "CANCEL_TEXT");
        return false;
    }
    file.reset();

    // The part's size is what a save of its contents gives.
    std::unique_ptr<uint8_t[]> current = imageBuffer(host);
    if (!current) return false;
    uint32_t flashSize = kFlashImageBuffer;
    if (const int rc = engine().SaveFProm(current.get(), &flashSize, &host.callbacks); rc != 0) {
        statusBox(host, rc);
        return false;
    }
    const qint64 fileSize = longer ? QFileInfo(name).size() : qint64(length);
    if (length == 0 || longer || length > flashSize) {
        host.dialogs->box(QMessageBox::Critical,
                          windowText("FLASH_IMAGE_SIZE_MISMATCH %1 %2 %3").arg(name).arg(fileSize).arg(flashSize),
                          "CANCEL_TEXT");
        return false;
    }
    if (host.dialogs->ask(QMessageBox::Warning,
                          windowText("CONFIRM_FLASHPROM_LOAD %1 %2 %3").arg(name).arg(length).arg(flashSize),
                          HXDG_BTN_YES, HXDG_BTN_NO) != HXDG_BTN_YES)
        return false;
    if (const int rc = engine().LoadFProm(buffer.get(), length, &host.callbacks); rc != 0) {
        statusBox(host, rc);
        return false;
    }
    host.dialogs->box(QMessageBox::Information, windowText("LOAD_FLASH_PROM_SUCCESS %1").arg(name), "OK_TEXT");
    return true;
}

// A backup the user asked for must exist before the erase: a failed or
// cancelled one leaves the flash as it is.
bool flashErase(HxFlashHost& host) {
    if (host.dialogs->ask(QMessageBox::Information, windowText("CONFIRM_FLASHPROM_CLEAR"), HXDG_BTN_YES,
                          HXDG_BTN_NO) != HXDG_BTN_YES)
        return false;
    const int backup =
        host.dialogs->ask(QMessageBox::Information, windowText("CONFIRM_FLASHPROM_BACKUP"), HXDG_BTN_YES, HXDG_BTN_NO);
    if (backup != HXDG_BTN_YES && backup != HXDG_BTN_NO) return false;
    if (backup == HXDG_BTN_YES && !flashSave(host)) {
        host.dialogs->box(QMessageBox::Warning, windowText("FLASHPROM_BACKUP_FAILED"), "OK_TEXT");
        return false;
    }
    ControlsOff off(host);
    if (const int rc = engine().EraseFProm(&host.callbacks); rc != 0) {
        statusBox(host, rc);
        return false;
    }
    host.dialogs->box(QMessageBox::Information, windowText("ERASE_FLASHPROM_SUCCESS"), "OK_TEXT");
    return true;
}

}  // namespace hx
