// Module hxdglbt2 beyond the loopback run: the TCP segmentation test of the
// large-send engine (tests 104-106 and the segmentation slots of the wrap
// plug, port-to-port and repeater groups), the MSS snooping check and the
// transmit blast.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

enum HxDgSegError {
    HXDG_SEG_NO_STATUS = 900,  // no receive status, or a segment of length 0
    HXDG_SEG_LENGTH = 901,     // segment or normal frame of the wrong length
    HXDG_SEG_ACK = 902,
    HXDG_SEG_URG = 903,
    HXDG_SEG_PSH = 904,
    HXDG_SEG_RST = 905,
    HXDG_SEG_FIN = 906,
    HXDG_SEG_IP_SUM = 907,
    HXDG_SEG_TCP_SUM = 908,
    HXDG_SEG_ETH_HDR = 909,
    HXDG_SEG_IP_HDR = 910,
    HXDG_SEG_TCP_HDR = 911,
    HXDG_SEG_DATA = 912,
    HXDG_SEG_SEQUENCE = 913,
    HXDG_SEG_IP_ID = 914,
    HXDG_SEG_TIMER = 915,      // the segment wait's timer expired
    HXDG_MSS_SUM = 916,        // the MSS snooping frame's TCP checksum
    HXDG_MSS_UNCHANGED = 917,  // the MSS snooping frame's MSS came back as sent
    HXDG_BLAST_HW_ERROR = 943,
};

// The 12 bytes of the TCP pseudo header's fixed part the TCP header builder
// sums: both addresses (4 bytes each, as in the IP header).
struct HxDgTcpPseudo {
    const uint8_t* addresses;  // source, then destination
    uint32_t dataLength;       // data bytes behind the TCP header
};

// The test: 0 passed or skipped, 900-915, 959, or the board start's number.
int HxDgTcpSegTest(HxDgAdapterContext* ctx);
// Frames of total length near 1, 2 and 3 times a segment size on Tx queue t
// (0 async, 1 sync) of `port`.
int HxDgSegAlignTest(HxDgAdapterContext* ctx, int port, int t, uint8_t* tx, uint8_t* rx);
// One large frame of `length` data bytes (with `align`: the whole frame's
// length) cut into segments of `segment` bytes, checked as they return, then
// one plain 60-byte frame on the same queue.
int HxDgSendLargeSend(HxDgAdapterContext* ctx, int port, int t, uint32_t length, uint32_t segment, uint8_t bits,
                      uint8_t* tx, uint8_t* rx, int align);
// The segments of the large frame whose headers and data `eth`, `ip`, `tcp`
// and `data` point at, as port `rxPort` receives them into `rx`.
int HxDgCheckSegments(HxDgAdapterContext* ctx, int rxPort, const uint8_t* eth, const uint8_t* ip, const uint8_t* tcp,
                      const uint8_t* data, uint32_t length, uint32_t segment, uint8_t bits, uint8_t* rx,
                      int idIncrement);
// IPv4 header (20 + options bytes, random identification and options, its
// checksum); returns its length.
uint32_t HxDgBuildIpHdr(HxDgAdapterContext* ctx, uint32_t totalLength, uint32_t optLength, uint8_t protocol,
                        const uint8_t* source, const uint8_t* destination, uint8_t* buffer);
// TCP header (20 + options bytes) in front of its data; returns its length.
uint32_t HxDgBuildTcpHdr(HxDgAdapterContext* ctx, uint32_t optLength, uint16_t sourcePort, uint16_t destPort,
                         uint32_t sequence, uint32_t ack, uint8_t bits, uint16_t window, uint16_t urgent,
                         uint16_t ipTotalLength, const HxDgTcpPseudo& pseudo, uint8_t* buffer);

// A port's rings and receive settings for the segmentation test (rings of
// `ring` elements, loop `mode`).
void HxDgSegSetUpPort(HxDgAdapterContext* ctx, int port, uint32_t ring, uint32_t mode);

// The MSS snooping check on Tx queue t (0 async, 1 sync) of a port set up
// with HxDgSegSetUpPort: 0 (also when skipped), 900, 901, 916, 917 or 959.
// No test entry reaches it.
int HxDgMssSnoopTest(HxDgAdapterContext* ctx, int port, int t, uint8_t* tx, uint8_t* rx);

// The transmit blast on list elements: 0 (also when skipped), 943, 305, 959
// or the board start's number. No test entry reaches it.
int HxDgTxBlastTest(HxDgAdapterContext* ctx);
