#include "Common/Query/CMAPIService.h"

#include <algorithm>
#include <cstdio>

#include "Common/Query/QMEngineRequest.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMDataExtensions.h"
#include "Common/Util/QMStringExtensions.h"
#include "platform/ns/Sandbox.h"

namespace {

struct Identity {
    std::string appID;
    std::string appKey;
    Json::Value commonParams{Json::objectValue};
};

Identity& identity() {
    static Identity* made = [] {
        auto* i = new Identity;
        platform::test::Sandbox::registerReset("api service", [i] { *i = Identity(); });
        return i;
    }();
    return *made;
}

std::string valueText(const Json::Value& v) {
    return QMJsonText(v).value_or("");
}

// A key or value as it may stand in the query: escaped as the whole address is, and also
// where a typed "&", "=", "#" or "+" would end the pair, start another or cut the address.
std::string queryPart(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '&' && c != '=' && c != '#' && c != '+') continue;
        out += stringByAddingPercentEscapesUsingEncoding(text.substr(run, i - run));
        out += c == '&' ? "%26" : c == '=' ? "%3D" : c == '#' ? "%23" : "%2B";
        run = i + 1;
    }
    out += stringByAddingPercentEscapesUsingEncoding(text.substr(run));
    return out;
}

}  // namespace

CMAPIService::CMAPIService(std::string url)
    : CMEngineQuery(std::move(url)), requestBaseURL_(ServerHosts::apiEngineHost()) {}

void CMAPIService::setAppID(const std::string& appID, const std::string& key) {
    identity().appID = appID;
    identity().appKey = key;
}

void CMAPIService::setAPIServiceCommonParams(const Json::Value& params) {
    identity().commonParams = params.isObject() ? params : Json::Value(Json::objectValue);
}

std::string CMAPIService::appID() {
    return identity().appID;
}
std::string CMAPIService::appKey() {
    return identity().appKey;
}
Json::Value CMAPIService::APIServiceCommonParams() {
    return identity().commonParams;
}

CMAPIService::Signed CMAPIService::build() const {
    const Identity& id = identity();
    // Later sources replace earlier ones; only the common and query parameters are written
    // into the address, the application id and post fields are signed alone.
    struct Param {
        std::string_view key;
        std::string value;
        bool inAddress;
    };
    std::vector<Param> all;
    all.reserve(16);
    auto put = [&all](std::string_view key, std::string value, bool inAddress) {
        for (auto& p : all) {
            if (p.key == key) {
                p.value = std::move(value);
                p.inAddress = inAddress || p.inAddress;
                return;
            }
        }
        all.push_back({key, std::move(value), inAddress});
    };
    put("appid", id.appID, false);
    for (auto it = id.commonParams.begin(); it != id.commonParams.end(); ++it) {
        const char* end = nullptr;
        const char* begin = it.memberName(&end);
        put(std::string_view(begin, size_t(end - begin)), valueText(*it), true);
    }
    if (queryParams_.isObject()) {
        for (auto it = queryParams_.begin(); it != queryParams_.end(); ++it) {
            const char* end = nullptr;
            const char* begin = it.memberName(&end);
            put(std::string_view(begin, size_t(end - begin)), valueText(*it), true);
        }
    }
    for (const auto& [k, v] : postParams()) put(k, v, false);
    // Plain byte order of the keys, as the servers sort them.
    std::sort(all.begin(), all.end(), [](const Param& a, const Param& b) { return a.key < b.key; });

    Signed out;
    out.address.reserve(256);
    out.signatureText.reserve(256);
    // The signature covers the values as typed; the address carries each one escaped on its
    // own, so that nothing a user types can add a parameter or cut off the signature.
    out.address = stringByAddingPercentEscapesUsingEncoding(requestBaseURL_ + requestURLPath_);
    out.signatureText = requestURLPath_;
    bool wrote = false;
    for (const auto& p : all) {
        out.signatureText += p.key;
        out.signatureText += p.value;
        if (p.inAddress) {
            out.address += wrote ? "" : "?";
            out.address += queryPart(p.key);
            out.address += '=';
            out.address += queryPart(p.value);
            out.address += '&';
            wrote = true;
        }
    }
    out.signatureText += id.appKey;
    if (!wrote) out.address += "?";
    const std::string sign = stringByGeneratingMD5HashUsingUpperCase(out.signatureText, true);
    out.address += "appid=" + queryPart(id.appID) + "&sign=" + sign;
    return out;
}

