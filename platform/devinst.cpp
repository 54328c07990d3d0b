// Device installer stand-in: the machine's device nodes, per process. A set
// holds node indexes taken when it was made; a node index that no longer
// exists (the machine was replaced) is answered as "no such node".
#include "platform/devinst.h"

#include <cstring>
#include <mutex>

#include "platform/boot.h"
#include "platform/textcase.h"
#include "platform/winerr.h"

namespace plat {
namespace {

// Keeps the device nodes in one list guarded by a mutex, where a node's number is its position. A
// lookup takes two steps: getClassDevs filters the list into a set of numbers, and enumDevSet
// hands them out one by one. The property, status and state calls then check such a number against
// the list as it stands at that moment.
struct DevNodes {
    std::mutex mutex;
    std::vector<DevNode> nodes;
    DevNodeListener listener = nullptr;
    void* listenerCtx = nullptr;
};

// The object is never deleted, so it stays usable while static destructors run at exit.
DevNodes& devNodes() {
    static DevNodes* d = new DevNodes;
    return *d;
}

// kClassNull also selects nodes whose class text is empty.
bool classMatches(const DevNode& n, const char* classGuid) {
    if (sameTextNoCase(classGuid, kClassNull) && n.classGuid.empty()) return true;
    return sameTextNoCase(n.classGuid.c_str(), classGuid);
}

// The reference points into the node, so the caller must hold the mutex until it has finished with
// the text.
const std::string& propertyText(const DevNode& n, DevProperty prop) {
    switch (prop) {
    case DevProperty::PdoName: return n.pdoName;
    case DevProperty::Location: return n.location;
    case DevProperty::DriverKey: break;
    }
    return n.driverKey;
}

// With three nodes, 0 to 2 pass while -1 and 3 fail. Call it with the mutex held, since the list
// can change.
bool validNode(const DevNodes& d, int node) { return node >= 0 && size_t(node) < d.nodes.size(); }

}  // namespace

struct DevSet {
    std::vector<int> nodes;
};

int addDevNode(const DevNode& node) {
    DevNodes& d = devNodes();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.nodes.push_back(node);
    return int(d.nodes.size() - 1);
}

void clearDevNodes() {
    DevNodes& d = devNodes();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.nodes.clear();
}

void setDevNodeListener(DevNodeListener fn, void* ctx) {
    DevNodes& d = devNodes();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.listener = fn;
    d.listenerCtx = ctx;
}

// A null enumerator accepts every enumerator. When nothing matches, the call still succeeds with
// an empty set, which the caller must release with destroyDevSet.
uint32_t getClassDevs(const char* classGuid, const char* enumerator, bool presentOnly, DevSet** out) {
    ensureMachine();
    if (!classGuid || !out) return kErrInvalidParameter;
    auto* set = new DevSet;
    DevNodes& d = devNodes();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        for (size_t i = 0; i < d.nodes.size(); ++i) {
            const DevNode& n = d.nodes[i];
            if (!classMatches(n, classGuid)) continue;
            if (enumerator && !sameTextNoCase(n.enumerator.c_str(), enumerator)) continue;
            if (presentOnly && !n.present) continue;
            set->nodes.push_back(int(i));
        }
    }
    *out = set;
    return kErrSuccess;
}

void destroyDevSet(DevSet* set) { delete set; }

uint32_t enumDevSet(DevSet* set, uint32_t index, int* node) {
    ensureMachine();
    if (!set || !node) return kErrInvalidParameter;
    // A set of two nodes answers indexes 0 and 1 and ends the enumeration at 2.
    if (index >= set->nodes.size()) return kErrNoMoreItems;
    *node = set->nodes[index];
    return kErrSuccess;
}

uint32_t getDevProperty(int node, DevProperty prop, char* buf, uint32_t size, uint32_t* required) {
    ensureMachine();
    DevNodes& d = devNodes();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!validNode(d, node)) return kErrInvalidParameter;
    const std::string& text = propertyText(d.nodes[size_t(node)], prop);
    if (text.empty()) return kErrInvalidData;
    uint32_t needed = uint32_t(text.size() + 1);
    // Written before the size check, so a call with a null buffer learns the size: "abc" needs 4
    // bytes with its terminator.
    if (required) *required = needed;
    if (!buf || size < needed) return kErrInsufficientBuffer;
    std::memcpy(buf, text.c_str(), needed);
    return kErrSuccess;
}

uint32_t getDevStatus(int node, uint32_t* problem) {
    ensureMachine();
    DevNodes& d = devNodes();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!validNode(d, node)) return kErrNoMoreItems;
    if (problem) *problem = d.nodes[size_t(node)].problem;
    return kErrSuccess;
}

uint32_t changeDevState(int node, bool enable) {
    ensureMachine();
    DevNodes& d = devNodes();
    DevNodeListener fn;
    void* ctx;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (!validNode(d, node)) return kErrNoMoreItems;
        DevNode& n = d.nodes[size_t(node)];
        // Enabling clears only the disabled code and leaves other problems standing; disabling
        // replaces whatever code was there.
        if (enable && n.problem == kProblemDisabled)
            n.problem = kProblemNone;
        else if (!enable)
            n.problem = kProblemDisabled;
        // Function and context are copied under one lock, so they belong together even if
        // setDevNodeListener runs meanwhile.
        fn = d.listener;
        ctx = d.listenerCtx;
    }
    // Outside the lock: the machine's listener starts or stops the node's driver.
    if (fn) fn(ctx, node, enable);
    return kErrSuccess;
}

}  // namespace plat
