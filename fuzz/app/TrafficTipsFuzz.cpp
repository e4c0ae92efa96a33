// Arbitrary bytes as the traffic tips reply, and as the tips library file it is stored in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Share/ZVTrafficTips.h"
#include "fuzz/JsonShapeMutator.h"
#include "platform/ns/Json.h"
#include "platform/ns/KeyedArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto json = ns::json::parse(text)) {
        ZVTrafficTipsUpdateRequestModel model;
        model.parserJSONData(*json);
        if (const auto library = model.library()) {
            library->isValid();
            for (int level = 0; level <= 6; ++level) library->tipsOfLevel(level);
        }
    }
    if (const auto stored = ns::KeyedUnarchiver::unarchive<ZVTrafficTipLibrary>(text)) {
        stored->isValid();
        for (int level = 0; level <= 6; ++level) stored->tipsOfLevel(level);
    }
    return 0;
}
