// The connectivity test (test list entry 9998): the link check through the
// network driver, the dialog for the remote address, and the worker's ping
// job of up to eight echo requests from the adapter's address (ping.h). Its
// results come back as PingDoneEvent / PingCancelledEvent, which the test
// run shows (testrunping.cpp).
#pragma once
#include <QString>

#include <functional>

class HxDiagMainWindow;
class ConTestDlgImpl;

namespace hx {

class HxSubTestView;

class HxConnectivityTest {
public:
    explicit HxConnectivityTest(HxDiagMainWindow& window);

    // The list entry 9998 with this sub-test widget: false when it did not
    // start (the user was told why).
    bool start(HxSubTestView* widget);
    // The slot of the button and the menu entry.
    void connectivityTestSlot();

    const QString& source() const { return m_source; }
    const QString& mask() const { return m_mask; }
    const QString& destination() const { return m_destination; }

    // Tests replace these: the dialog's run (its exec()), the pause between
    // two link reads, and the critical box.
    std::function<int(ConTestDlgImpl& dialog)> runDialog;
    std::function<void(int ms)> pause;
    std::function<void(const QString& text)> critical;

    static constexpr int kLinkReads = 5;
    static constexpr int kLinkReadPauseMs = 1000;

private:
    bool linkIsUp();
    bool askDestination();

    HxDiagMainWindow& m_w;
    QString m_source, m_previousSource, m_mask, m_destination;
    char m_isStatic = 0;
};

// Whether the LINK_STATUS answer shows link on the port: the driver answers
// one byte per port, port A first; 4 is link up.
bool linkUpOnPort(const unsigned char* answer, unsigned length, int port);

}  // namespace hx
