// Arbitrary bytes as a favourite's stored payload archive: every payload class it may name,
// and the record's conversions that read it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "fuzz/JsonShapeMutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    favourite::unarchive(bytes);
    for (int type = -1; type <= ZVFavourite::kTravelBook + 1; ++type) {
        ZVFavourite f;
        f.type = decltype(f.type)(type);
        f.data = bytes;
        favourite::origin(f);
    }
    return 0;
}
