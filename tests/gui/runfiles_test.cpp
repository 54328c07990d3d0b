// The run directory holds every picture and help page nicprobe opens: each
// picture that the data files or the program's code name loads as an image,
// and the configured help file exists with every page and picture it links,
// as the help dialog finds them.
#include <QtTest>

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTextBrowser>

#include "config.h"
#include "dialoghelp.h"

namespace {

// The image names written into the program's sources ("images/...").
QStringList codeImages() {
    QStringList names;
    const QDir src(QStringLiteral(NP_SOURCE_DIR "/gui"));
    QStringList files = QDir(src.filePath("src")).entryList({"*.cpp", "*.h"}, QDir::Files);
    for (QString& f : files) f = "src/" + f;
    files << "main.cpp";
    static const QRegularExpression literal(QStringLiteral("\"(images/[^\"]+)\""));
    for (const QString& f : files) {
        QFile file(src.filePath(f));
        if (!file.open(QIODevice::ReadOnly)) continue;
        auto it = literal.globalMatch(QString::fromUtf8(file.readAll()));
        while (it.hasNext()) names << it.next().captured(1);
    }
    names.removeDuplicates();
    return names;
}

// The local links of a help page: href and src values without a scheme,
// without their fragment.
QStringList pageLinks(const QString& path, const QString& attribute) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QRegularExpression link(attribute + QStringLiteral("\\s*=\\s*\"([^\"#]*)[^\"]*\""),
                                  QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    auto it = link.globalMatch(QString::fromUtf8(file.readAll()));
    while (it.hasNext()) {
        const QString l = it.next().captured(1);
        if (!l.isEmpty() && !l.contains(QLatin1Char(':'))) links << l;
    }
    return links;
}

}  // namespace

class RunFilesTest : public QObject {
    Q_OBJECT
    CAdapterInfo store_;

private slots:
    void initTestCase() {
        // The program starts in its run directory; the base path is relative.
        QVERIFY(QDir::setCurrent(QStringLiteral(NP_RUN_DIR)));
        store_.setReporter([](const ConfigReport& r) { qWarning() << r.key << r.args; });
        QVERIFY(store_.loadConfig("config.xml"));
        QVERIFY(store_.loadAdapterInfo("adapterinfofile.xml", "EN"));
        QVERIFY(store_.loadTestInfo("testinfofile.xml", "EN"));
    }

    void imagesLoad_data() {
        QTest::addColumn<QString>("name");
        QSet<QString> seen;
        auto add = [&](const QString& name, const char* origin) {
            if (name.isEmpty() || seen.contains(name)) return;
            seen.insert(name);
            QTest::newRow(qPrintable(QString::fromLatin1(origin) + ": " + name)) << name;
        };
        add(store_.splashScreen(), "config.xml");
        for (const AdapterRecord& a : store_.adapters()) add(a.pixmap, "adapterinfofile.xml");
        for (const TestRecord& t : store_.tests()) add(t.pixmap, "testinfofile.xml");
        const QStringList code = codeImages();
        for (const QString& n : code) add(n, "code");
        // A data file or a source scan that yields nothing would make this
        // table pass empty.
        QVERIFY(!store_.splashScreen().isEmpty());
        QVERIFY(!store_.adapters().isEmpty() && !store_.tests().isEmpty());
        QVERIFY(code.contains("images/generic.bmp") && code.contains("images/passed.png"));
    }

    void imagesLoad() {
        QFETCH(QString, name);
        const QString path = store_.underBasePath(name);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path + " is missing or not an image"));
        QVERIFY(!image.size().isEmpty());
    }

    // Every page reachable from the configured help file exists, every
    // picture a page shows loads, and no staged page is left unreachable.
    void helpPagesLinked() {
        const QDir help(store_.underBasePath(store_.helpPath()));
        const QString start = help.filePath(store_.helpFile());
        QVERIFY2(QFileInfo::exists(start), qPrintable(start));
        QStringList queue{QFileInfo(start).canonicalFilePath()};
        QSet<QString> pages;
        while (!queue.isEmpty()) {
            const QString page = queue.takeFirst();
            if (pages.contains(page)) continue;
            pages.insert(page);
            const QDir dir = QFileInfo(page).dir();
            for (const QString& l : pageLinks(page, "href")) {
                const QFileInfo target(dir.filePath(l));
                QVERIFY2(target.exists(), qPrintable(page + " links " + l));
                if (target.suffix() == QLatin1String("html")) queue << target.canonicalFilePath();
            }
            for (const QString& l : pageLinks(page, "src"))
                QVERIFY2(!QImage(dir.filePath(l)).isNull(), qPrintable(page + " shows " + l));
        }
        for (const QString& f : help.entryList({"*.html"}, QDir::Files))
            QVERIFY2(pages.contains(QFileInfo(help.filePath(f)).canonicalFilePath()), qPrintable(f + " is not linked"));
    }

    // The dialog as the Help menu opens it shows the start page and finds
    // its pictures through its own search path.
    void helpDialogShowsStartPage() {
        HxDiagHelpDlgImpl dialog(store_);
        auto* browser = dialog.findChild<QTextBrowser*>("HelpTextBrowser");
        QVERIFY(browser);
        QVERIFY(browser->toPlainText().contains("Contents"));
        const QString start = QDir(store_.underBasePath(store_.helpPath())).filePath(store_.helpFile());
        const QStringList images = pageLinks(start, "src");
        QVERIFY(!images.isEmpty());
        for (const QString& src : images)
            QVERIFY2(!browser->loadResource(QTextDocument::ImageResource, QUrl(src)).isNull(), qPrintable(src));
        browser->setSource(QUrl("tests.html"));
        QVERIFY(browser->toPlainText().contains("Results"));
    }
};

QTEST_MAIN(RunFilesTest)
#include "runfiles_test.moc"
