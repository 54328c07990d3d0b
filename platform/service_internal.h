// What the device namespace needs from the built-in driver table.
#pragma once
#include <cstdint>

#include "platform/service.h"

namespace plat {

struct BuiltinDriver {
    DriverFactory factory = nullptr;
    void* ctx = nullptr;
    uint64_t serial = 0;  // changes with every registration, so stale device objects are told apart
};

// The built-in driver registered in this process under `name` (without case).
bool findBuiltinDriver(const char* name, BuiltinDriver* out);

}  // namespace plat
