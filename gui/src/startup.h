// The program's process-wide state and its way in and out: start-up in the
// order the data files, the engine and the window need, and the shutdown
// that stops every thread before the window and the engine go away.
#pragma once
#include <QString>

#include "engine/probeengine.h"

class HxDiagMainWindow;
class QApplication;
namespace hx {
class HxQuestionChannel;
}

namespace startup {

constexpr const char* kVersion = "7.21.7.3";
constexpr const char* kReleaseDate = "28-Jul-2005";
constexpr const char* kDefaultName = "Tarrow Diagnostics";
constexpr int kSplashMs = 3000;

// "<name> v<version>", cut at 255 characters: the caption of the window and
// of every message box.
QString programTitle();
void setProgramName(const QString& name);

// The options block passed with every engine run; byte 0 is the advanced
// switch (set once at start from NICPROBE_ADVANCED, see README).
HxDgRunOptions& runOptions();
bool advancedMode();
// NICPROBE_ADVANCED=1 turns advanced mode on; anything else leaves it off.
bool advancedFromEnvironment();

// The main window while it exists (null before and after): every engine
// callback tests it first.
HxDiagMainWindow* mainWindow();
void setMainWindow(HxDiagMainWindow* window);

// The hand-over of the engine's questions to the window thread.
hx::HxQuestionChannel& questions();

// The whole program: returns the exit code (-1 start-up failure, -2 an
// exception, else the event loop's result).
int runProgram(int argc, char** argv);
// The same in an application that exists already (runProgram's own, or a
// program-level test's): catalogues, engine, window, event loop, shutdown.
int runInApplication(QApplication& app);
// Safe to call when any of its objects is missing, and more than once.
void shutdownProgram();

}  // namespace startup
