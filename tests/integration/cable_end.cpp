// One end of a cable between two processes: boots the machine of the given
// description, selects the adapter at 0:<device>, sets the parameters
// given as name=value and runs one advanced command line ("test 901",
// "Repeater Port A", ...) as the program's worker would. SIGTERM or SIGINT
// cancels the run. The engine's output goes to standard output, then the
// line "result=<n>"; the exit status is 0 when the run came to its result.
//
//   np_cable_end <machine.json> <device> <line> [name=value ...]
#include <pthread.h>
#include <signal.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/frame/hxdgpara.h"
#include "engine/probeengine.h"
#include "sim/sim.h"

namespace {

int print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vprintf(format, args);
    va_end(args);
    fflush(stdout);
    return n;
}
int confirm(HxDgMessageCode, HxDgButtonCode first, HxDgButtonCode, HxDgButtonCode) { return first; }
int cellMessage(int, int, HxDgMessageCode) { return 0; }
int cellPrint(int, int, const char*, ...) { return 0; }

bool selectDevice(uint32_t device) {
    static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
    HxDgCardInfo* list = HxDgListCards(ours);
    for (HxDgCardInfo* c = list; c && c->VendorId != 0; ++c)
        if (c->Bus == 0 && c->Device == device) return HxDgSelectCard(c) == 0;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <machine.json> <device> <line> [name=value ...]\n", argv[0]);
        return 2;
    }
    // The signals that cancel the run are taken by a thread of their own.
    sigset_t cancel;
    sigemptyset(&cancel);
    sigaddset(&cancel, SIGTERM);
    sigaddset(&cancel, SIGINT);
    pthread_sigmask(SIG_BLOCK, &cancel, nullptr);
    std::thread([cancel] {
        int sig = 0;
        for (;;)
            if (sigwait(&cancel, &sig) == 0) HxDgTestCancel();
    }).detach();

    try {
        sim::bootFromFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    if (HxDgCoreInit() != 0 || !selectDevice(uint32_t(std::strtoul(argv[2], nullptr, 10)))) {
        std::fprintf(stderr, "no adapter at 0:%s\n", argv[2]);
        return 2;
    }
    for (int i = 4; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        if (!eq) continue;
        HxDgParaSet(std::string(argv[i], size_t(eq - argv[i])).c_str(), uint32_t(std::strtoul(eq + 1, nullptr, 0)));
    }
    HxDgCallbacks callbacks{};
    callbacks.Print = print;
    callbacks.Question = confirm;
    callbacks.CellMessage = cellMessage;
    callbacks.CellPrint = cellPrint;
    const HxDgRunOptions advanced{1, 0};
    HxDgDoAdvancedTest(".", &advanced, &callbacks);  // the advanced trace lines on
    const int32_t result = HxDgDoAdvancedTest(argv[3], &advanced, &callbacks);
    print("\nresult=%d\n", int(result));
    HxDgCoreDeinit();
    return 0;
}
