// nplspci: lists the PCI functions of the machine through hwaccess, one line
// each: location, physical slot, ids, and whether the device installer knows
// the function. It stands where the windowed program will start.
#include <cstdio>

#include "hwaccess/hwaccess.h"

int main() {
    HxDgHandle handle = 0;
    uint32_t rc = HxDgInit(&handle);
    if (rc != 0) {
        std::fprintf(stderr, "nplspci: cannot open a hardware access session (error %u)\n", rc);
        return 1;
    }
    int count = HxDgPCIScan();
    if (count <= 0) {
        std::fprintf(stderr, "nplspci: the PCI scan found no functions\n");
        HxDgDeinit(handle);
        return 1;
    }
    std::printf("bus dev fn  slot  vendor device  subven subsys  listed\n");
    for (int i = 0; i < count; ++i) {
        HxDgPCIScanEntry e{};
        uint32_t r = HxDgPCIScanGetEntry(static_cast<uint32_t>(i), &e);
        if (r != 0 && r != 15) continue;
        char slot[12];
        if (r == 15 || e.Slot < 0)
            std::snprintf(slot, sizeof slot, "%s", "-");
        else
            std::snprintf(slot, sizeof slot, "%d", e.Slot);
        std::printf("%3u %3u %2u  %4s  %04X   %04X    %04X   %04X    %s\n", e.Bus, e.Device, e.Function, slot,
                    e.VendorId, e.DeviceId, e.SubsystemVendorId, e.SubsystemId, r == 15 ? "no" : "yes");
    }
    HxDgDeinit(handle);
    return 0;
}
