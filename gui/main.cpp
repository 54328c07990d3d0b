// nicprobe: the windowed diagnostics program. It reads no options of its
// own; the arguments go to the toolkit.
#include "startup.h"

int main(int argc, char** argv) { return startup::runProgram(argc, argv); }
