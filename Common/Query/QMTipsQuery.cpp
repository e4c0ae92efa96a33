#include "Common/Query/QMTipsQuery.h"

#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMStringExtensions.h"

std::string QMTipsQuery::url() const {
    return stringByAddingPercentEscapesUsingEncoding(
        ServerHosts::searchEngineHost() + "/KeyWord/KeyWordClew?city=" + escape(city) +
        "&keyword=" + escape(keyword) + "&apptype=" + std::to_string(type) +
        "&type=1&cityflag=1&cb=_");
}

Tips QMTipsQuery::parseTips(const std::optional<Json::Value>& json) {
    Tips tips;
    if (!json) return tips;
    tips.input = QMJsonText(QMJsonMember(*json, "input"));
    tips.cities = QMJsonMember(*json, "cities");
    const Json::Value& list = QMJsonMember(*json, "keyword");
    if (!list.isArray()) return tips;
    for (const auto& entry : list) {
        const auto text = QMJsonText(entry);
        if (!text) continue;
        std::vector<std::string> parts;
        for (size_t start = 0;;) {
            const size_t at = text->find(',', start);
            parts.push_back(text->substr(start, at == std::string::npos ? at : at - start));
            if (at == std::string::npos) break;
            start = at + 1;
        }
        TipsKeyword k;
        k.name = parts[0];
        if (parts.size() > 1) k.city = parts[1];
        if (parts.size() > 2) k.district = parts[2];
        if (parts.size() > 3) {
            const size_t first = parts[3].find_first_not_of(" \t");
            if (first != std::string::npos) {
                const size_t last = parts[3].find_last_not_of(" \t");
                k.dataId = parts[3].substr(first, last - first + 1);
            }
        }
        tips.keywords.push_back(std::move(k));
    }
    return tips;
}

void QMTipsQuery::engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                                  const std::optional<Json::Value>& json) {
    if (auto d = tipsDelegate.lock()) d->tipsQueryDidFinishGetTips(*this, parseTips(json));
}

void QMTipsQuery::engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) {
    if (auto d = tipsDelegate.lock()) d->tipsQueryDidFailGetTipsWithError(*this, error);
}
