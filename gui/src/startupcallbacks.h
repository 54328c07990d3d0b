// The seven callbacks through which the engine reports to the window. They
// run on whichever thread called the engine, never touch a widget, and only
// post events to the main window; without a main window they post nothing
// and return 1 (Question answers OK, Progress does nothing).
#pragma once
#include "engine/probeengine.h"

extern "C" {
int EngineLogPrint(const char* format, ...);
int EnginePrint(const char* format, ...);
int EngineResultPrint(const char* format, ...);
int EngineCellMessage(int row, int column, HxDgMessageCode code);
int EngineCellPrint(int row, int column, const char* format, ...);
void EngineProgress(int percent);
int EngineQuestion(HxDgMessageCode code, HxDgButtonCode button1, HxDgButtonCode button2, HxDgButtonCode button3);
}

// The table in slot order, as the worker and the flash operations pass it.
HxDgCallbacks programCallbacks();
