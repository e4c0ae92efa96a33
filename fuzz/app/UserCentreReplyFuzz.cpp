// Arbitrary bytes as the user centre's replies: the envelope's code and message, the account
// fields, the update check and the favourites download, read the way the request models read
// them once a reply is in.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/Favourites/ZVFavouritesSyncRequests.h"
#include "app/Favourites/ZVUserCenterRequest.h"
#include "fuzz/JsonShapeMutator.h"
#include "fuzz/app/FuzzSandbox.h"
#include "platform/ns/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::sandboxHome();
    const auto json = ns::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) return 0;
    auto logout = ZVBaseJsonRequestModel::make<ZVLogoutRequestModel>("t");
    logout->setJson(*json);
    logout->errCode();
    logout->errMsg();
    logout->err();
    auto login = ZVBaseJsonRequestModel::make<ZVLoginRequestModel>("u", "p");
    login->setJson(*json);
    login->userID();
    login->token();
    login->key();
    login->type();
    auto check = ZVBaseJsonRequestModel::make<ZVFavorSynCheckUpdateRequestModel>();
    check->setJson(*json);
    check->parserJSONData();
    auto download = ZVBaseJsonRequestModel::make<ZVFavorSynDownloadRequestModel>();
    download->setJson(*json);
    download->parserJSONData();
    download->receivedFrom();
    return 0;
}
