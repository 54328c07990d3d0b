// The MAC and PHY register check (test 2): the registers of each port's MAC
// and then those of port A's PHY, bit by bit through the register check
// engine, the PHY's reset values and its identifier.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "engine/frame/hxdgcheckreg.h"

struct HxDgAdapterContext;

// The family bit a row's selection mask must hold.
constexpr uint16_t HXDG_XREG_FAMILY_XMAC = 1;
constexpr uint16_t HXDG_XREG_FAMILY_GMAC = 8;

// Errors of its own besides CheckReg's.
enum HxDgXregError {
    HXDG_XREG_ERR_PHY_TYPE = 112,  // port A's PHY type has no check list
    HXDG_XREG_ERR_PHY_ID = 113,    // the PHY answers with another identifier
};

// The register definitions of each family (177 in all) and the check lists,
// each ended by a row with a null definition.
constexpr size_t kHxDgXmacRegDefs = 95;
constexpr size_t kHxDgGmacRegDefs = 26;
constexpr size_t kHxDgXmPhyRegDefs = 11;
constexpr size_t kHxDgBcPhyRegDefs = 21;
constexpr size_t kHxDgGmPhyRegDefs = 24;
constexpr size_t kHxDgXmacRegRows = 92;
constexpr size_t kHxDgGmacRegRows = 26;
constexpr size_t kHxDgXmPhyRegRows = 11;
constexpr size_t kHxDgBcPhyRegRows = 25;
constexpr size_t kHxDgGmPhyRegRows = 22;

extern const HxDgRegDef HxDgXmacRegDefs[kHxDgXmacRegDefs];
extern const HxDgRegDef HxDgGmacRegDefs[kHxDgGmacRegDefs];
extern const HxDgRegDef HxDgXmPhyRegDefs[kHxDgXmPhyRegDefs];
extern const HxDgRegDef HxDgBcPhyRegDefs[kHxDgBcPhyRegDefs];
extern const HxDgRegDef HxDgGmPhyRegDefs[kHxDgGmPhyRegDefs];
extern const HxDgRegCheckRow HxDgXmacRegList[kHxDgXmacRegRows + 1];
extern const HxDgRegCheckRow HxDgGmacRegList[kHxDgGmacRegRows + 1];
extern const HxDgRegCheckRow HxDgXmPhyRegList[kHxDgXmPhyRegRows + 1];
extern const HxDgRegCheckRow HxDgBcPhyRegList[kHxDgBcPhyRegRows + 1];
extern const HxDgRegCheckRow HxDgGmPhyRegList[kHxDgGmPhyRegRows + 1];

// The PHY identifiers expected in PHY register 2 of port A.
constexpr uint16_t kHxDgXmPhyId = 0xD41C;
constexpr uint16_t kHxDgBcPhyId = 0x0020;
constexpr uint16_t kHxDgGmPhyId = 0x0141;

// 0, or the last error found: 100, 101, 110, 111 from CheckReg, 112, 113.
// With StopOnError the walk ends at the first error and a MAC error skips
// the PHY check. A cancel before the MAC walk or a PHY row ends it with 0.
int32_t HxDgMacRegCheck(HxDgAdapterContext* ctx);
