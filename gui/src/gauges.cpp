/*
 * Builds and paints the two sensor gauges, each a frame holding labels, a value box and a Qwt
 * widget. The meter stores its range, standard value and tolerances undivided, and applyDial
 * divides them by the factor for the dial; readings come through updateValue, which picks the box
 * colour, fits the text and moves the marker. The thermometer passes its scale and upper alarm
 * level straight to the pipe and colours its box in setValue. Changing a limit does not recolour a
 * box already shown: that happens with the next reading.
 */
#include "gauges.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <qwt_round_scale_draw.h>
#include <qwt_scale_div.h>

#include <cmath>

#include "messages.h"

namespace hx {
namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
constexpr int kUnitChars = 19;

// The palette colour shows only because auto fill is switched on: a plain QLabel leaves its
// background to the parent.
void setBackground(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, colour);
    label->setPalette(p);
    label->setAutoFillBackground(true);
}

QLabel* centredLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QHBoxLayout* centredRow(QBoxLayout* into, QWidget* w, const char* name) {
    auto* row = new QHBoxLayout;
    row->setObjectName(QLatin1String(name));
    row->addStretch(1);
    row->addWidget(w);
    row->addStretch(1);
    into->addLayout(row);
    return row;
}

// Both gauges share the frame and its vertical layout.
QVBoxLayout* gaugeLayout(QFrame* gauge, const QRect& rect, const char* name) {
    gauge->setObjectName(QLatin1String(name));
    gauge->setGeometry(rect);
    gauge->setFrameShape(QFrame::StyledPanel);
    gauge->setFrameShadow(QFrame::Raised);
    auto* layout = new QVBoxLayout(gauge);
    layout->setObjectName(QStringLiteral("LayoutSensor"));
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(6);
    return layout;
}

}  // namespace

// Sizes are tried on a copy of the label's font, so without `apply` the label stays as it was. The
// room comes from the label's current size, which must therefore be set beforehand: a box 22
// pixels high at a fraction of 0.9 offers 19.8.
int fitText(QLabel* label, const QString& text, int from, int to, double fraction, bool apply) {
    QFont f = label->font();
    const double w = label->width() * fraction, h = label->height() * fraction;
    int size = from;
    for (; size >= to; --size) {
        f.setPointSize(size);
        const QSize extent = QFontMetrics(f).size(Qt::TextSingleLine, text);
        if (extent.width() <= w && extent.height() <= h) {
            if (apply) label->setFont(f);
            return size;
        }
    }
    if (apply) {
        f.setPointSize(to);
        label->setFont(f);
    }
    return to - 1;
}

// ---- the dial

void HxMeterDial::drawKnob(QPainter* painter, const QRectF& knobRect) const {
    const int bw = borderWidth();
    const QRectF body = knobRect.adjusted(bw / 2.0, bw / 2.0, -bw / 2.0, -bw / 2.0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().brush(QPalette::Button));
    painter->drawEllipse(body);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(palette().color(QPalette::Light), bw));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. This
    // lights the upper left half of the rim; the dark arc then shades the lower right half.
    painter->drawArc(body, 45 * 16, 180 * 16);
    painter->setPen(QPen(palette().color(QPalette::Dark), bw));
    painter->drawArc(body, 225 * 16, 180 * 16);

    // The scale in red, the tolerance band over it in green.
    painter->setPen(QPen(kRed, 6));
    // The arc leaves the bottom quarter open, matching the knob's default sweep of 270 degrees.
    // The scale's minimum lies at 225 degrees, lower left, and its maximum at -45, lower right.
    painter->drawArc(knobRect, -45 * 16, 270 * 16);
    const double m = lowerBound(), M = upperBound();
    // An empty scale is skipped, as the divisions below need a width above zero.
    if (M > m && bandHigh_ > bandLow_) {
        // Clamping keeps the band on the arc. On a scale of 0 to 10, a band of 4 to 6 starts at
        // 225 - 0.4 * 270 = 117 degrees and spans -54; the minus sign runs it clockwise, towards
        // larger values.
        const double lo = qBound(m, bandLow_, M), hi = qBound(m, bandHigh_, M);
        const double start = 225.0 - (lo - m) / (M - m) * 270.0;
        const double span = -(hi - lo) / (M - m) * 270.0;
        painter->setPen(QPen(kGreen, 6));
        painter->drawArc(knobRect, int(std::lround(start * 16)), int(std::lround(span * 16)));
    }
    painter->restore();
}

