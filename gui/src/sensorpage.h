// The sensor page: one gauge per sensor of the selected adapter, built at
// selection from the engine's sensor descriptions and updated from its
// readings while the page is shown.
#pragma once
#include <QString>
#include <QVector>

#include <functional>

class QWidget;

namespace hx {

class HxMeter;
class HxThermometer;

struct HxSensorPageHooks {
    std::function<void(const QString& text)> critical;  // a critical box with the program title
    std::function<void()> stopTimer;                    // the sensor timer
    std::function<void(bool on)> setPageEnabled;        // the sensor page's tab
};

class HxSensorPage {
public:
    static constexpr int kMaxGauges = 20;
    static constexpr int kRowLength = 5;  // gauges before the second row

    HxSensorPage(QWidget* page, HxSensorPageHooks hooks);
    ~HxSensorPage();

    // Builds the gauges of the selected adapter, then polls once.
    void build();
    // Reads the sensors and updates the gauges.
    void poll();
    // Hides, empties and destroys every gauge.
    void clear();

    int count() const { return gauges_.size(); }
    QWidget* gauge(int i) const { return gauges_[i].widget; }
    int kind(int i) const { return gauges_[i].kind; }

private:
    struct Slot {
        QWidget* widget;
        int kind;
    };
    void setAllEnabled(bool on);

    QWidget* page_;
    HxSensorPageHooks hooks_;
    QVector<Slot> gauges_;
};

}  // namespace hx
