// One ICMP echo from the adapter's address to a remote host: the
// connectivity test's ping, run by the worker. The request is 36 bytes (type
// 8, code 0, checksum, identifier, sequence 0, a millisecond time stamp and
// the 24-character text); only an echo reply (type 0) carrying our
// identifier counts as the answer: our own request, which a raw socket on
// this host sees too, and replies to other processes are passed over until
// the time-out.
//
// A raw ICMP socket needs CAP_NET_RAW; without it the ping uses an ICMP
// datagram socket (allowed by net.ipv4.ping_group_range), whose identifier
// the system chooses and whose replies come without their IPv4 header. When
// neither is allowed the report says so.
//
// Addresses are numeric only: a name would go to a name server, off this
// machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace hx {

constexpr size_t kEchoRequestSize = 36;
constexpr size_t kEchoReceiveSize = 64;
constexpr char kEchoText[] = "network diagnostics pkt.";  // 24 characters, sent without its NUL
constexpr int kPingSendTimeoutMs = 5000;

enum PingResult : int {
    kPingNoAddress = -1,
    kPingNoSocket = -3,
    kPingSocketOption = -4,
    kPingUnresolved = -5,
    kPingBind = -6,
    kPingSend = -7,
    kPingTimedOut = -8,
};

enum class IcmpSocketKind { Raw, Datagram };

// The Internet checksum: 16-bit words in host order (an odd last byte added
// as it is), carries folded twice, one's complement.
uint16_t icmpChecksum(const uint8_t* bytes, size_t length);

// The system's millisecond tick count (monotonic), cut to 32 bits.
uint32_t pingTicks();
// Low 16 bits of the process id: the identifier of a raw socket's echo.
uint16_t pingIdentifier();

void buildEchoRequest(uint8_t (&request)[kEchoRequestSize], uint16_t identifier, uint32_t stamp);

// The travel time in ms of an echo reply, or -1 when the bytes are no echo
// reply with this identifier. `icmp` starts at the ICMP header.
int decodeEchoMessage(const uint8_t* icmp, size_t length, uint16_t identifier, uint32_t now);
// The same for a reply that begins with its IPv4 header, with the process's
// identifier and the current tick count.
int decodeEchoReply(const uint8_t* reply, size_t length);

// Where the ping says why it failed (the program logs it); may be empty.
using PingReport = std::function<void(const std::string& text)>;

// Opens the socket of `kind` for ICMP; -1 with errno set when not allowed.
int openIcmpSocket(IcmpSocketKind kind);

// One echo: the travel time (>= 0) or a PingResult. `source` and
// `destination` are dotted addresses; a ":port" part of the destination is
// ignored. The raw socket is tried first, then the datagram socket.
int ping(const char* source, const char* destination, int timeoutMs, const PingReport& report);
// The same on one kind of socket only (the tests choose).
int pingWith(IcmpSocketKind kind, const char* source, const char* destination, int timeoutMs,
             const PingReport& report);

}  // namespace hx
