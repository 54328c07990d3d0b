// The program's pictures, drawn by the build with QPainter so that the tree
// holds no binary files and every build makes the same bytes. Each picture
// is drawn at the size it is shown at.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QPainter;

namespace art {

enum class Bus { Pci32, Pci64, PciX, PciE, OnBoard };
enum class Port { Rj45, Fibre };

// One kind of adapter as the picture shows it.
struct CardKind {
    Bus bus;
    Port port;
    int ports;          // 1 or 2 connectors on the bracket
    QColor board;       // the board colour tells the families apart
    const char* chip;   // printed on the controller
    const char* label;  // printed on the board
};

// The adapter list draws its text right of the picture, two lines of the
// default font; 112 x 64 leaves them room and keeps four rows visible.
constexpr int kCardWidth = 112;
constexpr int kCardHeight = 64;

void drawCard(QPainter& p, const CardKind& kind);  // in kCardWidth x kCardHeight units
QImage adapterPicture(const CardKind& kind);       // opaque on the list's white

QImage splash(const QString& programName);  // 400 x 260

enum class Mark { Empty, Passed, Failed };
QImage resultMark(Mark mark);  // 25 x 25, the sub-test widget's fixed cell
QImage led(bool on);           // 16 x 16, shown unscaled on the window colour

enum class TestIcon { Single, All, Ping, Advanced };
QImage testIcon(TestIcon icon);  // 16 x 16, the test list's icon size

// One font from the fonts the build machine has, sized in pixels so a
// picture does not depend on the screen's resolution.
QFont font(int pixelSize, bool bold);

// A cleared image of the given size with an antialiasing painter's format.
QImage canvas(int width, int height, QColor fill);

}  // namespace art
