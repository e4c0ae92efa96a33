// Arbitrary bytes as the answer to a favourites upload: each kind's answers are matched with
// the records that were sent and applied to them (ids, versions, names, route details).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesSyncRequests.h"
#include "fuzz/JsonShapeMutator.h"
#include "fuzz/app/FuzzSandbox.h"
#include "platform/ns/Json.h"

namespace {

std::shared_ptr<ZVFavourite> sent(std::shared_ptr<ZVFavourite> f, const char* id) {
    f->dataId = id;
    f->caption = id;
    f->cloudId = std::string("c-") + id;
    f->flag = ZVFavourite::kChanged;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::sandboxHome();
    const auto json = ns::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) return 0;
    auto upload = ZVBaseJsonRequestModel::make<ZVFavorSynUploadRequestModel>();
    upload->uploadingPois = {sent(ZVFavouritePoi{}.favourite(), "p1"),
                             sent(ZVFavouritePoi{}.favourite(), "p2")};
    upload->uploadingMarkers = {sent(ZVFavouriteMarker{}.favourite(), "m1")};
    upload->uploadingMyplaces = {sent(ZVFavouriteMyPlace{}.favourite(), "home")};
    upload->setJson(*json);
    upload->parserJSONData();
    upload->uploadedFavors();
    upload->uploadedAddresses();
    upload->uploadedLines();
    for (const auto& f : upload->uploadedFavors()) favourite::origin(*f);
    return 0;
}
