// The VPD dialog against a scripted engine holding a small VPD: how values
// are shown (text, or hexadecimal when a byte is not text, without the
// NUL the engine closes a value with), what the keyword cells accept, which
// rows an edit writes, and what a delete removes.
#include <QtTest>

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>

#include <cstring>
#include <string>
#include <vector>

#include "enginecalls.h"
#include "pagedialogs_fake.h"
#include "vpddialog.h"

using fakes::ScriptedPageDialogs;
using hx::VpdPair;

namespace {

// The engine's VPD: keywords in order with their bytes.
struct Vpd {
    std::vector<std::pair<std::string, std::string>> keys;
    int keysResult = 0;
    std::string failRead;  // this keyword's read fails with 17
    std::vector<std::string> calls;
};
Vpd g;

int32_t fakeKeys(char* buffer, int32_t* length, uint32_t* count) {
    if (g.keysResult) return g.keysResult;
    // As the engine answers: blank-separated names, no terminator, and
    // whatever the buffer held before after them.
    std::string text;
    for (auto& k : g.keys) text += (text.empty() ? "" : " ") + k.first;
    std::memset(buffer, 'Z', *length);
    std::memcpy(buffer, text.data(), text.size());
    *length = int32_t(text.size());
    *count = uint32_t(g.keys.size());
    return 0;
}

int32_t fakeRead(const char* keyword, char* buffer, int32_t* length) {
    if (g.failRead == keyword) return 17;
    for (auto& k : g.keys)
        if (k.first == keyword) {
            const int32_t n = std::min<int32_t>(int32_t(k.second.size()) + 1, *length);
            std::memcpy(buffer, k.second.c_str(), n);
            *length = n;
            return 0;
        }
    *length = 0;
    return 19;
}

int32_t fakeWrite(const char* keyword, const char* value) {
    g.calls.push_back(std::string("write ") + keyword + "=" + value);
    return std::string(keyword) == "V9" ? 22 : 0;
}

int32_t fakeDelete(const char* keyword) {
    g.calls.push_back(std::string("delete ") + keyword);
    return 0;
}

QLineEdit* cell(QTableWidget* t, int row, int column) { return qobject_cast<QLineEdit*>(t->cellWidget(row, column)); }

}  // namespace

class VpdDialogTest : public QObject {
    Q_OBJECT

    ScriptedPageDialogs dialogs;
    QWidget parent;

private slots:
    void init() {
        g = Vpd{};
        g.keys = {{"Name", "Tarrow Gigabit SX"}, {"PN", "TX-9821"}, {"V1", "first"},
                  {"V2", std::string("A\0B", 3)}, {"YA", "why"}};
        dialogs = ScriptedPageDialogs{};
        engine() = realEngine();
        engine().VpdKeys = fakeKeys;
        engine().VpdRead = fakeRead;
        engine().VpdWrite = fakeWrite;
        engine().VpdDelete = fakeDelete;
    }
    void cleanup() { engine() = realEngine(); }

