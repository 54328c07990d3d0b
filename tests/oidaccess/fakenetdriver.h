// A network driver for the tests: answers OIDs from a table, as a driver
// answers from its own state, and remembers every request it was sent. A
// failing request leaves kScribble over the output area, as a driver that
// fails halfway through its reply may, so that a caller's buffer can be seen
// to stay untouched.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "oidaccess/hxoiddevice.h"
#include "oidaccess/hxoidtable.h"
#include "platform/devio.h"
#include "platform/winerr.h"

struct SentRequest {
    uint32_t code;
    uint32_t oid;                // as sent, flag bits included
    uint32_t op;                 // the operation word of the request block the output area belongs to
    uint32_t outLen;
    std::vector<uint8_t> value;  // the output area as the driver found it
};

class FakeNetDriver : public plat::DeviceObject {
public:
    std::map<uint32_t, std::vector<uint8_t>> answers;  // by the OID as sent
    uint32_t failWith = 0;       // a system error number every request fails with
    uint32_t overstate = 0;      // bytes a broken driver claims beyond what it wrote
    bool throws = false;         // every request throws, as a driver with a bug may
    std::vector<SentRequest> sent;
    static constexpr uint8_t kScribble = 0xA5;

    uint32_t request(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                     uint32_t* returned) override {
        SentRequest s{code, 0, 0, outLen, {}};
        if (inLen >= 4) std::memcpy(&s.oid, in, 4);
        // Every request comes from the library, whose output area is the
        // data of its request block: the block's header precedes it.
        if (out) std::memcpy(&s.op, static_cast<uint8_t*>(out) - offsetof(HxOidAccessRequestBlock, Data), 4);
        if (out) s.value.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + outLen);
        sent.push_back(s);
        *returned = 0;
        uint32_t err = answer(code, s.oid, inLen, out, outLen, returned);
        if (err != plat::kErrSuccess && out) std::memset(out, kScribble, outLen);
        if (throws) throw std::runtime_error("driver fault");
        return err;
    }

private:
    uint32_t answer(uint32_t code, uint32_t oid, uint32_t inLen, void* out, uint32_t outLen, uint32_t* returned) {
        if (failWith || throws) return failWith ? failWith : plat::kErrGenFailure;
        if (code != hxoid::IOCTL_NDIS_QUERY_GLOBAL_STATS || inLen != 4) return plat::kErrInvalidParameter;
        auto it = answers.find(oid);
        if (it == answers.end()) return plat::kErrInvalidParameter;
        if (it->second.size() > outLen) return plat::kErrMoreData;
        std::memcpy(out, it->second.data(), it->second.size());
        *returned = uint32_t(it->second.size()) + overstate;
        return plat::kErrSuccess;
    }
};
