// List-element queues: taking the controller's status elements.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdglet2_int.h"

namespace {

// Takes the elements the controller writes to the status ring, one per call, and turns them into
// values in host byte order. Both readers go through nextStatus and share LeStatusGet, so an
// element taken by one is gone for the other. They return 1 when nothing is waiting; after a 0 the
// caller must look at the flags to learn which outputs were filled.
uint16_t swap16(uint16_t v) { return uint16_t(v << 8 | v >> 8); }

// The element at LeStatusGet once the controller has handed it over (OWN
// set): the engine takes it by clearing OWN.
bool nextStatus(HxDgAdapterContext* ctx, HxDgListElem* out) {
    if (ctx->LeStatusSize == 0 || ctx->LeStatusRing == 0) return false;
    // LeStatusGet is an element index, so the pointer moves in steps of whole elements.
    HxDgListElem* e = reinterpret_cast<HxDgListElem*>(HxDgPtr(ctx->LeStatusRing)) + ctx->LeStatusGet;
    // Without OWN the slot holds nothing new, and the read position stays put for the next call.
    if (!(e->Opcode & HXDG_LE_OWN)) return false;
    e->Opcode &= uint8_t(~HXDG_LE_OWN);
    *out = *e;
    ctx->LeStatusGet = uint16_t((ctx->LeStatusGet + 1) % ctx->LeStatusSize);
    return true;
}

// The byte order of the controller's fields: data words and the receive and
// transmit-index lengths differ from the host in mode 1, VLAN tags and
// checksums in mode 2.
struct Fields {
    uint32_t data;
    uint16_t length;
    uint16_t vlan;
    uint16_t csumLow, csumHigh;
};

// The VLAN tag comes from the length field and the checksums from the halves of the data word.
// Outside mode 1, Addr 0x11223344 gives csumLow 0x4433 and csumHigh 0x2211, while data stays as it
// is.
Fields fieldsOf(HxDgAdapterContext* ctx, const HxDgListElem& e) {
    const int mode = HxDgLeSwapMode(ctx);
    const uint8_t op = e.Opcode & 0x7F;
    Fields f{e.Addr, e.Length, e.Length, uint16_t(e.Addr), uint16_t(e.Addr >> 16)};
    if (mode == 1) {
        f.data = __builtin_bswap32(f.data);
        if (op == HXDG_LE_ST_RX || op == HXDG_LE_ST_TXIDX) f.length = swap16(f.length);
    } else {
        f.vlan = swap16(f.vlan);
        f.csumLow = swap16(f.csumLow);
        f.csumHigh = swap16(f.csumHigh);
    }
    return f;
}

// The flags of each status element kind.
struct Kind {
    uint8_t opcode;
    uint32_t flags;
};
constexpr Kind kKinds[] = {
    {HXDG_LE_ST_RX, HXDG_LE_ST_F_RX},
    {HXDG_LE_ST_TSTAMP, HXDG_LE_ST_F_TSTAMP},
    {HXDG_LE_ST_VLAN, HXDG_LE_ST_F_VLAN},
    {HXDG_LE_ST_TSTAMP_VLAN, HXDG_LE_ST_F_TSTAMP | HXDG_LE_ST_F_VLAN},
    {HXDG_LE_ST_CSUM, HXDG_LE_ST_F_CSUM},
    {HXDG_LE_ST_HASH, HXDG_LE_ST_F_HASH},
    {HXDG_LE_ST_VLAN_CSUM, HXDG_LE_ST_F_VLAN | HXDG_LE_ST_F_CSUM},
    {HXDG_LE_ST_TXIDX, HXDG_LE_ST_F_TXIDX},
};
uint32_t kindOf(uint8_t opcode) {
    for (const Kind& k : kKinds)
        if (k.opcode == (opcode & 0x7F)) return k.flags;
    // An opcode missing from the table yields no flags; its element has been consumed all the
    // same.
    return 0;
}

template <typename T>
void put(T* out, T v) {
    // Callers pass null for the values they don't want.
    if (out) *out = v;
}

}  // namespace

