// Arbitrary bytes read as a route reply and turned into the route model and its reply
// dictionary (read key by key and as a tree), and the dictionary built again from the model.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/Route/ZVPBParseTools.h"
#include "app/Route/ZVParseDriveInfo.h"
#include "naviengine/src/pb/route.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    com::norvi::proto::PathResult reply;
    if (!reply.ParseFromArray(data, static_cast<int>(size))) return 0;
    ZVPBParseTools::sharedInstance().parseFromPathResult(&reply);
    if (auto held = ZVParseDriveInfo::setDriveResultFromPBEngine(
            std::make_shared<const com::norvi::proto::PathResult>(reply))) {
        const auto routes = held->jsonResponse["response"]["Routes"]["Route"];
        for (Json::ArrayIndex i = 0; i < routes.size(); ++i) routes[i]["Segments"].isMember("x");
        held->jsonResponse.value();
    }
    if (auto info = ZVParseDriveInfo::setDriveResultFromPBEngine(&reply)) {
        info->jsonResponse = Json::Value();
        getJsonResponse(*info);
    }
    return 0;
}