std::string CMAPIService::url() const {
    return build().address;
}

std::string CMAPIService::signatureText() const {
    return build().signatureText;
}

CMTipsQuery::CMTipsQuery() {
    setRequestURLPath("/tips/tip");
}

const std::vector<std::string>& CMTipsQuery::extensionNames() {
    static const std::vector<std::string> names = {"dataid", "city", "county",  "x",
                                                   "y",      "uid",  "catagory"};
    return names;
}

void CMTipsQuery::prepareForQuery() {
    Json::Value params(Json::objectValue);
    params["cs"] = "utf-8";
    if (key) params["key"] = *key;
    params["mod"] = mod;
    params["page"] = std::to_string(page) + "," + std::to_string(pageSize);
    if (city) params["city"] = *city;
    if (bound) params["bound"] = bound->description();
    if (!extensions.empty()) {
        std::string names;
        for (int i : extensions) {
            // An index outside the list names nothing the server knows.
            if (i < 0 || size_t(i) >= extensionNames().size()) continue;
            names += (names.empty() ? "" : ",") + extensionNames()[size_t(i)];
        }
        params["poiext"] = names;
    }
    setQueryParams(std::move(params));
}

void CMTipsQuery::queryWillBePerformed(net::Request& request) {
    // Identical suggestion requests within one run of the application are answered from memory.
    request.setDownloadCache(QMSessionDownloadCache(), net::CachePolicy::kUseAnyCached);
}

CMTipsQuery::Parsed CMTipsQuery::parseReply(const std::optional<std::string>& body,
                                            const std::vector<int>& extensions) {
    Parsed out;
    std::optional<Json::Value> json = body ? JSONObject(*body) : std::nullopt;
    if (!json || !json->isObject()) {
        // An unreadable body is a failure, not an empty list of suggestions.
        out.error = ns::Error(kCMQueryErrorDomain, kCMQueryErrorUnreadableReply);
        return out;
    }
    const int64_t code = QMJsonInt(QMJsonMember(*json, "code"));
    if (code != 0) {
        out.error = ns::Error(QMEngineErrorDomain, code);
        return out;
    }
    const Json::Value& results = QMJsonMember(QMJsonMember(*json, "response"), "results");
    if (!results.isArray() || results.empty()) return out;
    std::vector<CMTip> tips;
    tips.reserve(std::min<size_t>(results.size(), kCMMaxTips));
    std::vector<std::string_view> parts;
    for (const auto& entry : results) {
        if (tips.size() == kCMMaxTips) break;
        if (!entry.isString()) continue;
        const char* begin = nullptr;
        const char* end = nullptr;
        entry.getString(&begin, &end);
        parts.clear();
        std::string_view line(begin, size_t(end - begin));
        for (size_t start = 0;;) {
            const size_t at = line.find(',', start);
            parts.push_back(line.substr(start, at == std::string_view::npos ? at : at - start));
            if (at == std::string_view::npos) break;
            start = at + 1;
        }
        if (parts.size() < 2) continue;
        CMTip tip;
        const char letter = parts[0].empty() ? '\0' : parts[0][0];
        tip.type = letter == 'b' ? 3 : letter == 'c' ? 2 : letter == 't' ? 1 : 0;
        tip.caption = std::string(parts[1]);
        if (tip.type == 0) {
            // The server answers the asked fields in the order they were asked, after the
            // caption; a number the request left out takes no place, and a place beyond the
            // line gives no entry.
            size_t place = 2;
            for (int n : extensions) {
                if (n < 0 || size_t(n) >= extensionNames().size()) continue;
                if (place < parts.size()) tip.extensions[n] = std::string(parts[place]);
                ++place;
            }
        }
        tips.push_back(std::move(tip));
    }
    if (!tips.empty()) out.tips = std::move(tips);
    return out;
}

void CMTipsQuery::engineQueryDidFinish(CMEngineQuery&) {
    Parsed parsed = parseReply(responseString(), extensions);
    auto delegate = tipsDelegate.lock();
    if (!delegate) return;
    if (parsed.error) {
        delegate->tipsQueryDidResonseWithError(*this, *parsed.error);
    } else {
        delegate->tipsQueryDidResonseWithTips(*this, parsed.tips);
    }
}

void CMTipsQuery::engineQuery(CMEngineQuery&, const ns::Error& error) {
    if (auto delegate = tipsDelegate.lock()) delegate->tipsQueryDidResonseWithError(*this, error);
}