// Qwt gives the marker's angle clockwise from twelve o'clock.
void HxMeterDial::drawMarker(QPainter* painter, const QRectF& knobRect, double angle) const {
    const double radius = qMax(3.0, knobWidth() / 2.0 - borderWidth());
    // Converts to the mathematical angle. Widget y grows downwards, hence the negated sine: 0
    // becomes 90 degrees and points up, 90 becomes 0 and points right.
    const double a = (90.0 - angle) * M_PI / 180.0;
    const QPointF c = knobRect.center();
    const QPointF dir(std::cos(a), -std::sin(a));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (markerStyle() == QwtKnob::Dot) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        const double d = markerSize();
        // The dot's centre lies one marker size inside the radius; the shift by half a size
        // centres the ellipse there.
        painter->drawEllipse(QRectF(c + dir * (radius - d), QSizeF(d, d)).translated(-d / 2, -d / 2));
    } else {
        painter->setPen(QPen(palette().color(QPalette::ButtonText), 2));
        painter->drawLine(c + dir * (radius * 0.1), c + dir * radius);
    }
    painter->restore();
}

// ---- the meter

HxMeter::HxMeter(QWidget* parent, const QRect& rect, const char* name) : QFrame(parent) {
    QVBoxLayout* layout = gaugeLayout(this, rect, name);
    typeLabel_ = centredLabel(this, "TypeLabel");
    label_ = centredLabel(this, "Label");
    typeLabel_->setFixedSize(rect.width() - 12, 18);
    label_->setFixedSize(rect.width() - 12, 20);
    layout->addWidget(typeLabel_);
    layout->addWidget(label_);
    output_ = centredLabel(this, "Output");
    // The value text is fitted to this room, so it is given before the
    // layout runs.
    output_->setFixedSize(rect.width() - 12, 22);
    centredRow(layout, output_, "LayoutSensor_Value");
    dial_ = new HxMeterDial(this);
    QFont scaleFont = dial_->font();
    scaleFont.setPointSize(6);
    dial_->setFont(scaleFont);
    dial_->setObjectName(QStringLiteral("Meter"));
    dial_->setMinimumSize(85, 78);
    dial_->setKnobWidth(40);
    dial_->setReadOnly(true);
    dial_->setMarkerStyle(QwtKnob::Tick);
    setTickLengths(2);
    layout->addWidget(dial_, 1);
    factorLabel_ = centredLabel(this, "FactorLabel");
    QHBoxLayout* factorRow = centredRow(layout, factorLabel_, "LayoutSensor_Factor");
    factorRow->setObjectName(QStringLiteral("LayoutSensor_FactorV"));
    QFont small = factorLabel_->font();
    small.setPointSize(7);
    factorLabel_->setFont(small);
    // Needs dial_ to exist. The field defaults give a scale of 0 to 1 at factor 1.
    applyDial();
    // The gauge stays greyed out until its owner calls setEnabled(true).
    setEnabled(false);
}

QString HxMeter::labelText() const { return label_->text(); }
QString HxMeter::typeText() const { return typeLabel_->text(); }

// Tolerances are percentages of the standard value, and the limits themselves still pass: a
// standard of 12 with 10 below and 5 above accepts about 10.8 to 12.6. With a standard of 0 both
// limits are 0, so only a reading of 0 passes.
bool HxMeter::outOfTolerance(double v) const {
    return v < standard_ * (1 - tolLow_ * 0.01) || v > standard_ * (1 + tolHigh_ * 0.01);
}

// An unreliable reading still changes the text, the stored value and the marker. The text shows
// the undivided value while the dial gets it divided: 3000 at factor 100 puts the marker at 30.
void HxMeter::updateValue(double v, bool valid) {
    if (valid) setBackground(output_, outOfTolerance(v) ? kRed : kGreen);
    const QString text = QStringLiteral("%1 %2").arg(v, 4, 'f', 2).arg(unit_);
    fitText(output_, text, 18, 5, 0.9, true);
    output_->setText(text);
    value_ = v;
    dial_->setValue(v / factor_);
}

void HxMeter::setLabelText(const QString& text) {
    label_->setText(text);
    // Only measures: the font changes when setFontSize is called, so a caller can compare
    // labelFit() across gauges first. The result is 3 when even size 4 is too large.
    labelFit_ = fitText(label_, text, 14, 4, 0.8, false);
}