int HxDgLeGetStatus(HxDgAdapterContext* ctx, uint32_t* status, uint32_t* timeStamp, uint16_t* length, uint16_t* vlan,
                    uint16_t* csum1, uint16_t* csum2, uint8_t* control, uint32_t* flags) {
    HxDgListElem e;
    if (!nextStatus(ctx, &e)) return 1;
    const Fields f = fieldsOf(ctx, e);
    switch (e.Opcode & 0x7F) {
    case HXDG_LE_ST_RX:
        put(length, f.length);
        put(status, f.data);
        break;
    case HXDG_LE_ST_TSTAMP:
        put(timeStamp, f.data);
        break;
    case HXDG_LE_ST_TSTAMP_VLAN:
        put(timeStamp, f.data);
        put(vlan, f.vlan);
        break;
    case HXDG_LE_ST_VLAN:
        put(vlan, f.vlan);
        break;
    case HXDG_LE_ST_CSUM:
        put(csum1, f.csumLow);
        put(csum2, f.csumHigh);
        break;
    case HXDG_LE_ST_HASH:
        // The hash shares the timeStamp output; only the flags tell the two apart.
        put(timeStamp, f.data);
        break;
    case HXDG_LE_ST_VLAN_CSUM:
        put(vlan, f.vlan);
        put(csum1, f.csumLow);
        put(csum2, f.csumHigh);
        break;
    // Transmit-index and unknown elements fill no value here, yet the call still returns 0 with
    // control and flags set.
    default:
        break;
    }
    if (control) *control = e.Ctrl;
    if (flags) *flags = kindOf(e.Opcode);
    return 0;
}

int HxDgLeGetTxIndex(HxDgAdapterContext* ctx, int port, uint16_t* first, uint16_t* second, uint32_t* flags) {
    HxDgListElem e;
    if (!nextStatus(ctx, &e)) return 1;
    // An element of another kind is used up: its flags are reported, its contents are dropped, and
    // first and second stay unchanged.
    if ((e.Opcode & 0x7F) != HXDG_LE_ST_TXIDX) {
        const uint32_t kind = kindOf(e.Opcode);
        if (flags) *flags = kind;
        return 0;
    }
    const Fields f = fieldsOf(ctx, e);
    // Four 12-bit indices are packed into 48 bits. With w 0xAB123456 and h 0x789C, port 0 gets
    // 0x123 and 0x456. Port 1 gets 0x789 and 0xCAB, the latter joined from the low four bits of h
    // and the top byte of w.
    const uint32_t w = f.data, h = f.length;
    if (port == 0) {
        put(first, uint16_t((w >> 12) & 0xFFF));
        put(second, uint16_t(w & 0xFFF));
    } else {
        put(first, uint16_t((h >> 4) & 0xFFF));
        put(second, uint16_t((w >> 24) + ((h & 0xF) << 8)));
    }
    if (flags) *flags = HXDG_LE_ST_F_TXIDX;
    return 0;
}

void HxDgLeDumpStatus(HxDgAdapterContext* ctx) {
    if (ctx->LeStatusRing == 0) return;
    const uint8_t* b = HxDgPtr(ctx->LeStatusRing);
    // Shows at most ten elements from the start of the ring, not from LeStatusGet, and takes none
    // of them.
    const unsigned n = ctx->LeStatusSize < 10 ? ctx->LeStatusSize : 10;
    for (unsigned i = 0; i < n; ++i) {
        HxDgPrint(ctx, "LE %d: ", int(i));
        for (unsigned k = 0; k < 8; ++k) HxDgPrint(ctx, "0x%02x ", unsigned(b[i * 8 + k]));
        HxDgPrint(ctx, "\n");
    }
}
