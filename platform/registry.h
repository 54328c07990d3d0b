// Registry stand-in: one tree of keys (case-insensitive names, "\" separated)
// with DWORD, text and multi-text values, filled from the machine description.
// Values written through regSetValue are handed to the persist hook, so that a
// setting written by a user is there after a restart.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

enum : uint32_t { kRegSz = 1, kRegDword = 4, kRegMultiSz = 7 };

enum class RegRoot { LocalMachine, CurrentUser };

struct RegKey;

// kErrFileNotFound when the key is absent and `create` is false.
uint32_t regOpenKey(RegRoot root, const char* path, bool create, RegKey** out);
// Opens a subkey of an open key.
uint32_t regOpenSubKey(RegKey* parent, const char* path, bool create, RegKey** out);
void regCloseKey(RegKey* key);
// kErrFileNotFound when absent; kErrMoreData (and *size = needed) when the buffer
// is too small; `data` may be null to ask for the size. Texts include their NUL;
// multi-texts end with two NULs.
uint32_t regQueryValue(RegKey* key, const char* name, uint32_t* type, void* data, uint32_t* size);
uint32_t regSetValue(RegKey* key, const char* name, uint32_t type, const void* data, uint32_t size);

// For the machine: fill without triggering the persist hook, and the hook.
void regPut(RegRoot root, const char* path, const char* name, uint32_t type, const std::string& bytes);
void regClear();
using RegPersistHook = void (*)(void* ctx, RegRoot root, const char* path, const char* name, uint32_t type,
                                const std::string& bytes);
void setRegPersistHook(RegPersistHook fn, void* ctx);

}  // namespace plat
