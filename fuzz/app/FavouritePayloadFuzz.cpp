// Arbitrary bytes as a favourite's stored payload archive: every payload class it may name,
// the record's conversions that read it, the upload item made from it, and the payload written
// back after an edit, which must read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesSyncRequests.h"
#include "fuzz/JsonShapeMutator.h"
#include "platform/ns/KeyedArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    favourite::unarchive(bytes);
    for (int type = -1; type <= ZVFavourite::kTravelBook + 1; ++type) {
        ZVFavourite f;
        f.type = decltype(f.type)(type);
        f.data = bytes;
        const auto payload = favourite::origin(f);
        favourite::coordinate(f);
        favourite::telephone(f);
        favourite::city(f);
        favourite::isHome(f);
        ZVFavorSynUploadRequestModel::dictionaryWithFavourite(f);
        if (payload && !ns::KeyedUnarchiver::unarchive(ns::KeyedArchiver::archivedData(*payload)))
            __builtin_trap();
    }
    return 0;
}
