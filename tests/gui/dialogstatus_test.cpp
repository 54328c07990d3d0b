// The status box form: its slot shows the text it is given, whether it is
// called directly, through the meta-object (as a connected signal calls it)
// or on the busy box through the form's type, and it warns about nothing.
#include <QtTest>

#include <QLabel>

#include <memory>

#include "dialogstatus.h"

namespace {

QStringList g_warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) g_warnings << text;
}

}  // namespace

class DialogStatusTest : public QObject {
    Q_OBJECT

private slots:
    void init() { g_warnings.clear(); }

    void statusTextIsShown_data() {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("throughMetaObject");
        QTest::addColumn<QString>("text");
        QTest::newRow("form, direct") << false << false << QStringLiteral("Reading the VPD ...");
        QTest::newRow("form, as a slot") << false << true << QStringLiteral("Adapter 2 selected");
        QTest::newRow("form, empty text") << false << false << QString();
        QTest::newRow("busy box, as a slot") << true << true << QStringLiteral("Bitte warten");
    }
    void statusTextIsShown() {
        QFETCH(bool, busy);
        QFETCH(bool, throughMetaObject);
        QFETCH(QString, text);
        std::unique_ptr<StatusBox> box(busy ? new BusyStatusBox : new StatusBox);
        QCOMPARE(box->statusText(), QStringLiteral("status text"));  // the form's key until a text is given
        QtMessageHandler before = qInstallMessageHandler(keepWarnings);
        if (throughMetaObject)
            QVERIFY(QMetaObject::invokeMethod(box.get(), "setStatusText", Q_ARG(QString, text)));
        else
            box->setStatusText(text);
        qInstallMessageHandler(before);
        QCOMPARE(box->statusText(), text);
        auto* label = box->findChild<QLabel*>(QStringLiteral("textLabelStatusBox"));
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }
};

QTEST_MAIN(DialogStatusTest)
#include "dialogstatus_test.moc"
