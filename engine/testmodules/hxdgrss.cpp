// Test 2002: the receive-side-scaling hash unit of list-element adapters.
// Each port gets a 16-byte key and hashing in its receive queue; twelve
// frames go through the MAC loop (five address pairs as plain IPv4 and as
// TCP over IPv4, and two frames that are no IPv4 at all), and every hash
// status element must carry the Toeplitz hash of its frame under the key.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgcsum.h"
#include "engine/testmodules/hxdgfeat.h"

namespace {

using namespace hxge;

enum { kNoStatus = 161, kWrongHash = 625 };

constexpr uint32_t kKeep4Flag = 0x2000;  // ChipFlags word 1: received frames keep their FCS
constexpr uint32_t kStatusBurst = 0x40000000;
constexpr uint32_t kNoStatusSec = 5;
constexpr uint32_t kMinRing = 128;
constexpr uint32_t kHashOn = 0x8000;  // receive queue "BMU CSR"
constexpr uint32_t kMaxFrame = 1514, kMinFrame = 60;
constexpr int kFrames = 12;

// The first 16 bytes of the sample key of the published RSS verification example.
constexpr uint8_t kKey[16] = {0x6d, 0x5a, 0x56, 0xda, 0x25, 0x5b, 0x0e, 0xc2,
                              0x41, 0x67, 0x25, 0x3d, 0x43, 0xa3, 0x8f, 0xb0};

struct Vector {
    uint8_t source[4];
    uint16_t sourcePort;
    uint8_t destination[4];
    uint16_t destinationPort;
};
const Vector kVectors[5] = {
    {{66, 9, 149, 187}, 2794, {161, 142, 100, 80}, 1766},
    {{199, 92, 111, 2}, 14230, {65, 69, 140, 83}, 4739},
    {{24, 19, 198, 95}, 12898, {12, 22, 207, 184}, 38024},
    {{38, 27, 205, 30}, 48228, {209, 142, 163, 6}, 2217},
    {{153, 39, 163, 191}, 44251, {202, 188, 127, 2}, 1303},
};
// What the published example lists for the pairs: IPv4, then TCP over IPv4;
// the two frames that are no IPv4 frames get no hash (or 0).
constexpr uint32_t kExpected[kFrames] = {0x323e8fc2, 0x51ccc178, 0xd718262a, 0xc626b0ea, 0xd2d0a5de, 0x5c2b394a,
                                         0x82989176, 0xafc7327f, 0x5d1809c5, 0x10e828a2, 0, 0};

void trace(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
}
void be16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v >> 8);
    at[1] = uint8_t(v);
}

// The key into the port's four registers, four key bytes each with the
// first of them in bits 31-24: bytes 0-3 in Key 3, 12-15 in Key 0.
void writeKey(HxDgAdapterContext* ctx, int port) {
    for (uint32_t r = 0; r < 4; ++r) {
        const uint8_t* k = kKey + 4 * (3 - r);
        const uint32_t v = uint32_t(k[0]) << 24 | uint32_t(k[1]) << 16 | uint32_t(k[2]) << 8 | k[3];
        HxWr32(ctx, portReg(kRssKey0 + 4 * r, port), v);
    }
}

uint32_t buildFrame(HxDgAdapterContext* ctx, int port, int i) {
    const Vector& v = kVectors[i < 10 ? i / 2 : 4];
    uint8_t* frame = HxDgPtr(ctx->PatternArea);
    uint32_t size = HxDgRandNext(ctx) % kMaxFrame;
    if (size < kMinFrame) size = kMinFrame;
    HxDgFillPattern(frame, size);
    const bool tcp = i < 10 && (i & 1);
    const uint16_t type = i < 10 ? 0x0800 : 0x0000;
    if (ctx->AdvancedPrint) {
        HxDgPrint(ctx, "INFO Pkt %d, Waiting for hash value %x \n", i, kExpected[i]);
        HxDgPrint(ctx, "INFO srcport %d destport %d srcaddr %d.%d.%d.%d destaddr %d.%d.%d.%d \n", v.sourcePort,
                  v.destinationPort, v.source[0], v.source[1], v.source[2], v.source[3], v.destination[0],
                  v.destination[1], v.destination[2], v.destination[3]);
        HxDgPrint(ctx, "INFO: PROTOCOL_IP = 0x%x; TcpProtId = 0x%x \n ", type, tcp ? 6 : 0);
    }
    uint32_t at = HxDgRssEthHeader(ctx, port, type, frame);
    if (i < 11) {
        at += HxDgRssIpHeader(ctx, 0, 0, tcp ? 6 : 0, v.source, v.destination, frame + at);
        HxDgRssTcpHeader(ctx, 0, v.sourcePort, v.destinationPort, v.source, v.destination, frame + at);
    }
    return size;
}

// Waits for the frame's receive status; every hash element on the way must
// carry the expected value.
int receive(HxDgAdapterContext* ctx, uint32_t size, uint32_t expected) {
    uint32_t received = 0;
    while (received < size) {
        uint32_t irq = kStatusBurst, hwe = 0;
        HxDgWaitIrq(ctx, kNoStatusSec, &irq, &hwe);
        if (irq & kStatusBurst) {
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "Timeout waiting for the status burst interrupt!\n");
            trace(ctx, kNoStatus);
            return kNoStatus;
        }
        uint32_t status = 0, value = 0, flags = 0;
        uint16_t length = 0;
        uint8_t control = 0;
        while (HxDgLeGetStatus(ctx, &status, &value, &length, nullptr, nullptr, nullptr, &control, &flags) == 0) {
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "INFO: Flags = %d \n", int(flags));
            if ((flags & HXDG_LE_ST_F_HASH) && value != expected) {
                HxDgPrint(ctx, "Found %x, wanted %x\n", value, expected);
                trace(ctx, kWrongHash);
                return kWrongHash;
            }
            if (flags & HXDG_LE_ST_F_RX) received += length;
        }
    }
    return 0;
}

