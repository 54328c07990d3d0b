// np_artgen: draws every picture nicprobe shows into a folder (the run
// directory's images/). Run by the build; the same build makes the same
// files, so none of them is kept in the tree.
//   np_artgen <folder> <program name>
#include "art.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <functional>

namespace art {

QFont font(int pixelSize, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QImage canvas(int width, int height, QColor fill) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

}  // namespace art

namespace {

using namespace art;

// The adapter kinds the data files name, and the picture for an adapter
// the data files do not describe.
const struct {
    const char* file;
    CardKind kind;
} kCards[] = {
    {"adapter_xmac_fibre.png", {Bus::Pci64, Port::Fibre, 2, QColor(35, 95, 140), "XMAC", "XMAC SX"}},
    {"adapter_xmac_copper.png", {Bus::Pci64, Port::Rj45, 1, QColor(35, 95, 140), "XMAC", "XMAC T"}},
    {"adapter_gmac_copper.png", {Bus::Pci32, Port::Rj45, 1, QColor(40, 120, 50), "GMAC", "GMAC T"}},
    {"adapter_gmac_fibre.png", {Bus::Pci32, Port::Fibre, 1, QColor(40, 120, 50), "GMAC", "GMAC SX"}},
    {"adapter_onboard.png", {Bus::OnBoard, Port::Rj45, 1, QColor(60, 90, 58), "GMAC", "on-board"}},
    {"adapter_gen2_pcix.png", {Bus::PciX, Port::Rj45, 2, QColor(27, 100, 110), "T-2", "T-2 PCI-X"}},
    {"adapter_gen2_pcie.png", {Bus::PciE, Port::Rj45, 1, QColor(27, 100, 110), "T-2", "T-2 PCIe"}},
    {"generic.bmp", {Bus::Pci32, Port::Rj45, 1, QColor(120, 126, 132), "NIC", "Ethernet"}},
};

struct Picture {
    const char* file;
    std::function<QImage()> draw;
};

}  // namespace

int main(int argc, char** argv) {
    // Text needs a font database and so a GUI application; the offscreen
    // platform lets the build run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: np_artgen <folder> <program name>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromUtf8(argv[2]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "np_artgen: cannot create %s\n", argv[1]);
        return 1;
    }

    std::vector<Picture> pictures = {
        {"splash.png", [&] { return splash(name); }},
        {"empty.png", [] { return resultMark(Mark::Empty); }},
        {"passed.png", [] { return resultMark(Mark::Passed); }},
        {"failed.png", [] { return resultMark(Mark::Failed); }},
        {"led_on.bmp", [] { return led(true); }},
        {"led_off.bmp", [] { return led(false); }},
        {"test.png", [] { return testIcon(TestIcon::Single); }},
        {"test_all.png", [] { return testIcon(TestIcon::All); }},
        {"test_ping.png", [] { return testIcon(TestIcon::Ping); }},
        {"test_adv.png", [] { return testIcon(TestIcon::Advanced); }},
    };
    for (const auto& c : kCards) pictures.push_back({c.file, [&c] { return adapterPicture(c.kind); }});

    for (const Picture& pic : pictures) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(pic.file));
        QImage image = pic.draw();
        // Bitmaps carry no transparency; PNGs keep it.
        if (path.endsWith(QLatin1String(".bmp"))) image = image.convertToFormat(QImage::Format_RGB32);
        if (!image.save(path)) {
            std::fprintf(stderr, "np_artgen: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
