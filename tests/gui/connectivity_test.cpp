// The connectivity test's parts: the octet validator, the dialog's check and
// set-up, the link bytes, the echo request and reply, and real echoes on
// this machine: to the loopback addresses, and to an address the test makes
// silent in a network namespace of its own.
#include <QtTest>

#include <QLineEdit>

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "connectivity.h"
#include "contestdlg.h"
#include "ping.h"

namespace {

// The address of a test's own silent host and its near end (see silentHost).
constexpr char kNearEnd[] = "10.77.0.1";
constexpr char kSilentHost[] = "10.77.0.2";

bool run(const QString& command) { return std::system(command.toLocal8Bit().constData()) == 0; }

}  // namespace

class ConnectivityTest : public QObject {
    Q_OBJECT

    QString m_namespace;

private slots:
    void cleanupTestCase() {
        if (!m_namespace.isEmpty()) run(QStringLiteral("ip netns del %1 2>/dev/null").arg(m_namespace));
    }

    void octetFieldsTakeDigitsUpTo255() {
        IPValidator v(nullptr, 1);
        struct Case {
            const char* text;
            int pos;
            QValidator::State state;
        };
        const Case cases[] = {
            {"", 0, QValidator::Intermediate},   {"2", 1, QValidator::Intermediate},
            {"25", 2, QValidator::Intermediate}, {"255", 3, QValidator::Acceptable},
            {"256", 3, QValidator::Invalid},     {"300", 3, QValidator::Invalid},
            {"099", 3, QValidator::Acceptable},  {"a", 1, QValidator::Invalid},
            {"1x", 2, QValidator::Invalid},      {"999", 1, QValidator::Invalid},  // typed in front
            {"9-", 1, QValidator::Invalid},
        };
        for (const Case& c : cases) {
            QString text = QString::fromLatin1(c.text);
            int pos = c.pos;
            QCOMPARE(int(v.validate(text, pos)), int(c.state));
        }
        // As a user types into the field: the third digit of 256 is refused.
        QLineEdit edit;
        edit.setMaxLength(3);
        edit.setValidator(&v);
        QTest::keyClicks(&edit, "256");
        QCOMPARE(edit.text(), QString("25"));
        edit.clear();
        QTest::keyClicks(&edit, "255");
        QCOMPARE(edit.text(), QString("255"));
    }

