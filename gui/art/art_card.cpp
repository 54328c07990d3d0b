// The adapter pictures: a board seen from its component side with the
// bracket on the right, the connectors through the bracket, the controller
// chip and the kind printed on the board, and the bus edge below.
#include "art.h"

#include <QLinearGradient>
#include <QPainter>

namespace art {
namespace {

const QColor kGold(212, 170, 60);
const QColor kGoldDark(150, 115, 30);
const QColor kMetal(190, 194, 200);
const QColor kMetalDark(120, 124, 130);

// Gold fingers of the bus edge: where they run and where the keys cut them.
struct Edge {
    Bus bus;
    int from, to;         // x range of the fingers
    int keyA, keyB;       // x of the key notches (0: none)
};
const Edge kEdges[] = {
    {Bus::Pci32, 22, 66, 32, 0},
    {Bus::Pci64, 12, 88, 26, 66},
    {Bus::PciX, 12, 88, 66, 80},   // keyed for 3.3 V only
    {Bus::PciE, 66, 86, 71, 0},    // x1: a short edge near the bracket
};

void drawEdge(QPainter& p, Bus bus) {
    for (const Edge& e : kEdges) {
        if (e.bus != bus) continue;
        p.setPen(Qt::NoPen);
        p.setBrush(kGold);
        p.drawRect(QRectF(e.from, 46, e.to - e.from, 7));
        p.setPen(QPen(kGoldDark, 0.6));
        for (int x = e.from + 2; x < e.to; x += 2) p.drawLine(QLineF(x, 47.5, x, 53));
        // The key notches are cut out: the background shows through, or on a
        // transparent picture nothing is left there.
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(p.background());
        if (p.background().color().alpha() == 0) p.setCompositionMode(QPainter::CompositionMode_Clear);
        for (int k : {e.keyA, e.keyB})
            if (k) p.drawRect(QRectF(k, 47, 2.5, 6));
        p.restore();
    }
}

void drawBracket(QPainter& p) {
    QLinearGradient g(94, 0, 101, 0);
    g.setColorAt(0, kMetal.lighter(115));
    g.setColorAt(1, kMetalDark);
    p.setPen(QPen(kMetalDark, 0.8));
    p.setBrush(g);
    p.drawRect(QRectF(94, 3, 6, 58));
    p.drawRect(QRectF(88, 1, 12, 3));  // the bent screw tab
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(91.5, 2.5), 0.9, 0.9);
}

void drawRj45(QPainter& p, double y) {
    p.setPen(QPen(QColor(20, 20, 20), 0.8));
    p.setBrush(QColor(60, 60, 62));
    p.drawRect(QRectF(82, y, 16, 13));
    p.setBrush(QColor(15, 15, 15));
    p.drawRect(QRectF(88, y + 2.5, 9, 8));      // the plug opening
    p.drawRect(QRectF(96, y + 5, 2, 3));         // the latch slot
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 220, 70));
    p.drawRect(QRectF(83.5, y + 1.5, 3, 2.5));   // link LED
    p.setBrush(QColor(250, 190, 40));
    p.drawRect(QRectF(83.5, y + 9, 3, 2.5));     // activity LED
}

void drawFibre(QPainter& p, double y) {
    p.setPen(QPen(QColor(90, 90, 95), 0.8));
    p.setBrush(QColor(170, 175, 185));
    p.drawRect(QRectF(70, y + 2, 13, 10));       // the transceiver can
    p.setBrush(QColor(35, 90, 170));
    p.drawRect(QRectF(82, y, 16, 14));           // the duplex receptacle
    p.setBrush(QColor(235, 235, 225));
    p.drawEllipse(QPointF(90, y + 3.8), 2.2, 2.2);   // transmit ferrule
    p.drawEllipse(QPointF(90, y + 10.2), 2.2, 2.2);  // receive ferrule
}

void drawChip(QPainter& p, const QRectF& r, const char* text, int pixelSize) {
    p.setPen(QPen(QColor(200, 200, 200), 0.8));
    for (double t = 2.5; t < r.width() - 1; t += 2.5) {
        p.drawLine(QLineF(r.left() + t, r.top() - 1.5, r.left() + t, r.bottom() + 1.5));
        p.drawLine(QLineF(r.left() - 1.5, r.top() + t, r.right() + 1.5, r.top() + t));
    }
    p.setPen(QPen(QColor(10, 10, 10), 0.8));
    p.setBrush(QColor(38, 38, 42));
    p.drawRect(r);
    p.setPen(QColor(225, 225, 225));
    p.setFont(font(pixelSize, true));
    p.drawText(r, Qt::AlignCenter, QString::fromLatin1(text));
}

// Resistors and capacitors: a fixed scatter so the board looks populated.
void drawParts(QPainter& p, double left) {
    static const double kParts[][2] = {{0, 0}, {5, 0}, {0, 6}, {5, 6}, {0, 12}, {10, 12}};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 120, 70));
    for (const auto& xy : kParts) p.drawRect(QRectF(left + xy[0], 13 + xy[1], 3.5, 2));
    p.setBrush(QColor(200, 205, 210));
    p.drawRoundedRect(QRectF(64, 12, 9, 4), 2, 2);  // the crystal
}

}  // namespace

void drawCard(QPainter& p, const CardKind& kind) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool onBoard = kind.bus == Bus::OnBoard;
    // An on-board controller sits on the system board: no bracket, no edge.
    const QRectF board = onBoard ? QRectF(1, 1, kCardWidth - 2, kCardHeight - 2) : QRectF(3, 8, 90, 39);
    p.setPen(QPen(kind.board.darker(150), 1));
    p.setBrush(kind.board);
    p.drawRoundedRect(board, 2, 2);
    if (onBoard) {
        p.setPen(QPen(kind.board.lighter(130), 0.8));
        for (double y = 50; y < 62; y += 4) p.drawLine(QLineF(4, y, 70, y));  // traces to the chipset
    } else {
        drawEdge(p, kind.bus);
        drawBracket(p);
    }
    drawParts(p, 10);
    drawChip(p, QRectF(36, 12, 22, 22), kind.chip, 6);
    if (kind.port == Port::Rj45) drawChip(p, QRectF(64, 22, 11, 11), "PHY", 4);

    const double first = kind.ports == 2 ? 10 : 18;
    for (int i = 0; i < kind.ports; ++i) {
        const double y = first + i * 17;
        if (kind.port == Port::Rj45)
            drawRj45(p, y);
        else
            drawFibre(p, y);
    }
    p.setPen(Qt::white);
    p.setFont(font(8, true));
    p.drawText(QRectF(6, 35, 62, 11), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kind.label));
}

QImage adapterPicture(const CardKind& kind) {
    // Opaque: the list shows adapters it cannot use in monochrome, and a
    // transparent background would turn black there.
    QImage image = canvas(kCardWidth, kCardHeight, Qt::white);
    QPainter p(&image);
    p.setBackground(Qt::white);
    drawCard(p, kind);
    return image;
}

}  // namespace art