    void valueTexts_data() {
        QTest::addColumn<QByteArray>("bytes");  // as returned, closing NUL included
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("binary");
        QTest::newRow("text closed by its NUL") << QByteArray("TX-9821", 8) << "TX-9821" << false;
        QTest::newRow("text without a NUL") << QByteArray("abc") << "abc" << false;
        QTest::newRow("a byte below 32") << QByteArray("A\0B\0", 4) << "0x41 0x00 0x42 " << true;
        QTest::newRow("DEL") << QByteArray("a\x7f", 3) << "0x61 0x7F " << true;
        QTest::newRow("empty value") << QByteArray("", 1) << "" << false;
    }
    void valueTexts() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, binary);
        bool isBinary = !binary;
        QCOMPARE(hx::vpdValueText(bytes.constData(), bytes.size(), &isBinary), text);
        QCOMPARE(isBinary, binary);
    }

    // Only the returned length of the names buffer is read: the bytes after
    // it are no keyword.
    void readAllTakesTheReturnedLength() {
        const QVector<VpdPair> pairs = hx::readAllVpd(dialogs);
        QCOMPARE(pairs.size(), 5);
        QCOMPARE(pairs[0].keyword, QString("Name"));
        QCOMPARE(pairs[0].value, QString("Tarrow Gigabit SX"));
        QCOMPARE(pairs[3].value, QString("0x41 0x00 0x42 "));
        QVERIFY(pairs[3].binary);
        QCOMPARE(pairs[4].keyword, QString("YA"));
        QVERIFY(dialogs.boxes.isEmpty());
    }

    void readFailuresEndWithTheirBox_data() {
        QTest::addColumn<int>("keysResult");
        QTest::addColumn<QString>("failRead");
        QTest::addColumn<QString>("text");
        QTest::newRow("keyword list") << 17 << "" << "VPD_FATAL_ERROR";
        QTest::newRow("a value") << 0 << "V1" << "VPD_FATAL_ERROR";
    }
    void readFailuresEndWithTheirBox() {
        QFETCH(int, keysResult);
        QFETCH(QString, failRead);
        QFETCH(QString, text);
        g.keysResult = keysResult;
        g.failRead = failRead.toStdString();
        QVERIFY(hx::readAllVpd(dialogs).isEmpty());
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes[0].text, text);
        QCOMPARE(dialogs.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(dialogs.boxes[0].button, QString("CANCEL_TEXT"));
    }

    void keywordCells_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("shown");      // the input afterwards
        QTest::addColumn<QString>("complaint");  // the box, empty: none
        QTest::newRow("empty cell") << "" << int(QValidator::Intermediate) << "" << "";
        QTest::newRow("lower-case v") << "v" << int(QValidator::Intermediate) << "V" << "";
        QTest::newRow("v1") << "v1" << int(QValidator::Acceptable) << "V1" << "";
        QTest::newRow("YZ") << "YZ" << int(QValidator::Acceptable) << "YZ" << "";
        QTest::newRow("x first") << "x" << int(QValidator::Invalid) << "" << "INVALID_FIRST_VPD_KEY_CHAR X";
        QTest::newRow("bad second") << "V-" << int(QValidator::Invalid) << "V" << "INVALID_SECOND_VPD_KEY_CHAR -";
        QTest::newRow("three characters") << "V12" << int(QValidator::Invalid) << "V1" << "";
    }
    void keywordCells() {
        QFETCH(QString, input);
        QFETCH(int, state);
        QFETCH(QString, shown);
        QFETCH(QString, complaint);
        QStringList complaints;
        hx::VPDValidator v(nullptr, [&](const QString& t) { complaints << t; });
        int pos = input.size();
        QCOMPARE(int(v.validate(input, pos)), state);
        QCOMPARE(input, shown);
        QCOMPARE(complaints, complaint.isEmpty() ? QStringList{} : QStringList{complaint});
    }

    // The view lists every keyword read-only, binary values in hex, and
    // writes nothing.
    void viewShowsEveryKeyword() {
        QStringList rows;
        bool editable = false;
        dialogs.user = [&](QDialog& d) {
            auto* t = d.findChild<QTableWidget*>("VPDTable");
            for (int r = 0; r < t->rowCount(); ++r) {
                rows << t->item(r, 0)->text() + "=" + t->item(r, 1)->text();
                editable = editable || (t->item(r, 1)->flags() & Qt::ItemIsEditable);
            }
            return int(QDialog::Accepted);
        };
        hx::vpdView(&parent, dialogs);
        QCOMPARE(rows, (QStringList{"Name=Tarrow Gigabit SX", "PN=TX-9821", "V1=first", "V2=0x41 0x00 0x42 ", "YA=why"}));
        QVERIFY(!editable);
        QVERIFY(g.calls.empty());
    }

    // Only writable keywords are offered; a changed value and a keyword
    // typed into an empty row are written, nothing else; a binary value is
    // shown but cannot be changed; a value stops at 50 characters.
    void editWritesOnlyChangedRows() {
        QStringList offered;
        bool binaryReadOnly = false;
        int longValue = 0;
        dialogs.user = [&](QDialog& d) {
            auto* t = d.findChild<QTableWidget*>("VPDTable");
            if (t->rowCount() != 32) return int(QDialog::Rejected);
            for (int r = 0; r < 32 && !cell(t, r, 0)->text().isEmpty(); ++r) offered << cell(t, r, 0)->text();
            binaryReadOnly = cell(t, 1, 1)->isReadOnly() && cell(t, 1, 0)->isReadOnly();
            cell(t, 0, 1)->setText("changed");
            QTest::keyClicks(cell(t, 3, 0), "v5");
            QTest::keyClicks(cell(t, 3, 1), QString(60, 'n'));
            longValue = cell(t, 3, 1)->text().size();
            return int(QDialog::Accepted);
        };
        hx::vpdEdit(&parent, dialogs);
        QCOMPARE(offered, (QStringList{"V1", "V2", "YA"}));
        QVERIFY(binaryReadOnly);
        QCOMPARE(longValue, 50);
        QCOMPARE(g.calls, (std::vector<std::string>{"write V1=changed", "write V5=" + std::string(50, 'n')}));
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // A typed wrong character is refused with its box and leaves the cell
    // as it was; a cancelled dialog writes nothing.
    void editRefusesWrongKeywordsAndCancelWritesNothing() {
        QString afterX;
        dialogs.user = [&](QDialog& d) {
            auto* t = d.findChild<QTableWidget*>("VPDTable");
            QTest::keyClicks(cell(t, 5, 0), "x");
            afterX = cell(t, 5, 0)->text();
            cell(t, 0, 1)->setText("changed");
            return int(QDialog::Rejected);
        };
        hx::vpdEdit(&parent, dialogs);
        QCOMPARE(afterX, QString());
        QCOMPARE(dialogs.boxTexts(), QStringList{"INVALID_FIRST_VPD_KEY_CHAR X"});
        QVERIFY(g.calls.empty());
    }

    // Writing goes on after a row the engine refuses or a keyword that is
    // not complete.
    void editGoesOnAfterAFailedRow() {
        dialogs.user = [&](QDialog& d) {
            auto* t = d.findChild<QTableWidget*>("VPDTable");
            QTest::keyClicks(cell(t, 3, 0), "V");
            cell(t, 3, 1)->setText("half");
            QTest::keyClicks(cell(t, 4, 0), "V9");
            cell(t, 4, 1)->setText("refused");
            QTest::keyClicks(cell(t, 5, 0), "Y1");
            cell(t, 5, 1)->setText("kept");
            return int(QDialog::Accepted);
        };
        hx::vpdEdit(&parent, dialogs);
        QCOMPARE(g.calls, (std::vector<std::string>{"write V9=refused", "write Y1=kept"}));
        QCOMPARE(dialogs.boxTexts(), (QStringList{"VPD_KEY_READONLY V", "WRITE_KEYWORD_FAILED"}));
    }

    // The rows the user selects are deleted and counted; with only
    // read-only keywords there is nothing to offer.
    void deleteRemovesTheSelectedRows() {
        QStringList offered;
        dialogs.user = [&](QDialog& d) {
            auto* t = d.findChild<QTableWidget*>("VPDTable");
            for (int r = 0; r < t->rowCount(); ++r) offered << t->item(r, 0)->text();
            t->selectRow(0);
            t->selectRow(2);
            return int(QDialog::Accepted);
        };
        hx::vpdDeleteKeywords(&parent, dialogs);
        QCOMPARE(offered, (QStringList{"V1", "V2", "YA"}));
        QCOMPARE(g.calls, (std::vector<std::string>{"delete V1", "delete YA"}));
        QCOMPARE(dialogs.boxTexts(), QStringList{"VPD_KEY_DELETED 2"});
    }

    void deleteWithoutWritableKeywords() {
        g.keys = {{"Name", "N"}, {"PN", "P"}};
        bool shown = false;
        dialogs.user = [&](QDialog&) {
            shown = true;
            return int(QDialog::Accepted);
        };
        hx::vpdDeleteKeywords(&parent, dialogs);
        QVERIFY(!shown);
        QCOMPARE(dialogs.boxTexts(), QStringList{"NO_DELETABLE_VPD_KEY"});
        QVERIFY(g.calls.empty());
    }
};

QTEST_MAIN(VpdDialogTest)
#include "vpddialog_test.moc"
