// Arbitrary bytes as a pack's record file (the archive a download leaves beside its pack).
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/CityPack/NVMCityPack.h"
#include "fuzz/JsonShapeMutator.h"
#include "fuzz/app/FuzzSandbox.h"
#include "platform/ns/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::sandboxHome() + "/record.meta";
    if (!ns::files::writeAtomically(path, std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    const auto pack = NVMCityPack::desearializeFromFile(path, nullptr);
    if (!pack) return 0;
    pack->intVersion();
    pack->fullName();
    pack->description();
    return 0;
}
