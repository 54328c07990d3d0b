// Registry stand-in: a per-process tree of keys under two roots. A key handle
// holds its root and path, not a pointer into the tree, so clearing the tree
// never leaves a handle dangling: a handle whose key has gone reports
// kErrFileNotFound. Values are typed byte strings stored as given.
#include "platform/registry.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/boot.h"
#include "platform/textcase.h"
#include "platform/winerr.h"

namespace plat {
namespace {

constexpr uint32_t kMaxValueSize = 1u << 20;  // larger values are refused, as the platform advises

struct RegValue {
    uint32_t type;
    std::string bytes;
};

struct RegNode {
    std::string name;  // as first created
    std::map<std::string, std::unique_ptr<RegNode>> keys;  // by lower-case name
    std::map<std::string, RegValue> values;               // by lower-case name
};

struct Registry {
    std::mutex mutex;
    RegNode roots[2];
    RegPersistHook hook = nullptr;
    void* hookCtx = nullptr;
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

std::vector<std::string> splitPath(const char* path) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = path ? path : ""; *p; ++p) {
        if (*p == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// The node at `parts`, creating missing keys when asked. Mutex held.
RegNode* walk(RegRoot root, const std::vector<std::string>& parts, bool create) {
    RegNode* n = &registry().roots[root == RegRoot::LocalMachine ? 0 : 1];
    for (const std::string& part : parts) {
        std::string key = lowerText(part);
        auto it = n->keys.find(key);
        if (it == n->keys.end()) {
            if (!create) return nullptr;
            auto child = std::make_unique<RegNode>();
            child->name = part;
            it = n->keys.emplace(key, std::move(child)).first;
        }
        n = it->second.get();
    }
    return n;
}

std::string valueKey(const char* name) { return lowerText(name ? name : ""); }

}  // namespace

struct RegKey {
    RegRoot root;
    std::vector<std::string> parts;
};

uint32_t regOpenKey(RegRoot root, const char* path, bool create, RegKey** out) {
    ensureMachine();
    if (!out) return kErrInvalidParameter;
    *out = nullptr;
    std::vector<std::string> parts = splitPath(path);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!walk(root, parts, create)) return kErrFileNotFound;
    *out = new RegKey{root, parts};
    return kErrSuccess;
}

uint32_t regOpenSubKey(RegKey* parent, const char* path, bool create, RegKey** out) {
    ensureMachine();
    if (!out) return kErrInvalidParameter;
    *out = nullptr;
    if (!parent) return kErrInvalidHandle;
    std::vector<std::string> parts = parent->parts;
    for (std::string& p : splitPath(path)) parts.push_back(std::move(p));
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The parent must still exist; creating below a deleted key would revive it.
    if (!walk(parent->root, parent->parts, false) || !walk(parent->root, parts, create)) return kErrFileNotFound;
    *out = new RegKey{parent->root, parts};
    return kErrSuccess;
}

void regCloseKey(RegKey* key) { delete key; }

uint32_t regQueryValue(RegKey* key, const char* name, uint32_t* type, void* data, uint32_t* size) {
    ensureMachine();
    if (!key) return kErrInvalidHandle;
    if (data && !size) return kErrInvalidParameter;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    RegNode* n = walk(key->root, key->parts, false);
    if (!n) return kErrFileNotFound;
    auto it = n->values.find(valueKey(name));
    if (it == n->values.end()) return kErrFileNotFound;
    const RegValue& v = it->second;
    if (type) *type = v.type;
    uint32_t needed = uint32_t(v.bytes.size());
    if (!data) {
        if (size) *size = needed;
        return kErrSuccess;
    }
    uint32_t room = *size;
    *size = needed;
    if (room < needed) return kErrMoreData;
    std::memcpy(data, v.bytes.data(), needed);
    return kErrSuccess;
}

uint32_t regSetValue(RegKey* key, const char* name, uint32_t type, const void* data, uint32_t size) {
    ensureMachine();
    if (!key) return kErrInvalidHandle;
    if ((!data && size != 0) || size > kMaxValueSize) return kErrInvalidParameter;
    std::string bytes(static_cast<const char*>(data ? data : ""), size);
    Registry& r = registry();
    RegPersistHook hook;
    void* hookCtx;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        RegNode* n = walk(key->root, key->parts, false);
        if (!n) return kErrFileNotFound;
        n->values[valueKey(name)] = RegValue{type, bytes};
        hook = r.hook;
        hookCtx = r.hookCtx;
        // Name the key as the tree spells it, so one key always gets one path.
        RegNode* cur = &r.roots[key->root == RegRoot::LocalMachine ? 0 : 1];
        for (const std::string& part : key->parts) {
            cur = cur->keys.find(lowerText(part))->second.get();
            if (!path.empty()) path += '\\';
            path += cur->name;
        }
    }
    // Outside the lock: the hook writes the state file and may read the registry.
    if (hook) hook(hookCtx, key->root, path.c_str(), name ? name : "", type, bytes);
    return kErrSuccess;
}

void regPut(RegRoot root, const char* path, const char* name, uint32_t type, const std::string& bytes) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    walk(root, splitPath(path), true)->values[valueKey(name)] = RegValue{type, bytes};
}

void regClear() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (RegNode& root : r.roots) {
        root.keys.clear();
        root.values.clear();
    }
}

void setRegPersistHook(RegPersistHook fn, void* ctx) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.hook = fn;
    r.hookCtx = ctx;
}

}  // namespace plat
