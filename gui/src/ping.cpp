/*
 * Sends one ICMP echo request and turns the answer into a travel time, or a failure into a
 * negative code with a text for the caller's report. ping() finds out which kind of socket the
 * system allows and passes the work to pingWith(), which sets the time-outs, binds the source,
 * sends, and then reads until a reply is accepted or the time is up. The request carries its own
 * sending tick, so the decoders need only the reply and the current tick, and no record of sent
 * requests is kept.
 */
#include "ping.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace hx {

namespace {

constexpr uint8_t kEchoReplyType = 0;
constexpr uint8_t kEchoRequestType = 8;

// The attribute lets the compiler check the arguments against the format; the format is parameter
// 2 and its values start at 3.
void say(const PingReport& report, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say(const PingReport& report, const char* format, ...) {
    if (!report) return;
    // vsnprintf cuts a longer message to 255 characters and its NUL.
    char text[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    report(text);
}

// Copies the bytes because p may be unaligned for a 16-bit read. The value stays in the machine's
// own byte order.
uint16_t readU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t readU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
timeval asTimeval(int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

// Closes the socket however the ping ends.
struct Socket {
    int fd;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

// No byte swapping is needed as long as the result is also stored in host order, because this sum
// gives the same bytes either way.
uint16_t icmpChecksum(const uint8_t* bytes, size_t length) {
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2) sum += readU16(bytes + i);
    if (i < length) sum += bytes[i];
    // The first fold can itself carry, hence the second: 0x2FFFF becomes 0x10001, then 0x10002,
    // whose low half 0x0002 is inverted to 0xFFFD.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return uint16_t(~sum);
}

// The count wraps after about 49.7 days. Callers subtract two ticks as unsigned values, which
// stays right across the wrap: 0x10 minus 0xFFFFFFF0 is 32 ms.
uint32_t pingTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

uint16_t pingIdentifier() { return uint16_t(getpid() & 0xFFFF); }

// Clearing the buffer first leaves the sequence number at zero and the checksum field at zero, as
// the sum requires. The text starts at byte 12 and its 24 characters end exactly at byte 36.
void buildEchoRequest(uint8_t (&request)[kEchoRequestSize], uint16_t identifier, uint32_t stamp) {
    std::memset(request, 0, sizeof request);
    request[0] = kEchoRequestType;
    request[1] = 0;
    std::memcpy(request + 4, &identifier, 2);
    std::memcpy(request + 8, &stamp, 4);
    std::memcpy(request + 12, kEchoText, sizeof kEchoText - 1);
    // Comes last, since any later change to the request would make the sum wrong.
    const uint16_t sum = icmpChecksum(request, sizeof request);
    std::memcpy(request + 2, &sum, 2);
}

int decodeEchoMessage(const uint8_t* icmp, size_t length, uint16_t identifier, uint32_t now) {
    // Twelve bytes are the 8-byte ICMP header and the 4-byte time stamp, all that is read below.
    if (!icmp || length < 12) return -1;
    if (icmp[0] != kEchoReplyType || icmp[1] != 0) return -1;
    if (readU16(icmp + 4) != identifier) return -1;
    // A stamp of 1000 read at tick 1040 gives 40. A stamp later than now wraps to a huge number,
    // such as 0xFFFFFFFB for 5 ms ahead, and is refused.
    const uint32_t travel = now - readU32(icmp + 8);
    return travel > 0x7FFFFFFFu ? -1 : int(travel);
}

int decodeEchoReply(const uint8_t* reply, size_t length) {
    if (!reply || length < 1) return -1;
    // The low half of the first byte counts 32-bit words: 0x45 means version 4 and a header of 5 *
    // 4 = 20 bytes. Options make it longer, so the ICMP part has no fixed offset.
    const size_t h = size_t(reply[0] & 0x0F) * 4;
    if ((reply[0] >> 4) != 4 || h < 20 || length < h + 8) return -1;
    return decodeEchoMessage(reply + h, length - h, pingIdentifier(), pingTicks());
}

int openIcmpSocket(IcmpSocketKind kind) {
    return socket(AF_INET, (kind == IcmpSocketKind::Raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_CLOEXEC, IPPROTO_ICMP);
}

int pingWith(IcmpSocketKind kind, const char* source, const char* destination, int timeoutMs,
             const PingReport& report) {
    if (!source) {
        say(report, "source address is NULL.");
        return kPingNoAddress;
    }
    if (!destination) {
        say(report, "destination address is NULL.");
        return kPingNoAddress;
    }
    std::string host(destination);
    host = host.substr(0, host.find(':'));

    // From here on each return closes the descriptor through the destructor.
    Socket s{openIcmpSocket(kind)};
    if (s.fd < 0) {
        say(report, "WSASocket() failed.");
        return kPingNoSocket;
    }
    const timeval receive = asTimeval(timeoutMs);
    if (setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) != 0) {
        say(report, "failed to set recv timeout (%d).", errno);
        return kPingSocketOption;
    }
    const timeval send = asTimeval(kPingSendTimeoutMs);
    if (setsockopt(s.fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) != 0) {
        say(report, "failed to set send timeout (%d).", errno);
        return kPingSocketOption;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) {
        say(report, "unable to resolve.");
        return kPingUnresolved;
    }
    sockaddr_in from{};
    from.sin_family = AF_INET;
    if (inet_pton(AF_INET, source, &from.sin_addr) != 1 ||
        bind(s.fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        say(report, "bind(%s) error=%d.", source, errno);
        return kPingBind;
    }
    // A datagram socket's identifier is its local port, chosen by the system.
    uint16_t identifier = pingIdentifier();
    if (kind == IcmpSocketKind::Datagram) {
        sockaddr_in bound{};
        socklen_t len = sizeof bound;
        if (getsockname(s.fd, reinterpret_cast<sockaddr*>(&bound), &len) == 0) identifier = ntohs(bound.sin_port);
    }
    uint8_t request[kEchoRequestSize];
    buildEchoRequest(request, identifier, pingTicks());
    const ssize_t sent = sendto(s.fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (sent < 0) {
        say(report, "ping(), sendto failed. err=%d", errno);
        return kPingSend;
    }
    if (size_t(sent) < sizeof request) say(report, "couldn't write all bytes.");

    // Everything but our reply is passed over until the time-out.
    const uint32_t start = pingTicks();
    for (;;) {
        // The remaining time is worked out anew for each read, so unrelated packets cannot prolong
        // the wait: 300 ms into a 1000 ms limit, the next read gets 700. Leaving at zero also
        // matters because a zero SO_RCVTIMEO means waiting without limit.
        const uint32_t spent = pingTicks() - start;
        if (spent >= uint32_t(timeoutMs)) break;
        const timeval left = asTimeval(int(uint32_t(timeoutMs) - spent));
        setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &left, sizeof left);
        uint8_t reply[kEchoReceiveSize];
        sockaddr_in peer{};
        socklen_t peerLen = sizeof peer;
        const ssize_t got = recvfrom(s.fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&peer), &peerLen);
        if (got < 0) {
            // A signal only interrupted the read; the loop goes on with the time that is left.
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            say(report, "recvfrom failed: %d\n.", errno);
            return kPingTimedOut;
        }
        // Messages from other hosts are dropped before decoding, whatever identifier they carry.
        if (peer.sin_addr.s_addr != to.sin_addr.s_addr) continue;
        const int travel = kind == IcmpSocketKind::Raw
                               ? decodeEchoReply(reply, size_t(got))
                               : decodeEchoMessage(reply, size_t(got), identifier, pingTicks());
        if (travel >= 0) return travel;
    }
    say(report, "timed out.");
    return kPingTimedOut;
}

int ping(const char* source, const char* destination, int timeoutMs, const PingReport& report) {
    // This socket is only a probe and is closed again; pingWith() opens its own.
    const int raw = openIcmpSocket(IcmpSocketKind::Raw);
    if (raw >= 0) {
        close(raw);
        return pingWith(IcmpSocketKind::Raw, source, destination, timeoutMs, report);
    }
    // Saved now because the second attempt may overwrite errno, and the report names both reasons.
    const int rawErrno = errno;
    const int datagram = openIcmpSocket(IcmpSocketKind::Datagram);
    if (datagram >= 0) {
        close(datagram);
        return pingWith(IcmpSocketKind::Datagram, source, destination, timeoutMs, report);
    }
    say(report,
        "no ICMP socket: a raw socket needs CAP_NET_RAW (%s), an ICMP datagram socket a group in "
        "net.ipv4.ping_group_range (%s).",
        std::strerror(rawErrno), std::strerror(errno));
    return kPingNoSocket;
}

}  // namespace hx
