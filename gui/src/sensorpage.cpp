/*
 * Turns the engine's sensor descriptions into meters and thermometers laid out in two rows, and
 * feeds them readings. build() makes the gauges in the order of the descriptions and ends with a
 * poll(), which pairs reading i with gauge i, so gauges_ has to keep the engine's order. The
 * widgets are children of the page, and gauges_ holds plain pointers to them, which clear()
 * deletes before it empties the list. Messages, the timer and the page's tab are reached through
 * the hooks.
 */
#include "sensorpage.h"

#include <QRect>
#include <QStringList>
#include <QWidget>

#include "enginecalls.h"
#include "gauges.h"
#include "messages.h"

namespace hx {
namespace {

// Compared directly with the Kind the engine delivers, so the numbers are part of that interface.
enum SensorKind { kVoltage = 0, kTemperature = 1, kFan = 2 };
constexpr int kGaugeHeight = 170;
constexpr int kRowStep = 175;

// The tolerance of a limit around the nominal value in percent; a sensor
// without a nominal value has no band to be within.
double percentOf(double difference, double nominal) { return nominal != 0.0 ? difference * 100.0 / nominal : 0.0; }

}  // namespace

HxSensorPage::HxSensorPage(QWidget* page, HxSensorPageHooks hooks) : page_(page), hooks_(std::move(hooks)) {}

HxSensorPage::~HxSensorPage() = default;  // the gauges are the page's children

void HxSensorPage::clear() {
    for (const Slot& s : gauges_) {
        if (auto* m = qobject_cast<HxMeter*>(s.widget)) {
            m->hide();
            m->setLabelText(QStringLiteral("  "));
            m->setTypeText(QStringLiteral("  "));
        } else if (auto* t = qobject_cast<HxThermometer*>(s.widget)) {
            t->hide();
            t->setLabelText(QStringLiteral("  "));
        }
        delete s.widget;
    }
    gauges_.clear();
}

void HxSensorPage::build() {
    HxDgSensorInfo* infos = nullptr;
    uint8_t count = 0;
    const int rc = engine().SetupSensors(&infos, &count);
    if (rc != 0) {
        hooks_.critical(engineStatusText(rc));
        return;
    }
    if (!infos) {
        hooks_.critical(windowText("SENSOR_LIST_FAILED"));
        return;
    }
    if (count == 0) {
        hooks_.stopTimer();
        hooks_.setPageEnabled(false);
        return;
    }
    hooks_.setPageEnabled(true);
    clear();

    int x = 3, y = 6;
    int smallest = 14;
    QVector<HxMeter*> meters;
    QVector<HxThermometer*> thermometers;
    for (int i = 0; i < count && i < kMaxGauges; ++i) {
        // The row breaks by count, not by width: gauge 5 starts again at x = 3 with y going from 6
        // to 181, and all later gauges stay in that second row.
        if (i == kRowLength) {
            x = 3;
            y += kRowStep;
        }
        const HxDgSensorInfo& s = infos[i];
        if (!s.Name) {
            hooks_.critical(windowText("SENSOR_NOT_FOUND"));
            hooks_.stopTimer();
            break;
        }
        const QString name = QString::fromLatin1(s.Name);
        if (s.Kind == kTemperature) {
            auto* t = new HxThermometer(page_, QRect(x, y, 200, kGaugeHeight), "Thermometer");
            t->setLabelText(windowText("TEMPERATURE"));
            t->setAlarmLevel(s.HighLimit);
            t->setLowerAlarmLevel(s.LowLimit);
            t->setRange(s.RangeMin, s.RangeMax);
            t->show();
            thermometers << t;
            gauges_.append({t, s.Kind});
            x += 202;
            continue;
        }
        // Each kind except temperature gets a meter, and one that is not a fan is labelled as a
        // voltage. The slot keeps the engine's own kind, which poll() tests.
        auto* m = new HxMeter(page_, QRect(x, y, 100, kGaugeHeight), s.Kind == kFan ? "FAN" : "Voltmeter");
        if (s.Kind == kFan) {
            // A translation of exactly two words is spread over the two text fields; with one word
            // or three, the whole text goes into the type field and the label is blanked.
            const QStringList words = windowText("FAN_SPEED").split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() == 2) {
                m->setTypeText(words[0]);
                m->setLabelText(words[1]);
            } else {
                m->setTypeText(words.join(QLatin1Char(' ')));
                m->setLabelText(QStringLiteral("   "));
            }
            m->setUnit(windowText("FAN_SPEED_UNIT").toUtf8().constData());
            m->setFactor(1000);
            m->setScaleMaxMajor(5);
            m->setTickLengths(2);
        } else {
            m->setLabelText(QString(name).remove(QStringLiteral("Voltage ")));
            m->setTypeText(windowText("VOLTAGE"));
            m->setUnit(windowText("VOLTAGE_UNIT").toUtf8().constData());
        }
        m->setStandardValue(s.Nominal);
        // The limits become distances from the nominal value in percent: nominal 5.0 with limits
        // 4.75 and 5.5 gives 5 below and 10 above.
        m->setTolerance(percentOf(s.Nominal - s.LowLimit, s.Nominal), percentOf(s.HighLimit - s.Nominal, s.Nominal));
        m->setRange(s.RangeMin, s.RangeMax, s.RangeMax * 0.05);
        m->show();
        smallest = qMin(smallest, m->labelFit());
        meters << m;
        gauges_.append({m, s.Kind});
        x += 102;
    }
    // The meters share one size, the smallest labelFit() found and at most 14, so it can be set
    // only after the last label is known.
    for (HxMeter* m : meters) m->setFontSize(smallest);
    for (HxThermometer* t : thermometers) t->setFontSize(10);
    poll();
}

void HxSensorPage::setAllEnabled(bool on) {
    for (const Slot& s : gauges_) {
        if (auto* m = qobject_cast<HxMeter*>(s.widget)) m->setEnabled(on);
        else if (auto* t = qobject_cast<HxThermometer*>(s.widget)) t->setEnabled(on);
    }
}

void HxSensorPage::poll() {
    HxDgSensorValue* values = nullptr;
    uint8_t count = 0;
    // A failed or empty answer leaves the gauges with their previous readings.
    if (engine().PollSensors(&values, &count) != 0 || !values) return;
    bool anyVoltage = false;
    // One voltage reading other than zero is enough to enable the whole page; with none, the fans
    // and thermometers are disabled too.
    for (int i = 0; i < count && i < gauges_.size(); ++i)
        if (gauges_[i].kind == kVoltage && values[i].Value != 0.0) anyVoltage = true;
    setAllEnabled(anyVoltage);
    for (int i = 0; i < count && i < kMaxGauges; ++i) {
        // More readings than gauges means the two lists no longer match. The gauges before this
        // index have been updated by now.
        if (i >= gauges_.size()) {
            hooks_.critical(windowText("SENSOR_NOT_FOUND"));
            hooks_.stopTimer();
            return;
        }
        if (auto* m = qobject_cast<HxMeter*>(gauges_[i].widget))
            m->updateValue(values[i].Value, values[i].Valid != 0);
        else if (auto* t = qobject_cast<HxThermometer*>(gauges_[i].widget))
            t->setValue(values[i].Value);
    }
}

}  // namespace hx
