// A PCI function's configuration space as declared registers: each row gives
// the register's place, width, reset value, the bits software may write, the
// bits a 1 clears (status bits), and an action that runs after a write that
// touches it. Bytes no row declares are reserved: they read 0 and ignore
// writes. Functions are built from tables of rows (cfglayout.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace sim {

// Work a register does when written, besides storing the writable bits.
enum class CfgAction : uint8_t {
    None,
    // Power state field of the power-management control register: a state
    // the capabilities word says the function lacks (D1, D2) is ignored.
    PowerState,
    // VPD address register: writing it starts an EEPROM transfer of the data
    // register's four bytes, a read with the flag (bit 15) clear, a write with
    // it set; the flag flips when the transfer is done.
    VpdAddress,
};

struct CfgReg {
    uint16_t offset;
    uint8_t width;  // 1, 2 or 4 bytes
    uint32_t reset;
    uint32_t writable;
    uint32_t clearOnOne;
    CfgAction action;
};

// The function's VPD EEPROM, reached through the VPD capability.
class VpdStore {
public:
    virtual ~VpdStore() = default;
    virtual uint32_t read32(uint32_t address) = 0;
    // False when the cells did not take the value for good (the non-volatile
    // copy could not be written): the transfer then does not complete.
    virtual bool write32(uint32_t address, uint32_t value) = 0;
    // An EEPROM that no longer answers: a transfer started on it never
    // completes, so the flag stays as software wrote it.
    virtual bool hung() const { return false; }
    // An EEPROM whose write protection does not work takes writes into its
    // protected part too.
    virtual bool ignoresProtection() const { return false; }
};

// The device behind the configuration space: whether the chip keeps its
// configuration over D3hot -> D0 (the others reset it, as a reset of the
// function would), told of every change of power state (its register window
// does not answer in D3), and of every configuration cycle the host runs (a
// target access on the bus: the status bits a parity error it was told to
// force there raises). Called under the bus lock, so an implementation takes
// no lock that a register access holds.
class FunctionUnit {
public:
    virtual ~FunctionUnit() = default;
    virtual bool keepsSetupOverD3() const = 0;
    virtual void powerStateChanged(unsigned state) = 0;
    virtual uint16_t targetCycle(uint16_t command) = 0;
};

class ConfigSpace {
public:
    explicit ConfigSpace(uint32_t size = 256);

    // Declares a register and gives it its reset value.
    void declare(const CfgReg& reg);
    void declare(const std::vector<CfgReg>& regs);
    void attachVpd(VpdStore* store) { vpd_ = store; }
    // Power data by data select 0-7 (D0-D3 consumed, then dissipated), in
    // tenths of a watt (data scale 1); 0 reads scale 0.
    void attachPower(FunctionUnit* unit, const std::array<uint8_t, 8>& data) {
        power_ = unit;
        powerData_ = data;
    }

    uint32_t size() const { return uint32_t(bytes_.size()); }
    // Configuration cycles: false (and nothing done) for a range outside the space.
    bool read(uint32_t offset, uint8_t* dst, uint32_t len) const;
    bool write(uint32_t offset, const uint8_t* src, uint32_t len);
    // A configuration cycle from the host reaches the function (before its read or write).
    void targetCycle();

    // The device's own view: values without masks or actions.
    uint32_t value(uint32_t offset, unsigned width) const;
    void setValue(uint32_t offset, unsigned width, uint32_t v);
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void runAction(const CfgReg& reg, uint32_t before);

    std::vector<uint8_t> bytes_, writable_, clearOnOne_;
    std::vector<int16_t> regAt_;  // row index per byte, -1 for reserved bytes
    std::vector<CfgReg> regs_;
    uint32_t protectedWrite(uint32_t address, uint32_t value) const;
    void resetHeader();
    VpdStore* vpd_ = nullptr;
    FunctionUnit* power_ = nullptr;
    std::array<uint8_t, 8> powerData_{};
};

}  // namespace sim
