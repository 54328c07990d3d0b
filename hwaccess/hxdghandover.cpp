// The hand-over. A network driver that speaks the diagnostics-state protocol
// hands the adapter over itself (DIAG_ATTACHED on a claim, DIAG_IDLE after a
// release); otherwise the adapter's device node is disabled on a claim and put
// back on the release, which on this platform unbinds and rebinds the network
// driver. Around the change the adapter's PCI header (0x00-0x3F) is saved and
// written back, 0x4C is cleared and the command register gets I/O space,
// memory space and bus master enabled, since the driver's stop and start may
// leave the function reset.
#include "hwaccess/hxdghandover.h"

#include <cstring>
#include <string>

#include "hwaccess/hwaccess.h"
#include "hwaccess/hxdgdevnode.h"
#include "oidaccess/hxoidtable.h"
#include "oidaccess/oidaccess.h"

namespace {

constexpr uint32_t kEnable = 1;   // device installer DICS_ENABLE
constexpr uint32_t kDisable = 2;  // device installer DICS_DISABLE
constexpr size_t kKernelPrefixLen = 8;  // "\Device\"
constexpr uint32_t kHeaderBytes = 0x40;
constexpr uint32_t kOffPowerMgmtData = 0x4C;
constexpr uint32_t kOffCommand = 0x04;
constexpr uint8_t kCommandIoMemMaster = 0x07;

// Per process, changed only under the cross-process lock. The state found at
// a claim is restored at the next release of this process.
uint32_t g_rememberedState = kEnable;
bool g_changeDue = true;

// Opens the adapter's network driver through its device object name
// ("\Device\<name>"); null when it has none or it cannot be opened.
HxOidAccessDevice* openNetDriver(const std::string& pdoName) {
    if (pdoName.size() <= kKernelPrefixLen) return nullptr;
    return HxOidAccessOpenDevice(pdoName.c_str() + kKernelPrefixLen);
}

// The driver's diagnostics state: true and the state byte, or false when it
// does not answer. Closes the driver.
bool readDiagState(HxOidAccessDevice* dev, uint8_t* state) {
    uint8_t buf[hxoid::kDiagStateLen] = {};
    uint32_t len = sizeof buf;
    HxOidAccessResult r = HxOidAccessGetOid(dev, hxoid::OID_DIAG_STATE, buf, &len);
    HxOidAccessCloseDevice(dev);
    *state = buf[0];
    return r == HXOIDACCESS_SUCCESS;
}

// Saves the header, applies the change (when due), and restores the header.
// A header byte that could not be read is not written back.
void changeKeepingHeader(uint32_t bus, uint32_t device, int node, bool applyChange, uint32_t state) {
    uint8_t saved[kHeaderBytes] = {};
    bool readOk[kHeaderBytes] = {};
    for (uint32_t off = 0; off < kHeaderBytes; ++off)
        readOk[off] = HxDgPCIReadConfigData(bus, device, off, &saved[off], 1) == 0;
    if (applyChange) plat::changeDevState(node, state == kEnable);
    uint8_t zero[2] = {0, 0};
    HxDgPCIWriteConfigData(bus, device, kOffPowerMgmtData, zero, 2);
    for (uint32_t off = 0; off < kHeaderBytes; ++off)
        if (readOk[off]) HxDgPCIWriteConfigData(bus, device, off, &saved[off], 1);
    uint8_t command = kCommandIoMemMaster;
    HxDgPCIWriteConfigData(bus, device, kOffCommand, &command, 1);
}

}  // namespace

int32_t HxDgExchangeDriver(uint32_t bus, uint32_t device, uint32_t restore) {
    int node = HxDgFindDeviceNode(bus, device, false);
    if (node < 0) return -1;
    bool claiming = restore == 0;
    std::string pdo;
    HxDgGetDeviceProperty(node, plat::DevProperty::PdoName, &pdo);
    g_changeDue = true;
    if (HxOidAccessDevice* dev = openNetDriver(pdo)) {
        if (claiming) g_rememberedState = kEnable;
        uint8_t state = 0;
        bool answered = readDiagState(dev, &state);
        // The network driver has handed the adapter over (or taken it back) itself.
        if (answered && state == (claiming ? hxoid::DIAG_ATTACHED : hxoid::DIAG_IDLE)) return 0;
    } else {
        uint32_t problem = 0;
        if (plat::getDevStatus(node, &problem) == 0 && problem != plat::kProblemNone) {
            if (problem != plat::kProblemDisabled) {
                g_changeDue = false;
            } else if (claiming) {
                // Disabled before the claim: it stays disabled now and after the release.
                g_rememberedState = kDisable;
                g_changeDue = false;
            }
        }
    }
    uint32_t state = claiming ? kDisable : g_rememberedState;
    changeKeepingHeader(bus, device, node, g_changeDue, state);
    return 0;
}

extern "C" HXDG_API int32_t HxDgLibSwitchDeviceState(uint32_t bus, uint32_t device, uint32_t enable) {
    int node = HxDgFindDeviceNode(bus, device, false);
    if (node < 0) return -1;
    changeKeepingHeader(bus, device, node, true, enable ? kEnable : kDisable);
    return 0;
}
