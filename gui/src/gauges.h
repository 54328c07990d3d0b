// The sensor page's gauges: a dial (HxMeter) for voltages and fan speeds
// and a thermometer (HxThermometer) for temperatures, drawn on Qwt's knob and
// thermometer with their own tolerance and alarm marks. Each shows its value
// as text below, on green while the value is within its limits and on red
// outside them.
#pragma once
#include <QFrame>
#include <QString>

#include <qwt_knob.h>
#include <qwt_thermo.h>

class QLabel;

namespace hx {

// The point size from `from` down to `to` at which `text` fits within
// `fraction` of the label's width and height; when none fits, one below the
// smallest tried. With `apply` the label gets the font (the smallest tried
// when none fits).
int fitText(QLabel* label, const QString& text, int from, int to, double fraction, bool apply);

// The dial: the knob body, the red scale arc, the green tolerance band and
// the marker at the value.
class HxMeterDial : public QwtKnob {
public:
    explicit HxMeterDial(QWidget* parent) : QwtKnob(parent) {}
    // The band, in the dial's units (already divided by the factor).
    void setBand(double low, double high) {
        bandLow_ = low;
        bandHigh_ = high;
        update();
    }

protected:
    void drawKnob(QPainter* painter, const QRectF& knobRect) const override;
    void drawMarker(QPainter* painter, const QRectF& knobRect, double angle) const override;

private:
    double bandLow_ = 0, bandHigh_ = 0;
};

class HxMeter : public QFrame {
    Q_OBJECT
public:
    HxMeter(QWidget* parent, const QRect& rect, const char* name);

    // The value and whether the sensor reads it reliably: an unreliable
    // reading keeps the previous colour.
    void updateValue(double value, bool valid);

    double value() const { return value_; }
    bool outOfTolerance(double value) const;
    QLabel* output() const { return output_; }
    HxMeterDial* dial() const { return dial_; }
    QString labelText() const;
    QString typeText() const;

public slots:
    // Returns through labelFit() the size at which the label fits.
    void setLabelText(const QString& text);
    void setTypeText(const QString& text);
    void setTolerance(const double low, const double high);
    void setStandardValue(const double v);
    void setRange(const double min, const double max, const double step);
    void setUnit(const char* unit);
    void setFontSize(const int size);
    void setMeterWidth(const int width);
    void setScaleMaxMajor(const int ticks);
    void setTickLengths(const int length);
    void setFactor(const int factor);
    void setEnabled(bool on);
    void hide();

public:
    int labelFit() const { return labelFit_; }

private:
    void applyDial();

    QLabel* typeLabel_;
    QLabel* label_;
    QLabel* output_;
    QLabel* factorLabel_;
    HxMeterDial* dial_;
    double standard_ = 0, value_ = 0, tolLow_ = 0, tolHigh_ = 0;
    double min_ = 0, max_ = 1, step_ = 0;
    int factor_ = 1;
    int labelFit_ = 0;
    QString unit_;
};

// The thermometer: Qwt's pipe with the alarm part in the alarm colour, a
// bulb below it and a mark beside it (alarm colour above the alarm level).
class HxThermoPipe : public QwtThermo {
public:
    explicit HxThermoPipe(QWidget* parent) : QwtThermo(parent) {}

protected:
    void drawLiquid(QPainter* painter, const QRect& pipeRect) const override;
};

class HxThermometer : public QFrame {
    Q_OBJECT
public:
    HxThermometer(QWidget* parent, const QRect& rect, const char* name);

    QLabel* output() const { return output_; }
    HxThermoPipe* thermo() const { return thermo_; }
    bool alarm(double v) const { return v > alarmLevel_ || v < lowerAlarmLevel_; }
    int labelFit() const { return labelFit_; }
    QString labelText() const;

public slots:
    void setLabelText(const QString& text);
    void setValue(const double v);
    void setRange(const double min, const double max);
    void setAlarmLevel(const double v);
    void setLowerAlarmLevel(const double v);
    void setFontSize(const int size);
    void setEnabled(bool on);
    void hide();

private:
    QLabel* label_;
    QLabel* output_;
    HxThermoPipe* thermo_;
    double alarmLevel_ = 70, lowerAlarmLevel_ = 0;
    int labelFit_ = 0;
};

}  // namespace hx