void HxMeter::setTypeText(const QString& text) {
    typeLabel_->setText(text);
    fitText(typeLabel_, text, 12, 4, 0.98, true);
}

void HxMeter::setTolerance(const double low, const double high) {
    tolLow_ = low;
    tolHigh_ = high;
    applyDial();
}

void HxMeter::setStandardValue(const double v) {
    standard_ = v;
    applyDial();
}

void HxMeter::setRange(const double min, const double max, const double step) {
    min_ = min;
    max_ = max;
    step_ = step;
    applyDial();
}

// The dial works in units of the factor; the band follows the standard value
// and the tolerances.
void HxMeter::applyDial() {
    const double f = factor_;
    // The scale goes first because the knob clips its value to the scale; value_ keeps the
    // unclipped reading, so widening the range brings the marker back to it. A range of 0 to 6000
    // with standard 3000, tolerances 10 and 20 and factor 100 gives a scale of 0 to 60 and a band
    // of 27 to 36.
    dial_->setScale(min_ / f, max_ / f);
    // A step of 0, the default, leaves the choice of step to Qwt.
    dial_->setScaleStepSize(step_ / f);
    dial_->setValue(value_ / f);
    dial_->setBand((1 - tolLow_ * 0.01) * standard_ / f, (1 + tolHigh_ * 0.01) * standard_ / f);
}

// Decoded before it is cut, so the limit counts QString characters and not UTF-8 bytes. The new
// unit appears with the next updateValue.
void HxMeter::setUnit(const char* unit) { unit_ = QString::fromUtf8(unit).left(kUnitChars); }

void HxMeter::setFontSize(const int size) {
    QFont f = label_->font();
    // Qt rejects point sizes below 1, and labelFit() is 0 until a label text has been set.
    f.setPointSize(qMax(1, size));
    label_->setFont(f);
}

void HxMeter::setMeterWidth(const int width) { dial_->setKnobWidth(width); }
void HxMeter::setScaleMaxMajor(const int ticks) { dial_->setScaleMaxMajor(ticks); }

void HxMeter::setTickLengths(const int length) {
    dial_->scaleDraw()->setTickLength(QwtScaleDiv::MinorTick, 0);
    dial_->scaleDraw()->setTickLength(QwtScaleDiv::MediumTick, length);
    dial_->scaleDraw()->setTickLength(QwtScaleDiv::MajorTick, 0);
    // The scale draw does not tell the dial about changed tick lengths, so the repaint is
    // requested here.
    dial_->update();
}

void HxMeter::setFactor(const int factor) {
    // Keeps factor_ at 1 or more, which applyDial and updateValue rely on when they divide by it.
    if (factor <= 0) return;
    factor_ = factor;
    factorLabel_->setText(factor_ > 1 ? QString::asprintf("x %d", factor_) : QString());
    applyDial();
}

// Hides QWidget's non-virtual setEnabled, so a call through a QWidget pointer reaches the frame
// alone, and children disabled here would stay disabled. factorLabel_ is not listed and follows
// the frame.
void HxMeter::setEnabled(bool on) {
    QFrame::setEnabled(on);
    for (QWidget* w : {static_cast<QWidget*>(typeLabel_), static_cast<QWidget*>(label_),
                       static_cast<QWidget*>(output_), static_cast<QWidget*>(dial_)})
        w->setEnabled(on);
}

void HxMeter::hide() {
    for (QWidget* w : {static_cast<QWidget*>(typeLabel_), static_cast<QWidget*>(label_),
                       static_cast<QWidget*>(output_), static_cast<QWidget*>(dial_)})
        w->hide();
    QFrame::hide();
}

// ---- the thermometer

