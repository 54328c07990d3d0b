// The flash PROM menu against a scripted engine with a 128 KB part: the
// name of a saved image (extension added before the question about an
// existing file), a write cut short, the checks of an image before it is
// loaded, and an erase that waits for the backup the user asked for.
#include <QtTest>

#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

#include "enginecalls.h"
#include "flashprom.h"
#include "pagedialogs_fake.h"

using fakes::ScriptedPageDialogs;

namespace {

// 128 * 1024 bytes; the fakes, the fitting checks and the expected messages all use this one size.
constexpr uint32_t kPart = 131072;

// What the fake engine holds and what it was asked to do. init() assigns a fresh value before each
// test or data row, so a call log never includes earlier calls.
struct Flash {
    std::vector<uint8_t> contents = std::vector<uint8_t>(kPart);
    // Any value other than 0 makes fakeSave fail with that code before it copies a byte.
    int saveResult = 0;
    // The calls in the order they came, such as "save" or "load 40000". Tests compare it to prove
    // that a step was not reached.
    std::vector<std::string> calls;
    std::vector<uint8_t> loaded;
};
// Global because the fakes are plain functions in the engine table and have no way to reach the
// test object.
Flash g;

int32_t fakeSave(uint8_t* buffer, uint32_t* size, const HxDgCallbacks* callbacks) {
    g.calls.push_back("save");
    const uint32_t room = *size;  // the export is told the buffer's size
    *size = 0;
    // A save has to bring callbacks, but with both cell functions left empty. Anything else fails
    // with 7, so a change in how the save fills them shows up in the save tests.
    if (!callbacks || callbacks->CellMessage || callbacks->CellPrint) return 7;
    // Checked before the copy, which writes a whole part whatever the room. *size is already 0
    // here, so every failing path reports no bytes.
    if (room < kPart) return 23;
    if (g.saveResult) return g.saveResult;
    std::memcpy(buffer, g.contents.data(), kPart);
    *size = kPart;
    return 0;
}

int32_t fakeLoad(const uint8_t* image, uint32_t length, const HxDgCallbacks*) {
    g.calls.push_back("load " + std::to_string(length));
    // Keeps its own copy, because the image belongs to the caller and the test compares it after
    // flashLoad has returned.
    g.loaded.assign(image, image + length);
    return 0;
}

int32_t fakeErase(const HxDgCallbacks*) {
    g.calls.push_back("erase");
    return 0;
}

QByteArray pattern(int size) {
    QByteArray b(size, '\0');
    // The values run 3, 10, 17 and so on, cut to a byte. As 7 is odd, 256 bytes pass before the
    // sequence repeats, so an image that is shifted by a few bytes does not compare equal.
    for (int i = 0; i < size; ++i) b[i] = char(i * 7 + 3);
    return b;
}

}  // namespace

class FlashPromTest : public QObject {
    Q_OBJECT

    ScriptedPageDialogs dialogs;
    QTemporaryDir dir;
    hx::HxFlashHost host;
    // Each call to enableControls in order. {false, true} means the controls were locked once and
    // released once.
    QVector<bool> controls;

