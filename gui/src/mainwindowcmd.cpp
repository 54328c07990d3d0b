// The window's side of the command line, the scripts, the monitor page's
// stations and the connectivity test: it owns them and forwards its slots.
#include <QPushButton>

#include "commandline.h"
#include "connectivity.h"
#include "dialogwidgets.h"
#include "mainwindow.h"
#include "testrun.h"

// Call this after the advanced widgets are created: their pointers are tested once here, and one
// that is still null gets no connection. It must also run before any forwarding slot below, since
// those dereference commandLine_ and connectivity_ unchecked.
void HxDiagMainWindow::setupCommandLine() {
    commandLine_ = new hx::HxCommandLine(*this);
    connectivity_ = std::make_unique<hx::HxConnectivityTest>(*this);
    handlers_.other = [this](hx::HxDiagEventType type, std::optional<int> result) { commandEvent(type, result); };
    connect(ui.MonitorStartButton, &QPushButton::clicked, this, [this] { StartMonitor(); });
    if (advancedLineEdit_)
        connect(advancedLineEdit_, &QLineEdit::returnPressed, this, [this] { doAdvancedAction(); });
    if (repeaterAction_) connect(repeaterAction_, &QAction::triggered, this, [this] { StartRepeater(); });
}

// Receives the events passed to handlers_.other and hands them to the command line or the test
// run.
void HxDiagMainWindow::commandEvent(hx::HxDiagEventType type, std::optional<int> result) {
    switch (type) {
    case hx::CommandDoneEvent:
        // A completion without a result is dropped, since there is no status to pass on.
        if (result) commandLine_->commandDone(*result);
        break;
    case hx::CommandFailedEvent:
        // value_or replaces only an absent result; a present 0 is passed on as 0.
        commandLine_->commandFailed(result.value_or(HXDG_TEST_CANCELLED));
        break;
    case hx::PingDoneEvent:
        // A missing result counts as 1, so it cannot be mistaken for a reported 0.
        testRun_->pingDone(result.value_or(1));
        break;
    case hx::PingCancelledEvent:
        testRun_->pingCancelled();
        break;
    default:
        break;
    }
}

bool HxDiagMainWindow::startConnectivityTest(hx::HxSubTestView* widget) { return connectivity_->start(widget); }

void HxDiagMainWindow::doAdvancedAction() { commandLine_->doAdvancedAction(); }
void HxDiagMainWindow::StartMonitor() { commandLine_->StartMonitor(); }
void HxDiagMainWindow::StartRepeater() { commandLine_->StartRepeater(); }
void HxDiagMainWindow::fileOpenScript() { commandLine_->fileOpenScript(); }
void HxDiagMainWindow::connectivityTestSlot() { connectivity_->connectivityTestSlot(); }
