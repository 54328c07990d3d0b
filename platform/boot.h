// Bringing up the machine behind the stand-ins. The machine (sim/) installs a
// boot hook when it loads; every stand-in calls ensureMachine() before it looks
// at its tables, so the machine description is read at first use, after the
// process's environment is set.
#pragma once

namespace plat {

using BootHook = void (*)();
void setBootHook(BootHook hook);
// Runs the boot hook once per process (no-op without one).
void ensureMachine();
// Forgets that the machine was booted (tests replacing the machine).
void resetBooted();

}  // namespace plat
