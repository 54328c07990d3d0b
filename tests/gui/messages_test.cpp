// The texts behind the engine's codes: the message table, the button keys and
// the status texts.
#include <QtTest>

#include "engine/probeengine.h"
#include "messages.h"

// Needs no fixture: the functions under test take a code and return a text, so the rows share no
// state. Codes are cast to int because the columns are declared as int and Qt Test checks the type
// of each value.
class MessagesTest : public QObject {
    Q_OBJECT
private slots:
    void everyRowHoldsItsOwnCode();
    void messageKeys_data();
    void messageKeys();
    void buttonKeys_data();
    void buttonKeys();
    void statusTexts_data();
    void statusTexts();
};

void MessagesTest::everyRowHoldsItsOwnCode() {
    // The lookup indexes the table by code, so row k must be code k.
    for (int k = 0; k < 53; ++k) {
        // A row inserted or left out in the middle shifts all later ones, and this fails at the
        // first code that no longer matches.
        QCOMPARE(hx::kEngineMessageTable[k].code, k);
        // The pointer is tested before it is read, so a missing key fails the test instead of
        // crashing it. The row number is the failure message.
        QVERIFY2(hx::kEngineMessageTable[k].key && *hx::kEngineMessageTable[k].key, qPrintable(QString::number(k)));
    }
}

void MessagesTest::messageKeys_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("first") << int(HXDG_MSG_CONFIRM_EXT_REP) << QByteArray("CONFIRM_EXT_REP");
    QTest::newRow("loop cable") << int(HXDG_MSG_CONFIRM_LOOP_CABLE) << QByteArray("CONFIRM_LOOP_CABLE");
    QTest::newRow("last LED") << int(HXDG_MSG_IS_STAT_LED_OFF) << QByteArray("IS_STAT_LED_OFF");
    // Not every key is spelled like its code: this one has a blank and an exclamation mark, and
    // differs from LINK_DOWN below.
    QTest::newRow("link question") << int(HXDG_MSG_LINK_DOWN_ASK) << QByteArray("LINK DOWN!");
    // The blank at the end belongs to the key and must survive.
    QTest::newRow("trailing blank") << int(HXDG_MSG_REMOVE_AND_PLUG) << QByteArray("REMOVE_AND_PLUG ");
    QTest::newRow("link value") << int(HXDG_MSG_LINK_DOWN) << QByteArray("LINK_DOWN");
    QTest::newRow("monitor label") << int(HXDG_MSG_DELTA_COUNTER) << QByteArray("DELTA_COUNTER");
    QTest::newRow("last") << int(HXDG_MSG_COMM_FAILURE) << QByteArray("COMM_FAILURE");
    // The table ends at code 52, so 53 is the first that gets the fallback text with its number.
    QTest::newRow("one past the table") << 53 << QByteArray("Message 53 not found");
    // A lookup that checked only the upper end would read in front of the table here.
    QTest::newRow("negative") << -1 << QByteArray("Message -1 not found");
    QTest::newRow("large") << 1000 << QByteArray("Message 1000 not found");
}

void MessagesTest::messageKeys() {
    QFETCH(int, code);
    QFETCH(QByteArray, text);
    QCOMPARE(hx::engineMessageText(code), text);
    // The two functions differ outside the table: engineMessageKey() returns null for 53 or -1,
    // where engineMessageText() still returns a readable text.
    QCOMPARE(hx::engineMessageKey(code) != nullptr, code >= 0 && code <= 52);
}

void MessagesTest::buttonKeys_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("key");  // empty: no button
    // 0 stands for a button that isn't there, and codes outside the range are treated the same
    // way.
    QTest::newRow("none") << 0 << QByteArray();
    QTest::newRow("ok") << int(HXDG_BTN_OK) << QByteArray("OK_TEXT");
    QTest::newRow("cancel") << int(HXDG_BTN_CANCEL) << QByteArray("CANCEL_TEXT");
    QTest::newRow("yes") << int(HXDG_BTN_YES) << QByteArray("YES_TEXT");
    QTest::newRow("no") << int(HXDG_BTN_NO) << QByteArray("NO_TEXT");
    QTest::newRow("retry") << int(HXDG_BTN_RETRY) << QByteArray("RETRY_TEXT");
    QTest::newRow("wrap plug") << int(HXDG_BTN_WRAP_PLUG) << QByteArray("WRAP_PLUG_TEXT");
    QTest::newRow("repeater") << int(HXDG_BTN_EXT_REPEATER) << QByteArray("EXT_REPEATER_TEXT");
    QTest::newRow("above the codes") << 12 << QByteArray();
    QTest::newRow("negative") << -1 << QByteArray();
}

void MessagesTest::buttonKeys() {
    QFETCH(int, button);
    QFETCH(QByteArray, key);
    const char* got = hx::buttonKey(button);
    // A QByteArray made from a null pointer is empty, so rows without a button can be compared
    // too.
    QCOMPARE(QByteArray(got), key);
    // Tells null from an empty string, which the comparison above can't do.
    QCOMPARE(got == nullptr, key.isEmpty());
}

void MessagesTest::statusTexts_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");  // untranslated: the key itself
    QTest::newRow("ok") << int(HXDG_EVERYTHING_OK) << QStringLiteral("EVERYTHING_OK");
    QTest::newRow("no pci") << int(HXDG_NO_PCI_DEVICES_FOUND) << QStringLiteral("NO_PCI_DEVICES_FOUND");
    QTest::newRow("vpd read timeout") << int(HXDG_VPD_TIMEOUT) << QStringLiteral("VPD_TIMEOUT");
    // Reading and writing time out with different codes but share one text.
    QTest::newRow("vpd write timeout") << int(HXDG_VPD_WRITE_TIMEOUT) << QStringLiteral("VPD_TIMEOUT");
    QTest::newRow("vpd full") << int(HXDG_VPD_FULL) << QStringLiteral("VPD_FULL");
    QTest::newRow("last keyed") << int(HXDG_ADAPTER_ALREADY_SELECTED_BUT_NOT_DIAG)
                                << QStringLiteral("ADAPTER_ALREADY_SELECTED_BUT_NOT_DIAG");
    // A status without a key of its own gets the general error key, a blank and its number, here
    // 36.
    QTest::newRow("asf has no key") << int(HXDG_ASF_FIRMWARE_RUNNING) << QStringLiteral("ERROR_ERROR 36");
    // Negative values take the same path and keep their sign.
    QTest::newRow("negative") << -7 << QStringLiteral("ERROR_ERROR -7");
}

void MessagesTest::statusTexts() {
    QFETCH(int, status);
    QFETCH(QString, text);
    QCOMPARE(hx::engineStatusText(status), text);
}

QTEST_MAIN(MessagesTest)
#include "messages_test.moc"
