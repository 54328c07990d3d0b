/*
 * Turns an error number into message text by a linear search of a constant table; a number without
 * a row is formatted into the caller's buffer, so only that result depends on the buffer's
 * lifetime.
 */
#include "platform/winerr.h"

#include <cstdio>

namespace plat {
namespace {

struct ErrorText {
    uint32_t code;
    const char* text;
};

// The texts the system prints for the error numbers the libraries meet.
const ErrorText kErrorTexts[] = {
    {0, "The operation completed successfully."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {13, "The data is invalid."},
    {15, "The system cannot find the drive specified."},
    {31, "A device attached to the system is not functioning."},
    {87, "The parameter is incorrect."},
    {122, "The data area passed to a system call is too small."},
    {183, "Cannot create a file when that file already exists."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {1056, "An instance of the service is already running."},
    {1058, "The service cannot be started, either because it is disabled or because it has no enabled devices "
           "associated with it."},
    {1060, "The specified service does not exist as an installed service."},
    {1061, "The service cannot accept control messages at this time."},
    {1062, "The service has not been started."},
    {1072, "The specified service has been marked for deletion."},
    {1073, "The specified service already exists."},
    {1168, "Element not found."},
};

}  // namespace

const char* errorText(uint32_t code, char* fallback, uint32_t fallbackSize) {
    // A known code returns its literal and leaves the fallback buffer untouched, so callers must
    // use the returned pointer.
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code) return e.text;
    // With no usable buffer the text leaves the number out, but the result is still not null.
    if (!fallback || fallbackSize == 0) return "Unknown error.";
    // Code 5000 gives "Unknown error 5000 (0x00001388)."; the longest text takes 39 bytes with its
    // terminator, and a smaller buffer gets it cut short but terminated.
    std::snprintf(fallback, fallbackSize, "Unknown error %u (0x%08X).", code, code);
    return fallback;
}

}  // namespace plat
