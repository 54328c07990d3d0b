// The wake-up logic of GMAC adapters: pattern RAM, WOL registers, PME in
// configuration space (test 1501), and the operator-guided PME test (1502,
// 1503, hxdgpow_pme.cpp). The pattern routines serve the ASF loopback test too.
#pragma once
#include <stdint.h>

#include "engine/probeengine.h"

struct HxDgAdapterContext;

int HxDgWolTest(HxDgAdapterContext* ctx);
// 0 (also when the operator cancelled: the cancel flag is set), 574-578, 580.
int HxDgPmeTest(HxDgAdapterContext* ctx);

// The operator's step, asked through the program's question (it has no
// console to press a key on). OK is passed on to the operating-system layer
// (a machine whose cables follow the operator re-plugs them); any other
// answer sets the cancel flag and gives false.
bool HxDgOperatorDid(HxDgAdapterContext* ctx, HxDgMessageCode question);

// The operator pulls the cable (the wake-up unit's control at `wolRegs`
// armed for the link change first); a link the PHY still sees has them pull
// and plug it again, after clearing the PME status it raised meanwhile
// ("Link is still up - PME ignored"). False when an answer was not OK.
bool HxDgOperatorPullsCable(HxDgAdapterContext* ctx, uint32_t wolRegs, int port);

// List elements: waits for the receive status of a frame sent back, up to
// `seconds` per status interrupt (the transmit report comes first). 0 with
// the received length, or 578 after printing `noIrq` (no status interrupt
// at all) or `noStatus` (no receive status among the elements).
int HxDgWaitRxStatus(HxDgAdapterContext* ctx, uint32_t seconds, const char* noIrq, const char* noStatus,
                     uint32_t* length);

// The port's WOL register block (0x0F20 + port x 0x80 + WolRegOffset).
uint32_t HxDgWolRegs(const HxDgAdapterContext* ctx, int port);
// 0 / 1: every word of the port's pattern RAM written with its offset and read back.
int HxDgPatternRamInit(HxDgAdapterContext* ctx, int port);
// 0 / 1: bit 8 of configuration 0x4C set or cleared, and read back.
int HxDgPmeEnable(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int on);
void HxDgPatternRamWrite(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, uint32_t offset, uint32_t low,
                         uint32_t high);
void HxDgPatternRamRead(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, uint32_t offset, uint32_t* low,
                        uint32_t* high);
// 0 / 1: pattern `id` of `length` bytes (at most 128) with its 16-byte mask, read back.
int HxDgWolPatternWrite(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, uint32_t id, uint32_t length,
                        const uint8_t* mask, const uint8_t* pattern);
void HxDgWolPatternRead(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, uint32_t id, uint32_t length,
                        uint8_t* mask, uint8_t* pattern);
// 1 ok / 0: all 128 entries written with (low, high) and read back.
int HxDgPatternRamFill(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, uint32_t low, uint32_t high);