    QString path(const QString& name) const { return dir.filePath(name); }
    // A failed check in here leaves only this helper: the test is marked as failed, but its caller
    // goes on. The file is closed on return, so the bytes are on disk for the code under test.
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    // A file that cannot be opened reads as empty, so a missing file shows up as a wrong size or
    // content in the caller's comparison.
    QByteArray readFile(const QString& name) {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init() {
        g = Flash{};
        // Mixing in the higher offset bits makes neighbouring 256-byte blocks differ: offset 1
        // holds 1, while offset 257 holds 0. An image with two such blocks swapped would not
        // match.
        for (uint32_t i = 0; i < kPart; ++i) g.contents[i] = uint8_t(i ^ (i >> 8));
        dialogs = ScriptedPageDialogs{};
        controls.clear();
        host = hx::HxFlashHost{};
        host.dialogs = &dialogs;
        host.enableControls = [this](bool on) { controls << on; };
        host.folder = dir.path();
        host.extensions = QStringList{".bin", ".rom"};
        // Starts from the real table and replaces only the three flash calls. The table is shared
        // by the whole process, which is why cleanup() puts the real one back; it runs after a
        // failed test too.
        engine() = realEngine();
        engine().SaveFProm = fakeSave;
        engine().LoadFProm = fakeLoad;
        engine().EraseFProm = fakeErase;
    }
    void cleanup() { engine() = realEngine(); }

    void fileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("saved");
        // A name that ends in one of the known extensions is kept; any other gets the first one in
        // the list. The comparison minds the case, so "image.BIN" counts as having none and
        // becomes "image.BIN.bin".
        QTest::newRow("no extension") << "image" << "image.bin";
        QTest::newRow("second extension") << "image.rom" << "image.rom";
        QTest::newRow("case differs") << "image.BIN" << "image.BIN.bin";
    }
    void fileNames() {
        QFETCH(QString, name);
        QFETCH(QString, saved);
        QCOMPARE(hx::flashFileName(name, host.extensions), saved);
        QCOMPARE(hx::flashFilter(host.extensions), QString("FLASH_PROM_FILES (*.bin;*.rom;)"));
    }

    // The whole part is written under the name with its extension, which
    // the dialog proposes in the flash folder.
    void saveWritesTheImage() {
        // The scripted dialog returns this as the user's choice, without an extension, so the
        // added ".bin" has to come from the code under test.
        dialogs.saveNames = QStringList{path("image")};
        QVERIFY(hx::flashSave(host));
        QCOMPARE(dialogs.saveStarts, QStringList{path("flashprom.bin")});
        QCOMPARE(readFile("image.bin"), QByteArray(reinterpret_cast<const char*>(g.contents.data()), kPart));
        QCOMPARE(dialogs.boxTexts(), QStringList{"FLASH_PROM_SAVE_SUCCESS " + path("image.bin")});
        QCOMPARE(controls, (QVector<bool>{false, true}));
    }

    // The question is about the file that would be replaced: the name with
    // its extension. No asks again, Cancel ends without the adapter.
    void existingFileIsAskedAboutWithItsExtension_data() {
        QTest::addColumn<QVector<int>>("answers");
        QTest::addColumn<int>("dialogCount");
        QTest::addColumn<bool>("saved");
        QTest::newRow("yes replaces") << QVector<int>{HXDG_BTN_YES} << 1 << true;
        // saveNames holds a single name, so the second dialog has none to return. That ends the
        // save after two dialogs with the old file still in place.
        QTest::newRow("no asks again") << QVector<int>{HXDG_BTN_NO} << 2 << false;
        QTest::newRow("cancel ends") << QVector<int>{HXDG_BTN_CANCEL} << 1 << false;
    }
    void existingFileIsAskedAboutWithItsExtension() {
        QFETCH(QVector<int>, answers);
        QFETCH(int, dialogCount);
        QFETCH(bool, saved);
        writeFile("old.bin", "old");
        dialogs.saveNames = QStringList{path("old")};
        dialogs.answers = answers;
        QCOMPARE(hx::flashSave(host), saved);
        QCOMPARE(dialogs.asked, QStringList{"FLASH_FILE_EXISTS " + path("old.bin")});
        QCOMPARE(dialogs.saveDialogs, dialogCount);
        // The old content is the three bytes "old", so a size of 3 shows the file was not touched
        // and 131072 that it was replaced.
        QCOMPARE(readFile("old.bin").size(), saved ? int(kPart) : 3);
        QCOMPARE(g.calls.size(), size_t(saved ? 1 : 0));
    }

