// The window's side of the general, statistics and sensor pages: it owns
// them and hands their refreshes to its timers and to the selection.
#include "config.h"
#include "mainwindow.h"
#include "netpages.h"
#include "sensorpage.h"

void HxDiagMainWindow::setupPages() {
    netPages_ = std::make_unique<hx::HxNetPages>(
        ui, [this] { return portCount_; },
        [](const QString& file) { return CAdapterInfo::instance().underBasePath(file); });
    hx::HxSensorPageHooks sensorHooks;
    sensorHooks.critical = [this](const QString& text) { boxes_->critical(text); };
    sensorHooks.stopTimer = [this] { sensorTimer_->stop(); };
    sensorHooks.setPageEnabled = [this](bool on) { setPageEnabled(ui.SensorTab, on); };
    sensorPage_ = std::make_unique<hx::HxSensorPage>(ui.SensorTab, sensorHooks);

    refresh_.sensors = [this] { sensorPage_->poll(); };
    refresh_.generalInfo = [this] { netPages_->refreshGeneral(); };
    refresh_.statistics = [this] { netPages_->getMibCounter(); };
    hooks_.statisticsRows = [this] { netPages_->fillStatisticsRows(); };
    hooks_.clearGauges = [this] { sensorPage_->clear(); };
    hooks_.sensorGauges = [this] { sensorPage_->build(); };
    hooks_.linkInfo = [this] { netPages_->getLinkInfo(); };
}