    void anEmptyFieldKeepsTheDialogOpen() {
        ConTestDlgImpl dialog;
        QStringList boxes;
        dialog.critical = [&](const QString& text) { boxes << text; };
        for (int k = 1; k <= 4; ++k) dialog.ipEdit(k)->setText("10");
        dialog.ipEdit(3)->clear();
        dialog.show();
        dialog.accept();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains('3'), qPrintable(boxes[0]));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isVisible());
        dialog.ipEdit(3)->setText("1");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(boxes.size(), 1);
    }

    // The driver answers one byte per port, port A first.
    void linkBytesArePerPort() {
        const unsigned char twoPorts[] = {1, 4};
        QVERIFY(!hx::linkUpOnPort(twoPorts, 2, 0));
        QVERIFY(hx::linkUpOnPort(twoPorts, 2, 1));
        const unsigned char onePort[] = {4, 4};
        QVERIFY(hx::linkUpOnPort(onePort, 1, 0));
        QVERIFY2(!hx::linkUpOnPort(onePort, 1, 1), "nothing read past the answer");
    }

    void echoRequestAndReply() {
        uint8_t req[hx::kEchoRequestSize];
        hx::buildEchoRequest(req, 0x1234, 1000);
        QCOMPARE(int(req[0]), 8);
        QCOMPARE(int(req[1]), 0);
        QCOMPARE(hx::icmpChecksum(req, sizeof req), uint16_t(0));  // a valid checksum sums to 0
        QCOMPARE(QByteArray(reinterpret_cast<char*>(req + 12), 24), QByteArray(hx::kEchoText));
        QCOMPARE(hx::icmpChecksum(reinterpret_cast<const uint8_t*>("\x01"), 1), uint16_t(~1u));

        // A reply: the request turned round (type 0), after a 20-byte header.
        uint8_t reply[20 + hx::kEchoRequestSize] = {0x45};
        std::memcpy(reply + 20, req, sizeof req);
        reply[20] = 0;
        QCOMPARE(hx::decodeEchoMessage(reply + 20, sizeof req, 0x1234, 1007), 7);
        QVERIFY2(hx::decodeEchoMessage(reply + 20, sizeof req, 0x4321, 1007) == -1, "another process's echo");
        QVERIFY2(hx::decodeEchoMessage(req, sizeof req, 0x1234, 1007) == -1, "our own request");
        QVERIFY2(hx::decodeEchoMessage(reply + 20, 7, 0x1234, 1007) == -1, "too short");
        hx::buildEchoRequest(req, hx::pingIdentifier(), hx::pingTicks());
        std::memcpy(reply + 20, req, sizeof req);
        reply[20] = 0;
        QVERIFY(hx::decodeEchoReply(reply, sizeof reply) >= 0);
        reply[0] = 0x46;  // a 24-byte header moves the message
        QCOMPARE(hx::decodeEchoReply(reply, sizeof reply), -1);
        QCOMPARE(hx::decodeEchoReply(reply, 27), -1);
    }

    // The echo really travels on this host: every address of 127.0.0.0/8 is
    // this machine's own.
    void echoOnTheLoopback_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("raw socket") << int(hx::IcmpSocketKind::Raw);
        QTest::newRow("datagram socket") << int(hx::IcmpSocketKind::Datagram);
    }
    void echoOnTheLoopback() {
        QFETCH(int, kind);
        const auto k = hx::IcmpSocketKind(kind);
        const int fd = hx::openIcmpSocket(k);
        if (fd < 0) QSKIP(qPrintable(QStringLiteral("this process may not open the socket: %1").arg(strerror(errno))));
        close(fd);
        QStringList reports;
        auto report = [&](const std::string& t) { reports << QString::fromStdString(t); };
        QVERIFY2(hx::pingWith(k, "127.0.10.1", "127.0.10.1", 1000, report) >= 0, qPrintable(reports.join('\n')));
        QVERIFY2(hx::pingWith(k, "127.0.10.1", "127.0.0.1:7", 1000, report) >= 0, qPrintable(reports.join('\n')));
        QCOMPARE(hx::pingWith(k, "127.0.10.1", "no.such.name", 1000, report), int(hx::kPingUnresolved));
        QCOMPARE(hx::pingWith(k, nullptr, "127.0.0.1", 1000, report), int(hx::kPingNoAddress));
        // 10.77.0.1 is no address of this machine's (outside the test's
        // namespace): binding to it fails before anything is sent.
        QCOMPARE(hx::pingWith(k, kNearEnd, "127.0.0.1", 1000, report), int(hx::kPingBind));
        QVERIFY(reports.contains("unable to resolve."));
    }

    // A host that drops echo requests, in a namespace of the test's own: a
    // veth pair from this process's own network namespace to it. The ping
    // waits its time-out and says so; before the host is made silent the same
    // address answers, so it is the silence that fails the ping.
    void aSilentHostTimesOut() {
        if (geteuid() != 0) QSKIP("needs root (CAP_NET_ADMIN) for network namespaces");
        if (unshare(CLONE_NEWNET) != 0) QSKIP(qPrintable(QStringLiteral("unshare: %1").arg(strerror(errno))));
        m_namespace = QStringLiteral("npsilent%1").arg(getpid());
        const QString ns = m_namespace;
        const QStringList setup = {
            "ip link set lo up",
            "ip netns add " + ns,
            "ip link add npnear type veth peer name npfar",
            "ip link set npfar netns " + ns,
            "ip addr add " + QString(kNearEnd) + "/24 dev npnear",
            "ip link set npnear up",
            "ip netns exec " + ns + " ip addr add " + QString(kSilentHost) + "/24 dev npfar",
            "ip netns exec " + ns + " ip link set npfar up",
        };
        for (const QString& c : setup)
            if (!run(c)) QSKIP(qPrintable("network set-up failed: " + c));
        QStringList reports;
        auto report = [&](const std::string& t) { reports << QString::fromStdString(t); };
        int answered = -1;
        for (int i = 0; i < 5 && answered < 0; ++i) answered = hx::ping(kNearEnd, kSilentHost, 1000, report);
        QVERIFY2(answered >= 0, qPrintable(reports.join('\n')));
        QVERIFY(run("ip netns exec " + ns + " sysctl -qw net.ipv4.icmp_echo_ignore_all=1"));
        reports.clear();
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(hx::ping(kNearEnd, kSilentHost, 1000, report), int(hx::kPingTimedOut));
        QVERIFY(timer.elapsed() >= 900);
        QCOMPARE(reports, QStringList{"timed out."});
    }
};

QTEST_MAIN(ConnectivityTest)
#include "connectivity_test.moc"