    // A device that takes only part of the image: a failure, and no file
    // with half an image is left behind.
    void writeCutShortIsAFailure() {
        // On Linux /dev/full can be opened for writing, but writing to it fails for lack of space.
        // The failure therefore comes while the image is written and not when the file is opened.
        // The link already exists under the chosen name, so the question about replacing it has to
        // be answered with Yes.
        QVERIFY(QFile::link("/dev/full", path("full.bin")));
        dialogs.saveNames = QStringList{path("full.bin")};
        dialogs.answers = {HXDG_BTN_YES};
        QVERIFY(!hx::flashSave(host));
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY2(dialogs.boxes[0].text.startsWith("SAVE_FLASH_PROM_FAILED " + path("full.bin")),
                 qPrintable(dialogs.boxes[0].text));
        QCOMPARE(dialogs.boxes[0].icon, QMessageBox::Critical);
        // The controls must be released on the failing path as well, or the window would stay
        // locked.
        QCOMPARE(controls.last(), true);
    }

    void engineFailureWritesNoFile() {
        g.saveResult = 24;
        dialogs.saveNames = QStringList{path("image")};
        QVERIFY(!hx::flashSave(host));
        QVERIFY(!QFile::exists(path("image.bin")));
        QCOMPARE(dialogs.boxTexts(), QStringList{"INIT_FPROM_FAILED"});
        QCOMPARE(controls, (QVector<bool>{false, true}));
    }

