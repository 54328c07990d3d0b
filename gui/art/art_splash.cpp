// The splash, which is also the about box's background: the program name,
// what it does, and a card. The about box puts its OK button centred 24
// pixels above the bottom edge, so that strip stays free.
#include "art.h"

#include <QLinearGradient>
#include <QPainter>

namespace art {

QImage splash(const QString& programName) {
    constexpr int kWidth = 400, kHeight = 260;
    QImage image = canvas(kWidth, kHeight, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(18, 52, 96));
    sky.setColorAt(1, QColor(12, 104, 118));
    p.fillRect(image.rect(), sky);

    // A faint cable running across, the network the adapters sit on.
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    for (int i = 0; i < 3; ++i) p.drawLine(0, 206 + 8 * i, kWidth, 182 + 8 * i);

    p.setPen(Qt::white);
    p.setFont(font(26, true));
    p.drawText(QRectF(22, 26, kWidth - 44, 40), Qt::AlignLeft | Qt::AlignVCenter, programName);
    p.setPen(QColor(200, 228, 238));
    p.setFont(font(13, false));
    p.drawText(QRectF(24, 68, kWidth - 48, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Gigabit Ethernet adapter diagnostics"));

    // The card at one and a half times its list size, drawn on its own transparent picture so
    // its key notches stay see-through.
    QImage card(kCardWidth * 3 / 2, kCardHeight * 3 / 2, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::transparent);
    {
        QPainter c(&card);
        c.setBackground(Qt::transparent);
        c.scale(1.5, 1.5);
        drawCard(c, {Bus::PciX, Port::Rj45, 2, QColor(27, 100, 110), "T-2", "Tarrow-2"});
    }
    p.drawImage(QPointF(kWidth - card.width() - 26, 102), card);

    p.setPen(QColor(200, 228, 238));
    p.setFont(font(11, false));
    int y = 116;
    for (const char* line : {"Adapters and PCI resources", "Register-level tests", "Sensors, VPD, flash PROM"}) {
        p.drawText(QPointF(24, y), QString::fromLatin1(line));
        y += 20;
    }
    return image;
}

}  // namespace art
