// Bringing up the machine behind the stand-ins. The machine (sim/) installs a
// boot hook when it loads; every stand-in calls ensureMachine() before it looks
// at its tables, so the machine description is read at first use, after the
// process's environment is set.
//
// The entries that read or use the tables call ensureMachine(); the entries
// with which the machine fills them (addDevNode, regPut, registerDevice,
// registerBuiltinDriver, setPhysReader, registerIoRange, setIoPermissionMap,
// the clear functions and the switches) do not, so that a test can build its
// own machine without the default one being booted first. The clock and the
// register windows never boot the machine. A hook that itself calls an entry
// that boots is not re-entered.
#pragma once

namespace plat {

using BootHook = void (*)();
void setBootHook(BootHook hook);
// Runs the boot hook once per process (no-op without one).
void ensureMachine();
// Forgets that the machine was booted (tests replacing the machine).
void resetBooted();

// A failure that ends the process before any library can return it (the
// machine cannot be brought up) is reported through the standard error and
// through this report, which a windowed program sets to show the message in
// a box, as the system does for a driver that cannot be loaded. No report
// is set by default.
using FatalReport = void (*)(const char* message);
void setFatalReport(FatalReport report);
void reportFatal(const char* message);

}  // namespace plat
