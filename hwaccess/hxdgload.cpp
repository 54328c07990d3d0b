// The library's process attach and detach steps. They run from an ELF
// constructor and destructor: the library exports no entry-point symbol, since
// two libraries exporting one name would interpose.
//
// Attach: remember the library's path, open the shared section and count this
// process in. If the section cannot be had the library cannot refuse to load
// here; HxDgInit then fails with 3 instead.
// Detach: count this process out; the last live process stops and deletes the
// driver service (when it has the driver open), closes the driver and empties
// the scan list.
#include "hwaccess/hxdgdriver.h"
#include "hwaccess/hxdgscan.h"
#include "hwaccess/hxdgshared.h"

namespace {

void lastProcessSteps() {
    if (HxDgDriverIsOpen()) {
        ManageDriver(kHxDgServiceName, HxDgDriverFilePath().c_str(), kHxDgStopAndRemove);
        HxDgCloseDriver();
    }
    HxDgClearScanList();
}

__attribute__((constructor)) void HxDgLoad() {
    HxDgRememberLibraryPath();
    HxDgProcessAttach();
}

__attribute__((destructor)) void HxDgUnload() {
    HxDgRememberLibraryPath();
    HxDgProcessDetach(lastProcessSteps);
    // A process that is not the last keeps the service; its handle goes with it.
    HxDgCloseDriver();
}

}  // namespace
