// Arbitrary bytes to the readers of place search, route, name search, city, bus and fare
// replies, and to the archive readers of the records they make.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/Query/CMEngineQuery.h"
#include "Common/Query/QMCityInfoQuery.h"
#include "Common/Query/QMTipsQuery.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/BusModels.h"
#include "app/Queries/DriveNavParser.h"
#include "app/Queries/DriveQuery.h"
#include "app/Queries/PoiSearch.h"
#include "fuzz/JsonShapeMutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto body = QMGetJSONString(text);
    const auto json = body ? JSONObject(*body) : std::nullopt;
    if (json) {
        if (auto page = PoiSearch().parseResultFromJson(json)) {
            page->bound();
            for (const auto& f : page->features) {
                f->coordinate();
                f->fullDataId();
            }
        }
        parseDriveNavResult(*json);
        parseDriveNavNameResult(json);
        QMCityInfoQuery::cityInfoFromReply(json);
        QMTipsQuery::parseTips(json);
        QMTaxiFeeQuery::parseTaxiFee(json);
        parseAroundBusStations(*json);
        parseBusLine(*json)->summary();
        parseBusTransfer(*json);
        parseBusTransferDetail(*json)->setSummaryRequestURL(text);
    }
    ns::KeyedUnarchiver::unarchive(text);
    return 0;
}
