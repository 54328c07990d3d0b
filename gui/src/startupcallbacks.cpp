/*
 * Carries the engine's reports to the main window as posted events. Each callback looks the window
 * up at the moment of the call, and the three plain text callbacks differ only in the event type
 * they pass to postFormatted(). The question is the exception to posting and returning: it goes
 * through the question channel, and the engine gets the channel's answer back.
 */
#include "startupcallbacks.h"

#include <cstdarg>

#include "events.h"
#include "mainwindow.h"
#include "messages.h"
#include "question.h"
#include "startup.h"

namespace {
// Takes a va_list because a variadic argument list cannot be passed on as it is. Returns 0 when
// the text was posted, else 1.
int postFormatted(hx::HxDiagEventType type, const char* format, va_list args) {
    QObject* window = startup::mainWindow();
    if (!window || !format) return 1;
    return hx::postText(window, type, format, args) ? 0 : 1;
}
}  // namespace

extern "C" {

int EngineLogPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = postFormatted(hx::LogTextEvent, format, args);
    va_end(args);
    return r;
}

int EnginePrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = postFormatted(hx::OutputTextEvent, format, args);
    va_end(args);
    return r;
}

int EngineResultPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = postFormatted(hx::ResultTextEvent, format, args);
    va_end(args);
    return r;
}

int EngineCellMessage(int row, int column, HxDgMessageCode code) {
    QObject* window = startup::mainWindow();
    if (!window) return 1;
    return hx::postCellMessage(window, row, column, int(code)) ? 0 : 1;
}

int EngineCellPrint(int row, int column, const char* format, ...) {
    QObject* window = startup::mainWindow();
    // Checked before va_start, so this early return leaves no open argument list behind.
    if (!window || !format) return 1;
    va_list args;
    va_start(args, format);
    const bool ok = hx::postCellText(window, row, column, format, args);
    va_end(args);
    return ok ? 0 : 1;
}

void EngineProgress(int percent) {
    if (QObject* window = startup::mainWindow()) hx::postProgress(window, percent);
}

int EngineQuestion(HxDgMessageCode code, HxDgButtonCode button1, HxDgButtonCode button2, HxDgButtonCode button3) {
    QObject* window = startup::mainWindow();
    if (!window) return HXDG_BTN_OK;
    // The code is turned into its text here, so the window receives the finished wording and three
    // button codes.
    const hx::HxDiagQuestionData q{QString::fromLatin1(hx::engineMessageText(int(code))), int(button1),
                                   int(button2), int(button3)};
    return startup::questions().ask(window, q);
}

}  // extern "C"

HxDgCallbacks programCallbacks() {
    // Filled by position: the order must follow the fields of HxDgCallbacks, and the three print
    // functions share one signature, so swapping them would still compile.
    return HxDgCallbacks{EngineLogPrint,  EnginePrint,    EngineResultPrint, EngineCellMessage,
                         EngineCellPrint, EngineProgress, EngineQuestion};
}
