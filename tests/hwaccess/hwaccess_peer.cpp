// A second process for the cross-process tests: loads libhwaccess (so its
// attach step runs at start and its detach step at exit) on the simulated
// machine that NICPROBE_MACHINE describes, and obeys commands read from stdin,
// one per line, answering each with one line on stdout:
//   init                -> "init <result> <handle>"; later commands use that handle
//   deinit              -> "deinit <result>"
//   use <handle>        use another handle from now on -> "use <handle>"
//   lasterror           -> "lasterror <value>"
//   select B D          -> "select <result>"
//   deselect B D        -> "deselect <result>"
//   selected B D        -> "selected <index>"
//   exit                leaves normally (the detach step runs)
//   crash               dies at once (SIGKILL: no detach step)
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "hwaccess/hwaccess.h"

int main() {
    HxDgHandle handle = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        uint32_t bus = 0, device = 0;
        in >> bus >> device;
        std::ostringstream out;
        if (cmd == "init") {
            uint32_t r = HxDgInit(&handle);
            out << "init " << r << " " << handle;
        } else if (cmd == "deinit") {
            out << "deinit " << HxDgDeinit(handle);
        } else if (cmd == "use") {
            handle = bus;
            out << "use " << handle;
        } else if (cmd == "lasterror") {
            out << "lasterror " << HxDgGetLastError(handle);
        } else if (cmd == "select") {
            out << "select " << HxDgSelectDevice(handle, bus, device);
        } else if (cmd == "deselect") {
            out << "deselect " << HxDgDeselectDevice(handle, bus, device);
        } else if (cmd == "selected") {
            out << "selected " << HxDgIsCardSelected(handle, bus, device);
        } else if (cmd == "exit") {
            return 0;
        } else if (cmd == "crash") {
            kill(getpid(), SIGKILL);
        } else {
            out << "unknown " << cmd;
        }
        std::cout << out.str() << std::endl;
    }
    return 0;
}