    // An image is loaded with its own length and bytes once the user has
    // confirmed it; one that does not fit the part (or is empty) is refused
    // before the flash is touched.
    void loadChecksTheImage_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");  // start of the last box
        QTest::addColumn<bool>("loaded");
        QTest::newRow("40000 bytes") << 40000 << int(HXDG_BTN_YES) << "LOAD_FLASH_PROM_SUCCESS" << true;
        QTest::newRow("the part's size") << int(kPart) << int(HXDG_BTN_YES) << "LOAD_FLASH_PROM_SUCCESS" << true;
        QTest::newRow("not confirmed") << 40000 << int(HXDG_BTN_NO) << "" << false;
        // 131073 bytes is the smallest image that is too large; the row with exactly 131072 must
        // still load.
        QTest::newRow("larger than the part") << int(kPart) + 1 << int(HXDG_BTN_YES) << "FLASH_IMAGE_SIZE_MISMATCH"
                                              << false;
        QTest::newRow("2 MB") << 2 * 1048576 << int(HXDG_BTN_YES) << "FLASH_IMAGE_SIZE_MISMATCH" << false;
        QTest::newRow("empty") << 0 << int(HXDG_BTN_YES) << "FLASH_IMAGE_SIZE_MISMATCH" << false;
    }
    void loadChecksTheImage() {
        QFETCH(int, size);
        QFETCH(int, answer);
        QFETCH(QString, box);
        QFETCH(bool, loaded);
        const QByteArray image = pattern(size);
        writeFile("in.bin", image);
        dialogs.openNames = QStringList{path("in.bin")};
        dialogs.answers = {answer};
        QCOMPARE(hx::flashLoad(host), loaded);
        const bool fits = size > 0 && size <= int(kPart);
        // The size is checked before the user is asked, so an image that does not fit leads to no
        // question, even though the script has a Yes ready.
        QCOMPARE(dialogs.asked.size(), fits ? 1 : 0);
        if (fits)
            QCOMPARE(dialogs.asked[0],
                     QString("CONFIRM_FLASHPROM_LOAD %1 %2 %3").arg(path("in.bin")).arg(size).arg(kPart));
        if (!box.isEmpty()) {
            QVERIFY(!dialogs.boxes.isEmpty());
            QVERIFY2(dialogs.boxes.last().text.startsWith(box), qPrintable(dialogs.boxes.last().text));
        }
        if (box.startsWith("FLASH_IMAGE_SIZE_MISMATCH"))
            QCOMPARE(dialogs.boxes.last().text, QString("FLASH_IMAGE_SIZE_MISMATCH %1 %2 %3")
                                                    .arg(path("in.bin")).arg(size).arg(kPart));
        // The part is read before anything is loaded, as saving is the one fake that reports its
        // size. That read is the last call whenever the image is refused or not confirmed.
        QCOMPARE(g.calls.back(), loaded ? "load " + std::to_string(size) : std::string("save"));
        if (loaded) QCOMPARE(QByteArray(reinterpret_cast<const char*>(g.loaded.data()), int(g.loaded.size())), image);
        QCOMPARE(controls, (QVector<bool>{false, true}));
    }

    void loadOfAMissingFile() {
        dialogs.openNames = QStringList{path("missing.bin")};
        QVERIFY(!hx::flashLoad(host));
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY(dialogs.boxes[0].text.startsWith("OPEN_FLASHFILE_FAILED " + path("missing.bin")));
        // The file is opened before the adapter is used, so a missing one costs no engine call.
        QVERIFY(g.calls.empty());
    }

    // The erase goes ahead only after a backup the user asked for was
    // written (or when none was asked for).
    void eraseWaitsForItsBackup_data() {
        QTest::addColumn<QVector<int>>("answers");
        QTest::addColumn<QStringList>("names");  // for the backup's dialog
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("lastBox");
        // The answers are used up in order: the first confirms the erase, the second says whether
        // a backup is wanted. A No to the first therefore ends everything without a box.
        QTest::newRow("not confirmed") << QVector<int>{HXDG_BTN_NO} << QStringList{} << "" << "";
        QTest::newRow("no backup") << QVector<int>{HXDG_BTN_YES, HXDG_BTN_NO} << QStringList{} << "erase"
                                   << "ERASE_FLASHPROM_SUCCESS";
        QTest::newRow("backup first") << QVector<int>{HXDG_BTN_YES, HXDG_BTN_YES} << QStringList{"backup"}
                                      << "save erase" << "ERASE_FLASHPROM_SUCCESS";
        // The user wants a backup, but the empty list of names makes its file dialog end as
        // cancelled. No save is made, and the erase must not follow.
        QTest::newRow("backup cancelled") << QVector<int>{HXDG_BTN_YES, HXDG_BTN_YES} << QStringList{} << ""
                                          << "FLASHPROM_BACKUP_FAILED";
    }
    void eraseWaitsForItsBackup() {
        QFETCH(QVector<int>, answers);
        QFETCH(QStringList, names);
        QFETCH(QString, calls);
        QFETCH(QString, lastBox);
        dialogs.answers = answers;
        for (const QString& n : names) dialogs.saveNames << path(n);
        QCOMPARE(hx::flashErase(host), calls.endsWith("erase"));
        QString made;
        // Joins the log with spaces, so {"save", "erase"} reads "save erase" and the order of
        // backup and erase is checked along with the calls.
        for (const std::string& c : g.calls) made += QString(made.isEmpty() ? "" : " ") + QString::fromStdString(c);
        QCOMPARE(made, calls);
        QCOMPARE(dialogs.boxes.isEmpty() ? QString() : dialogs.boxes.last().text, lastBox);
        if (!names.isEmpty()) QCOMPARE(readFile("backup.bin").size(), int(kPart));
    }

    void eraseAfterAFailedBackup() {
        g.saveResult = 24;
        dialogs.answers = {HXDG_BTN_YES, HXDG_BTN_YES};
        dialogs.saveNames = QStringList{path("backup")};
        QVERIFY(!hx::flashErase(host));
        QCOMPARE(g.calls, std::vector<std::string>{"save"});
        QCOMPARE(dialogs.boxTexts(), (QStringList{"INIT_FPROM_FAILED", "FLASHPROM_BACKUP_FAILED"}));
        QCOMPARE(controls.last(), true);
    }
};

QTEST_MAIN(FlashPromTest)
#include "flashprom_test.moc"
