#include "naviengine/src/facade/DeviceIdentity.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace norvi::map::naviengine {

std::string DeviceIdentity::GenerateUUID() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    const uint64_t a = rng(), b = rng();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", unsigned(a >> 32),
                  unsigned((a >> 16) & 0xFFFF), unsigned((a & 0x0FFF) | 0x4000),
                  unsigned(((b >> 48) & 0x3FFF) | 0x8000),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return buf;
}

DeviceIdentity& DeviceIdentity::shared() {
    static DeviceIdentity identity = [] {
        DeviceIdentity d;
        d.visitId = GenerateUUID();
        return d;
    }();
    return identity;
}

}  // namespace norvi::map::naviengine
