// The peek and poke commands of the interpreter on the selected adapter:
// PCI configuration space (offsets AND 0xFFF, through the operating-system
// layer), registers (through the register accessors, offsets AND 0x3FFF),
// the PCI Express PHY registers and the second-generation queue pointers;
// the buffer RAM by quad words, the PHY registers and the GMAC statistics
// counters (hxdgpeek_phy.cpp).
// Each prints through the context's Print; without it nothing is printed
// and nothing is read that only served the printing.
#pragma once

#include "engine/frame/command.h"

void HxDgCmdCrb(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdCrw(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdCrd(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdCwb(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdCww(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdCwd(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdInb(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdInw(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdInd(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdOutb(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdOutw(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdOutd(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdRpexregs(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdT2dumpq(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdSra(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdRrqw(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdWrqw(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdDrqw(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdRphy(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdWphy(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdRphyregs(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdDmib(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
