// Device installer stand-in: the device nodes of the machine with the
// properties the libraries read, and enabling or disabling a node.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Class identifiers, as texts in braces.
constexpr const char* kClassNull = "{00000000-0000-0000-0000-000000000000}";
constexpr const char* kClassNet = "{4D36E972-E325-11CE-BFC1-08002BE10318}";

constexpr uint32_t kProblemNone = 0;
constexpr uint32_t kProblemDisabled = 22;

struct DevNode {
    std::string classGuid;   // e.g. kClassNet
    std::string enumerator;  // "PCI"
    bool present = true;
    std::string pdoName;     // physical device object name, "\Device\NTPNP_PCI0007"; empty = none
    std::string location;    // "PCI bus 2, device 1, function 0"; empty = none
    std::string driverKey;   // "{class}\0007"; empty = none
    uint32_t problem = kProblemNone;  // 22 while disabled
};

enum class DevProperty { PdoName, Location, DriverKey };

struct DevSet;

// Adds a node (at boot); returns its index. Listeners hear state changes.
int addDevNode(const DevNode& node);
void clearDevNodes();
using DevNodeListener = void (*)(void* ctx, int node, bool enabled);
void setDevNodeListener(DevNodeListener fn, void* ctx);

// The nodes of one class on one enumerator, in node order. `presentOnly` leaves
// out nodes that are not present. kErrInvalidParameter for a null class.
uint32_t getClassDevs(const char* classGuid, const char* enumerator, bool presentOnly, DevSet** out);
void destroyDevSet(DevSet* set);
// 0 and the node index, or kErrNoMoreItems past the end.
uint32_t enumDevSet(DevSet* set, uint32_t index, int* node);
// Copies the property as a NUL-terminated text; kErrInsufficientBuffer (and
// *required) when `size` is too small; kErrInvalidData when the node has none.
uint32_t getDevProperty(int node, DevProperty prop, char* buf, uint32_t size, uint32_t* required);
// Status of a node: 0 and the problem code; kErrNoMoreItems for no such node.
uint32_t getDevStatus(int node, uint32_t* problem);
// enable = true clears the "disabled" problem, false sets it. Listeners are called.
uint32_t changeDevState(int node, bool enable);

}  // namespace plat
