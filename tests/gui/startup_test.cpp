// The program's start on the simulated machine with the real engine and the
// staged data files: the window comes up with the first usable adapter
// selected and its pages filled; then every page is written as a picture
// under the build folder (screenshots/) for review, and the shutdown leaves
// the engine stopped.
#include <QtTest>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTabWidget>
#include <QTranslator>

#include <cstdlib>
#include <unistd.h>

#include "config.h"
#include "enginecalls.h"
#include "language.h"
#include "mainwindow.h"
#include "messages.h"
#include "startup.h"

class StartupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HxDiagMainWindow> window;
    QByteArray windowLanguage;

    // Each test function may run in a process of its own. A window of
    // another language is replaced, with the catalogues of the new one.
    bool startWindow(const QByteArray& language = "en_US") {
        if (window && windowLanguage == language) return true;
        if (window) {
            // The engine lets go of the adapter, as a program's end does, so
            // that the next window's selection fills its record afresh.
            if (HxDgCardInfo* card = window->selectedCard()) engine().DeselectCard(card);
            window.reset();
            for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
                QCoreApplication::removeTranslator(t);
                delete t;
            }
            resetLanguageChoice();
            qputenv("NICPROBE_LANG", language);
            // Our own catalogue decides the language; Qt's own may come beside it.
            const QString ours = QStringLiteral("./diag_%1.qm").arg(QString::fromLatin1(language.left(2)));
            if (!installCatalogues(*QCoreApplication::instance()).contains(ours)) return false;
        }
        windowLanguage = language;
        window = std::make_unique<HxDiagMainWindow>();
        window->show();
        return !window->constructionFailed() && window->selectFirstAdapter();
    }

private slots:
    void initTestCase() {
        QVERIFY(chdir(NP_RUN_DIR) == 0);
        setenv("NICPROBE_MACHINE", NP_RUN_DIR "/machine.json", 1);
        for (const char* f : {"config.xml", "adapterinfofile.xml", "testinfofile.xml"})
            QVERIFY2(QFile::exists(f), f);
        CAdapterInfo& c = CAdapterInfo::instance();
        QVERIFY(c.loadConfig("./config.xml"));
        QVERIFY(c.loadAdapterInfo("./adapterinfofile.xml", "en"));
        QVERIFY(c.loadTestInfo("./testinfofile.xml", "en"));
        startup::setProgramName(c.name());
        // The pictures show the texts a user reads, not the message keys.
        qputenv("NICPROBE_LANG", "en_US");
        QVERIFY(installCatalogues(*QCoreApplication::instance()).contains("./diag_en.qm"));
        QCOMPARE(engine().CoreInit(), 0);
    }

    void cleanupTestCase() {
        window.reset();
        QCOMPARE(engine().CoreDeinit(), 0);
    }

    // Every adapter of the machine that its network driver lists is on the
    // list; the first usable one is selected, with its VPD name on the label.
    void firstAdapterSelected() {
        QVERIFY(startWindow());
        auto& f = window->form();
        QVERIFY(f.AdapterListBox->count() >= 8);
        const HxDgCardInfo* card = window->selectedCard();
        QVERIFY(card);
        QCOMPARE(window->cardLabelText(), QString::fromLatin1(card->VpdName));
        QVERIFY(!window->cardLabelText().isEmpty());
        QCOMPARE(f.VendorIDText->text(), QString::asprintf("%4.4X", card->VendorId));
        QCOMPARE(f.MemBaseText->text(), QString::asprintf("%8.8X", card->MemBase));
        QCOMPARE(window->portCount(), QString::fromLatin1(window->selectedInfo().PortCountText).toInt());
        QVERIFY(window->portCount() >= 1);
        QVERIFY(f.TestCasesListView->topLevelItemCount() > 0);
        auto* tabs = f.HxDiagDataTab;
        for (int i = 0; i < tabs->count(); ++i) QVERIFY(tabs->isTabEnabled(i));
        QCOMPARE(tabs->count(), 7);  // normal mode: no monitor page
        QCOMPARE(tabs->tabText(tabs->indexOf(f.TestTab)), QString("Tests"));
        QCOMPARE(f.StartTestButton->text(), QString("Start"));
    }

    // One picture of each page in each language:
    // build*/screenshots/<page>.png (English) and <page>_de.png (German).
    void screenshots_data() {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("generalTab");
        QTest::newRow("English") << QByteArray("en_US") << "" << "General";
        QTest::newRow("German") << QByteArray("de_DE") << "_de" << "Allgemein";
    }
    void screenshots() {
        QFETCH(QByteArray, language);
        QFETCH(QString, suffix);
        QFETCH(QString, generalTab);
        QVERIFY(startWindow(language));
        const QString out = QDir(NP_RUN_DIR "/..").absoluteFilePath("screenshots");
        QVERIFY(QDir().mkpath(out));
        auto& f = window->form();
        auto* tabs = f.HxDiagDataTab;
        QCOMPARE(tabs->tabText(tabs->indexOf(f.GeneralTab)), generalTab);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            const QString name = tabs->widget(i)->objectName();
            const QString file = out + "/" + name + suffix + ".png";
            QVERIFY2(window->grab().save(file), qPrintable(file));
            QVERIFY(QFileInfo(file).size() > 0);
        }
        // The pages show what the driver and the sensors answered, as texts
        // of the catalogue, not keys.
        const QString na = hx::windowText("NOT_AVAILABLE");
        QVERIFY(f.NetDrvNameText->text() != na && !f.NetDrvNameText->text().isEmpty());
        QVERIFY(!f.SpeedModeText->text().contains('_'));
        QVERIFY(f.MibTable->rowCount() == 57);
        QVERIFY(!window->findChildren<QFrame*>("Voltmeter").isEmpty());
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
