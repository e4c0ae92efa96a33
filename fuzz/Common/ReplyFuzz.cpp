// Arbitrary bytes to every reader of server text in the common layer: geometry, escapes,
// Base64, and the suggestion, weather, geocoding and upgrade replies.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/Model/FeaturePoints.h"
#include "Common/Query/CMAPIService.h"
#include "Common/Query/QMGeoLocator.h"
#include "Common/Util/QMDataExtensions.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/VersionInfo.h"
#include "app/Queries/ZVWeather.h"
#include "fuzz/JsonShapeMutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // No decoder may make more points than there are characters.
    if (QMDecodeCoordinates(text).size() > size / 2 + 1) __builtin_trap();
    QMDecodeLevels(text);
    FeaturePoints plain(text, "P", text);
    plain.decodedPoints();
    plain.decodedLevels();
    stringByReplacingVodizIvaEscape(text);
    stringByUnescapingFullURLUsingEncoding(text);
    dataWithBase64EncodedString(text);
    dataWithHexString(text);
    CMTipsQuery::parseReply(text, {0, 1, 2, 9});
    QMGeoLocator::parseReply(text);
    const auto json = JSONObject(text);
    ZVWeatherQuery::parseReply(json);
    if (json) VersionInfo::fromJSON(*json);
    VersionInfo::unarchive(text);
    QMGetJSONString(text);
    return 0;
}
