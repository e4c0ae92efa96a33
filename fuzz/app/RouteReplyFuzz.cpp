// Arbitrary bytes read as a route reply and turned into the route model and its reply
// dictionary, and the dictionary built again from the model.
#include <cstddef>
#include <cstdint>

#include "app/Route/ZVPBParseTools.h"
#include "app/Route/ZVParseDriveInfo.h"
#include "naviengine/src/pb/route.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    com::norvi::proto::PathResult reply;
    if (!reply.ParseFromArray(data, static_cast<int>(size))) return 0;
    ZVPBParseTools::sharedInstance().parseFromPathResult(&reply);
    if (auto info = ZVParseDriveInfo::setDriveResultFromPBEngine(&reply)) {
        info->jsonResponse = Json::Value();
        getJsonResponse(*info);
    }
    return 0;
}
