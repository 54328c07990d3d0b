// The small pictures: the sub-test result marks, the link and activity
// LEDs, and the icons of the test list.
#include "art.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace art {
namespace {

// The LEDs are bitmaps without transparency, shown on the window's colour.
const QColor kWindow(239, 239, 239);

// The pen and the empty brush stay set on the painter afterwards, so a caller that fills shapes
// next must set both again. Without NoBrush, drawPath could fill an open path such as a tick as if
// it were closed.
void strokePath(QPainter& p, const QPainterPath& path, QColor colour, double width) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// x and y are the top left of the tick's box. For tick(6.5, 6.5, 12.5) the stroke runs from (6.5,
// 13.375) down to (10.875, 17.75) and up to (19, 6.5).
QPainterPath tick(double x, double y, double size) {
    QPainterPath path;
    path.moveTo(x, y + size * 0.55);
    path.lineTo(x + size * 0.35, y + size * 0.9);
    path.lineTo(x + size, y);
    return path;
}

QPainterPath arrow(double y, bool right) {
    QPainterPath path;
    // back points against the arrow's direction, so the barbs lie behind the tip: at x 10.5 for a
    // right arrow, 5.5 for a left one.
    const double tip = right ? 14.5 : 1.5, tail = right ? 1.5 : 14.5, back = right ? -4 : 4;
    path.moveTo(tail, y);
    path.lineTo(tip, y);
    path.moveTo(tip + back, y - 3);
    path.lineTo(tip, y);
    path.lineTo(tip + back, y + 3);
    return path;
}

void drawGear(QPainter& p) {
    // Eight teeth round a ring with a hole: a gear for the advanced tests.
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        QPainterPath tooth;
        tooth.addRect(QRectF(-1.6, -7.5, 3.2, 3.5));
        // The tooth is modelled upright around the origin; Qt applies the rotation first and the
        // move to the centre (8, 8) second.
        teeth.addPath(QTransform().translate(8, 8).rotateRadians(a).map(tooth));
    }
    QPainterPath ring;
    ring.addEllipse(QPointF(8, 8), 5.2, 5.2);
    QPainterPath hole;
    hole.addEllipse(QPointF(8, 8), 2.1, 2.1);
    // Teeth start at radius 4, inside the ring's 5.2, so the union gives one outline without
    // seams. The hole is cut last.
    const QPainterPath gear = teeth.united(ring).subtracted(hole);
    p.setPen(QPen(QColor(140, 80, 10), 0.8));
    p.setBrush(QColor(232, 146, 36));
    p.drawPath(gear);
}

}  // namespace

QImage resultMark(Mark mark) {
    QImage image = canvas(25, 25, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(130, 130, 130), 1));
    p.setBrush(Qt::white);
    // The half-pixel corner lets the 1-pixel pen cover whole pixels, which keeps the frame sharp.
    // Mark::Empty gets this box alone.
    p.drawRoundedRect(QRectF(3.5, 3.5, 18, 18), 2, 2);
    if (mark == Mark::Passed) strokePath(p, tick(6.5, 6.5, 12.5), QColor(30, 150, 55), 3.2);
    if (mark == Mark::Failed) {
        QPainterPath cross;
        cross.moveTo(7.5, 7.5);
        cross.lineTo(17.5, 17.5);
        // A second moveTo starts a separate stroke; a lineTo here would join the two bars along
        // the right side.
        cross.moveTo(17.5, 7.5);
        cross.lineTo(7.5, 17.5);
        strokePath(p, cross, QColor(210, 40, 40), 3.2);
    }
    return image;
}

QImage led(bool on) {
    QImage image = canvas(16, 16, kWindow);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The light sits up and left of the lens centre (8, 8). The lens reaches 8.7 from it, past the
    // radius 7.5, and that rim takes the last colour.
    QRadialGradient g(QPointF(6.5, 6), 7.5);
    g.setColorAt(0, on ? QColor(210, 255, 210) : QColor(110, 125, 110));
    g.setColorAt(0.45, on ? QColor(40, 205, 40) : QColor(70, 82, 70));
    g.setColorAt(1, on ? QColor(10, 110, 10) : QColor(35, 42, 35));
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(g);
    p.drawEllipse(QPointF(8, 8), 6.2, 6.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, on ? 200 : 70));
    p.drawEllipse(QPointF(6, 5.5), 1.8, 1.3);  // the reflection
    return image;
}

QImage testIcon(TestIcon icon) {
    QImage image = canvas(16, 16, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case TestIcon::Single:  // a clipboard with a checked list
        p.setPen(QPen(QColor(110, 70, 30), 0.8));
        p.setBrush(QColor(170, 115, 60));
        p.drawRoundedRect(QRectF(2.5, 2, 11, 13.5), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 4, 8, 10));
        p.setBrush(QColor(150, 150, 155));
        p.drawRoundedRect(QRectF(5.5, 1, 5, 2.5), 1, 1);
        // The bars come first, while the grey brush is still set; strokePath in the next loop
        // replaces pen and brush.
        for (double y : {6.5, 9.0, 11.5}) p.drawRect(QRectF(8, y - 0.5, 3, 1));
        for (double y : {5.5, 8.0, 10.5}) strokePath(p, tick(5, y, 2.2), QColor(30, 150, 55), 1);
        break;
    case TestIcon::All:  // every test of the list, each with its tick
        for (double y : {2.0, 7.0, 12.0}) {
            strokePath(p, tick(1.5, y, 3.5), QColor(30, 150, 55), 1.6);
            // Each round has to set pen and brush again, since the tick has just changed them.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(90, 110, 140));
            p.drawRect(QRectF(7, y + 1, 7.5, 2));
        }
        break;
    case TestIcon::Ping:  // an echo request out and its reply back
        // Both heads reach y 8, but at x 10.5 and 5.5, so they stay apart.
        strokePath(p, arrow(5, true), QColor(35, 95, 190), 1.8);
        strokePath(p, arrow(11, false), QColor(30, 150, 55), 1.8);
        break;
    case TestIcon::Advanced:
        drawGear(p);
        break;
    }
    return image;
}

}  // namespace art
