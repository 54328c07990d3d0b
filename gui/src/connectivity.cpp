/*
 * Checks that an adapter has link, obtains a remote address and queues a ping job for the worker.
 * The button's slot goes through the test run's ordinary start, while start() works in a fixed
 * order: link, address, cursor, job. The link check holds up the caller between reads, whereas the
 * ping's outcome arrives later, so true from start() means queued, not passed. Source and
 * destination survive between starts, which lets a looping run skip the dialog and another run
 * offer the former address.
 */
#include "connectivity.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <QTreeWidget>

#include "contestdlg.h"
#include "dialogboxes.h"
#include "enginecalls.h"
#include "log.h"
#include "logoutput.h"
#include "mainwindow.h"
#include "messages.h"
#include "testrun.h"
#include "worker.h"

namespace hx {

namespace {
constexpr uint32_t kOidLinkStatus = 0xFF010127;
constexpr unsigned char kLinkUp = 4;
constexpr int kEventsMs = 100;
}  // namespace

bool linkUpOnPort(const unsigned char* answer, unsigned length, int port) {
    // The sign is tested before the cast, as -1 would turn into a huge unsigned. With a one-byte
    // answer, port 1 is past the end and reads as no link.
    return port >= 0 && unsigned(port) < length && answer[port] == kLinkUp;
}

HxConnectivityTest::HxConnectivityTest(HxDiagMainWindow& window) : m_w(window) {
    runDialog = [](ConTestDlgImpl& dialog) { return dialog.exec(); };
    pause = [](int ms) { QThread::msleep(ms); };
    critical = [this](const QString& text) {
        showBox(&m_w, QMessageBox::Critical, m_w.programTitle(), text, windowText("OK_TEXT"));
    };
}

// Five reads one second apart; link on port A, or on port B of a two-port
// adapter, is enough.
bool HxConnectivityTest::linkIsUp() {
    HxOidAccessDevice* device = engine().OpenAdapter();
    if (!device) {
        m_w.ask({QStringLiteral("OPEN_ADAPTER_FAILED_NO_DRIVER_OR_DISABLED"), HXDG_BTN_OK, 0, 0});
        return false;
    }
    for (int read = 1; read <= kLinkReads; ++read) {
        unsigned char answer[256] = {};
        uint32_t length = sizeof answer;
        if (engine().GetInfoByOid(device, kOidLinkStatus, answer, &length) != 0) {
            m_w.ask({QStringLiteral("QUERY_OID_LINK_STATE_FAILED"), HXDG_BTN_OK, 0, 0});
            engine().CloseAdapter(device);
            return false;
        }
        // linkUpOnPort() relies on this length to bound its index, so a driver reporting more than
        // the buffer holds is cut to 256.
        if (length > sizeof answer) length = sizeof answer;
        if (linkUpOnPort(answer, length, 0) || (m_w.portCount() == 2 && linkUpOnPort(answer, length, 1))) {
            engine().CloseAdapter(device);
            return true;
        }
        // No wait follows the last read: five reads have four pauses, so a missing link takes at
        // least four seconds to report.
        if (read == kLinkReads) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventsMs);
        pause(kLinkReadPauseMs);
    }
    m_w.ask({QStringLiteral("LINK_IS_DOWN"), HXDG_BTN_OK, 0, 0});
    engine().CloseAdapter(device);
    return false;
}

// The dialog: the network part of the address (mask octets of 255) is fixed,
// the rest is asked for; a destination asked before for the same source is
// offered again.
bool HxConnectivityTest::askDestination() {
    // Saved before being overwritten below: the old destination is offered only if the source is
    // unchanged since the last call.
    m_previousSource = m_source;
    const char* address = engine().GetIPAddress(0, &m_isStatic);
    const char* mask = engine().GetSubnetMask(0);
    m_source = address ? QString::fromLatin1(address) : QString();
    m_mask = mask ? QString::fromLatin1(mask) : QString();
    const QStringList src = m_source.split(QLatin1Char('.'));
    const QStringList msk = m_mask.split(QLatin1Char('.'));
    if (m_source.isEmpty() || m_mask.isEmpty() || src.size() != 4 || msk.size() != 4) {
        critical(windowText("ERROR_NO_IP_ADDR_OR_SUBNET_MASK"));
        return false;
    }
    ConTestDlgImpl dialog(&m_w);
    auto& f = dialog.form();
    QLabel* ipLabels[] = {f.textIP1, f.textIP2, f.textIP3, f.textIP4};
    QLabel* maskLabels[] = {f.textMask1, f.textMask2, f.textMask3, f.textMask4};
    for (int k = 0; k < 4; ++k) {
        ipLabels[k]->setText(src[k]);
        maskLabels[k]->setText(msk[k]);
    }
    for (int k = 1; k <= 4; ++k) {
        QLineEdit* edit = dialog.ipEdit(k);
        if (msk[k - 1] == QLatin1String("255")) {
            edit->setText(src[k - 1]);
            edit->setReadOnly(true);
            // With mask octets 255, 255, 255, 0 the focus moves on to field 4, which starts at
            // "0". A fourth octet of 255 leaves its field enabled though read-only, and has no
            // next field: ipEdit(5) would index past its array.
            if (k <= 3) {
                edit->setEnabled(false);
                dialog.ipEdit(k + 1)->setFocus();
            }
        } else {
            edit->setText(QStringLiteral("0"));
        }
    }
    const QStringList remembered = m_destination.split(QLatin1Char('.'));
    if (!m_destination.isEmpty() && m_source == m_previousSource && remembered.size() == 4)
        for (int k = 1; k <= 4; ++k) dialog.ipEdit(k)->setText(remembered[k - 1]);
    if (runDialog(dialog) != QDialog::Accepted) return false;
    QStringList octets;
    for (int k = 1; k <= 4; ++k) octets << dialog.ipEdit(k)->text();
    m_destination = octets.join(QLatin1Char('.'));
    return true;
}

bool HxConnectivityTest::start(HxSubTestView* widget) {
    if (!linkIsUp()) return false;
    m_w.showTestPage();
    const bool reuse = m_w.form().LoopInfiniteTests->isChecked() && !m_destination.isEmpty();
    if (!reuse && !askDestination()) return false;
    // Set before the job is queued, so it is already active when results come; without a worker
    // none will come, and it is reset below.
    m_w.testRun().cursor().setActive(true);
    const QByteArray argument = (m_source + QLatin1Char('-') + m_destination).toLatin1();
    const QString text = windowText("START_NETWORK_CONNECT_TEST %1").arg(m_w.cardLabelText());
    m_w.log().logMessage(text);
    m_w.output().appendOutput(QLatin1Char('\n') + text + QLatin1Char('\n'));
    if (HxWorkerThread* worker = m_w.worker()) {
        worker->append(kPingJob, widget, argument);
    } else {
        m_w.testRun().cursor().setActive(false);
        return false;
    }
    return true;
}

void HxConnectivityTest::connectivityTestSlot() {
    QTreeWidget* list = m_w.form().TestCasesListView;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        // The entry is found by the number in its item data, not by position. It is made current
        // and shown before StartTestSlot(), which takes no argument saying which test to run.
        if (item->data(0, Qt::UserRole).toInt() != kConnectivityEntry) continue;
        m_w.showTestPage();
        list->setCurrentItem(item);
        m_w.testRun().showTestCase(kConnectivityEntry);
        m_w.testRun().StartTestSlot();
        return;
    }
    critical(windowText("TESTITEM_NOT_FOUND"));
}

}  // namespace hx