int runPort(HxDgAdapterContext* ctx, int port, uint32_t ring, bool keep4, int ports) {
    HxMacPromiscMode(ctx, ctx, port, 1);
    HxMacSetRxCmd(ctx, ctx, port, keep4 ? 2 : 1);
    HxWr32(ctx, portReg(kBmuCsr, port), kHashOn);
    writeKey(ctx, port);
    HxDgLeInitPort(ctx, port, ring, ring, ring, 3 * ring);
    for (int i = 0; i < kFrames; ++i) {
        const uint32_t size = buildFrame(ctx, port, i);
        HxDgLePutRxBuf(ctx, port, ctx->DmaArea, keep4 ? size + 4 : size, 0, 0);
        HxDgLePutTxPacket(ctx, port, 1, ctx->PatternArea, size, 0, 0, 0, 0, 0, 0);
        if (int r = receive(ctx, size, kExpected[i])) return r;
        HxDgProgress(ctx, (i + 1) * (port + 1) * 100 / (ports * kFrames));
    }
    HxDgLeReset(ctx);
    return 0;
}

int body(HxDgAdapterContext* ctx, int, int) { return HxDgRssHashTest(ctx); }

struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_RSS_HASH, body); }
} g_install;

}  // namespace

uint32_t HxDgRssEthHeader(HxDgAdapterContext* ctx, int port, uint16_t type, uint8_t* frame) {
    for (uint32_t i = 0; i < 6; ++i) frame[i] = frame[6 + i] = HxRd8(ctx, kMacAddr + uint32_t(port) * 8 + i);
    be16(frame + 12, type);
    return 14;
}

uint32_t HxDgRssIpHeader(HxDgAdapterContext* ctx, uint32_t payload, uint32_t options, uint8_t protocol,
                         const uint8_t* source, const uint8_t* destination, uint8_t* at) {
    if (options > 40) options = 40;
    const uint32_t words = (options + 3) / 4, length = 20 + 4 * words;
    std::memset(at, 0, length);
    at[0] = uint8_t(0x40 | (5 + words));
    be16(at + 2, length + payload);
    at[9] = protocol;
    std::memcpy(at + 12, source, 4);
    std::memcpy(at + 16, destination, 4);
    for (uint32_t i = 0; i < options; ++i) at[20 + i] = uint8_t(HxDgRandNext(ctx));
    be16(at + 10, HxDgInetChecksum(at, length, 0));
    return length;
}

uint32_t HxDgRssTcpHeader(HxDgAdapterContext* ctx, uint32_t options, uint16_t sourcePort, uint16_t destinationPort,
                          const uint8_t* source, const uint8_t* destination, uint8_t* at) {
    if (options > 40) options = 40;
    std::memset(at, 0, 28);
    be16(at, sourcePort);
    be16(at + 2, destinationPort);
    at[12] = 0x50;
    for (uint32_t i = 0; i < options; ++i) at[20 + i] = uint8_t(HxDgRandNext(ctx));
    // The checksum over the pseudo header and the segment; nothing checks it.
    uint8_t pseudo[12] = {};
    std::memcpy(pseudo, source, 4);
    std::memcpy(pseudo + 4, destination, 4);
    pseudo[9] = 6;
    be16(pseudo + 10, 20 + options);
    be16(at + 16, HxDgInetChecksum(at, 20 + options, HxDgInetChecksum(pseudo, 12, 0xFFFF)));
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Source Port is %d \n", sourcePort);
    return 20 + options;
}

int HxDgRssHashTest(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "RSS Hash test ...");
    if (!ctx->IsT2) {
        HxDgPrint(ctx, "skipped\n");
        return 0;
    }
    uint32_t ring = HxDgParaGet("LoopDescCnt");
    if (ring < kMinRing) ring = kMinRing;
    const int32_t loopPort = int32_t(HxDgParaGet("LoopPort"));
    int32_t mode = int32_t(HxDgParaGet("LoopMode"));
    if (mode < 1) mode = HXDG_LOOP_MAC;
    if (mode != HXDG_LOOP_MAC) {
        HxDgPrint(ctx, " skipped (not supported LoopMode %d)\n", int(mode));
        return 0;
    }
    const int ports = int(portCount(ctx));
    const bool one = loopPort >= 0 && loopPort < ports;
    HxDgInitIo(ctx);
    HxDgRandSeed(ctx, HxDgOsTimeSec());
    HxDgStartBrd(ctx, HXDG_LOOP_MAC, one ? loopPort : -1, 1, 0, 0);
    const uint32_t fit = HxDgLeFitRing(ctx, one ? 1u : uint32_t(ports), ring, 8, 3);
    if (fit) ring = fit;
    const bool keep4 = (ctx->ChipFlags[1] & kKeep4Flag) != 0;
    for (int p = one ? loopPort : 0; p < (one ? loopPort + 1 : ports); ++p)
        if (int r = runPort(ctx, p, ring, keep4, ports)) return r;
    HxDgProgress(ctx, 100);
    HxDgPrint(ctx, " o.k.\n");
    return 0;
}
