#include "tools/fakeapi/LogCollector.h"

#include "Common/Log/LogCodec.h"
#include "platform/ns/Json.h"

namespace tools {

size_t CollectorUploads::usageRecords() const {
    size_t n = 0;
    for (const auto& e : usage) n += e["l"].size();
    return n;
}

std::optional<Json::Value> unpackInfo(const std::string& info) {
    const auto json = logcodec::unpackPayload(info);
    if (!json) return std::nullopt;
    return ns::json::parse(*json);
}

std::optional<std::string> trafficMessageOf(const std::string& body) {
    const auto at = body.find("&pv=1&info=");
    if (body.rfind("pd=", 0) != 0 || at == std::string::npos) return std::nullopt;
    return body.substr(at + 11);
}

CollectorUploads readCollectorUploads(const std::vector<FakeApi::Seen>& seen) {
    CollectorUploads out;
    for (const auto& s : seen) {
        if (s.path != "/pv.gif" || s.method != "POST") continue;
        const std::string product = s.param("uigs_productid");
        if (product == "quilba_userlog_collector") {
            if (auto e = unpackInfo(s.param("info"))) out.usage.push_back(std::move(*e));
        } else if (product == "quilba_navigation_tracker") {
            if (auto e = unpackInfo(s.param("info"))) out.tracks.push_back(std::move(*e));
        } else if (product == "quilba_mobileloc_collector") {
            for (int k = 0; s.params.count("collection" + std::to_string(k)); ++k)
                if (auto c = unpackInfo(s.param("collection" + std::to_string(k))))
                    out.locations.push_back(std::move(*c));
        } else if (product == "quilba_traffic_collector") {
            if (auto m = trafficMessageOf(s.body)) out.traffic.push_back(std::move(*m));
        }
    }
    return out;
}

}  // namespace tools