void HxThermoPipe::drawLiquid(QPainter* painter, const QRect& pipeRect) const {
    // Qwt's liquid is painted first so that the bulb and the mark lie over it.
    QwtThermo::drawLiquid(painter, pipeRect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const int bw = borderWidth();
    const QColor fill = fillBrush().color();
    const QColor alarmColour = alarmBrush().color();
    // The bulb below the pipe, in the fill colour with a shaded rim.
    const int d = pipeRect.width() + 8;
    // With the 6 pixel pipe the bulb is 14 wide and starts just under the pipe, which fits the
    // bottom margin of 16 set by HxThermometer.
    const QRect bulb(pipeRect.center().x() - d / 2, pipeRect.bottom() + 1, d, d);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawEllipse(bulb);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(palette().color(QPalette::Dark), bw));
    painter->drawArc(bulb, 60 * 16, -180 * 16);
    painter->setPen(QPen(palette().color(QPalette::Light), bw));
    painter->drawArc(bulb, 120 * 16, 120 * 16);
    painter->setPen(QPen(fill, bw));
    // Closes the rim's top gap in the fill colour, so no shaded line separates the bulb from the
    // pipe.
    painter->drawArc(bulb, 60 * 16, 60 * 16);
    // The mark beside the pipe: alarm colour down to the alarm level.
    const double lo = lowerBound(), hi = upperBound();
    if (hi > lo) {
        // Clamped so that an alarm level outside the scale keeps the mark within the pipe's
        // height. Level 70 on a scale of 0 to 100 gives 0.7, so the colour changes 70 pixels above
        // the bottom of a pipe 100 high.
        const double share = qBound(0.0, (alarmLevel() - lo) / (hi - lo), 1.0);
        const int levelY = pipeRect.bottom() - int(std::lround(share * pipeRect.height()));
        const int x = pipeRect.left() - 3 - 2;
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(alarmColour, 3));
        painter->drawLine(x, pipeRect.top(), x, levelY);
        painter->setPen(QPen(fill, 3));
        painter->drawLine(x, levelY, x, pipeRect.bottom());
    }
    painter->restore();
}

HxThermometer::HxThermometer(QWidget* parent, const QRect& rect, const char* name) : QFrame(parent) {
    QVBoxLayout* layout = gaugeLayout(this, rect, name);
    label_ = centredLabel(this, "Label");
    label_->setFixedSize(rect.width() - 12, 20);
    layout->addWidget(label_);
    thermo_ = new HxThermoPipe(this);
    thermo_->setObjectName(QStringLiteral("Thermo"));
    thermo_->setMinimumSize(60, 130);
    thermo_->setPipeWidth(6);
    thermo_->setScale(0, 100);
    thermo_->setFillBrush(kGreen);
    thermo_->setAlarmBrush(kRed);
    // Must equal the default of alarmLevel_, which alarm() uses for the box colour.
    thermo_->setAlarmLevel(70);
    thermo_->setAlarmEnabled(true);
    // Room below the pipe for the bulb.
    thermo_->setSpacing(3);
    thermo_->setContentsMargins(0, 0, 0, 16);
    centredRow(layout, thermo_, "LayoutSensor_ValTherm");
    output_ = centredLabel(this, "Output");
    centredRow(layout, output_, "LayoutSensor_Value");
}

QString HxThermometer::labelText() const { return label_->text(); }

void HxThermometer::setLabelText(const QString& text) {
    label_->setText(text);
    labelFit_ = fitText(label_, text, 12, 5, 0.98, false);
}

void HxThermometer::setValue(const double v) {
    setBackground(output_, alarm(v) ? kRed : kGreen);
    // The second number is the same temperature in Fahrenheit: 25 gives 77.
    output_->setText(windowText("TEMPERATURE_OUTPUT %1 %2").arg(v, 6, 'f', 2).arg(v * 1.8 + 32, 6, 'f', 2));
    QFont f = output_->font();
    f.setPointSize(12);
    f.setWeight(75);
    output_->setFont(f);
    thermo_->setValue(v);
}

void HxThermometer::setRange(const double min, const double max) { thermo_->setScale(min, max); }

void HxThermometer::setAlarmLevel(const double v) {
    // The level is held twice, here for alarm() and in the pipe for its painting; both must change
    // together.
    alarmLevel_ = v;
    thermo_->setAlarmLevel(v);
}

// Used only by alarm(): the pipe draws no mark for the lower level.
void HxThermometer::setLowerAlarmLevel(const double v) { lowerAlarmLevel_ = v; }

void HxThermometer::setFontSize(const int size) {
    QFont f = label_->font();
    f.setPointSize(qMax(1, size));
    label_->setFont(f);
}

void HxThermometer::setEnabled(bool on) {
    QFrame::setEnabled(on);
    for (QWidget* w : {static_cast<QWidget*>(label_), static_cast<QWidget*>(output_), static_cast<QWidget*>(thermo_)})
        w->setEnabled(on);
}

void HxThermometer::hide() {
    for (QWidget* w : {static_cast<QWidget*>(label_), static_cast<QWidget*>(output_), static_cast<QWidget*>(thermo_)})
        w->hide();
    QFrame::hide();
}

}  // namespace hx
