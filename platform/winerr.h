// System error numbers of the platform the libraries were written for, and
// their message texts. The stand-ins in this folder report failures with
// these numbers, so the libraries' error handling stays as written.
#pragma once
#include <cstdint>

namespace plat {

enum : uint32_t {
    kErrSuccess = 0,
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,
    kErrAccessDenied = 5,
    kErrInvalidHandle = 6,
    kErrNotEnoughMemory = 8,
    kErrInvalidData = 13,
    kErrInvalidDrive = 15,
    kErrGenFailure = 31,
    kErrInvalidParameter = 87,
    kErrInsufficientBuffer = 122,
    kErrAlreadyExists = 183,
    kErrMoreData = 234,
    kErrNoMoreItems = 259,
    kErrServiceAlreadyRunning = 1056,
    kErrServiceDisabled = 1058,
    kErrServiceDoesNotExist = 1060,
    kErrServiceCannotAcceptCtrl = 1061,
    kErrServiceNotActive = 1062,
    kErrServiceMarkedForDelete = 1072,
    kErrServiceExists = 1073,
    kErrNotFound = 1168,
};

// The system's message text for an error number ("Access is denied.\r\n" style,
// without the line end). Unknown numbers give a generic text naming the number
// in `fallback`, which must hold at least 64 bytes.
const char* errorText(uint32_t code, char* fallback, uint32_t fallbackSize);

}  // namespace plat
