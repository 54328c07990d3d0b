// The JSON description of a small test machine: adapters on bus 0, each in
// the slot of its device number with one cable text per port, and the host
// bridge. MAC and IP addresses and instance ids follow from the device and
// port numbers, so no two adapters of one machine share them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace machinejson {

struct Adapter {
    std::string name;
    uint32_t device;  // 2-9
    std::string chip;
    std::string phy;
    std::vector<std::string> cables;  // one per port
    std::string more = {};            // further keys of the adapter, JSON text starting with a comma
};

inline std::string machine(const std::vector<Adapter>& adapters) {
    std::string json = "{\"adapters\": [";
    for (size_t i = 0; i < adapters.size(); ++i) {
        const Adapter& a = adapters[i];
        const std::string dev = std::to_string(a.device);
        json += std::string(i ? "," : "") + "{\"name\": \"" + a.name + "\", \"bus\": 0, \"device\": " + dev +
                ", \"slot\": " + dev + ", \"chip\": \"" + a.chip + "\", \"ports\": [";
        for (size_t p = 0; p < a.cables.size(); ++p)
            json += std::string(p ? "," : "") + "{\"phy\": \"" + a.phy + "\", \"mac\": \"02:1D:5A:00:0D:" + dev +
                    std::to_string(p) + "\", \"cable\": \"" + a.cables[p] + "\"}";
        json += "], \"ip\": {\"address\": \"127.0.61." + dev +
                "\", \"mask\": \"255.0.0.0\"}, \"instanceId\": \"{6A1F3B20-1D0" + dev + "-4C00-9A00-00005A1D0000}\"" + a.more + "}";
    }
    return json + "], \"devices\": [{\"name\": \"host\", \"kind\": \"host-bridge\", \"bus\": 0, \"device\": 0, "
                  "\"vendor\": \"0x1C0A\", \"deviceId\": \"0x0100\"}]}";
}

}  // namespace machinejson
