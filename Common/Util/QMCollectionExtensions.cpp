#include "Common/Util/QMCollectionExtensions.h"

std::optional<Json::Value> objectForKeyWithNilForNull(const Json::Value& dict,
                                                      const std::string& key) {
    if (!dict.isObject() || !dict.isMember(key) || dict[key].isNull()) return std::nullopt;
    return dict[key];
}

void setObjectIfNotNil(Json::Value& dict, const std::optional<Json::Value>& value,
                       const std::optional<std::string>& key) {
    if (!value || !key) return;
    dict[*key] = *value;
}

std::optional<Json::Value> arrayForKey(const Json::Value& dict, const std::string& key) {
    if (!dict.isObject() || !dict.isMember(key) || dict[key].isNull()) return std::nullopt;
    const Json::Value& v = dict[key];
    if (v.isArray()) return v;
    Json::Value list(Json::arrayValue);
    list.append(v);
    return list;
}

std::optional<std::string> stringByJoinWithDelimiter(const std::vector<std::string>& items,
                                                     const std::string& delimiter) {
    if (items.empty()) return std::nullopt;
    std::string out = items.front();
    for (size_t i = 1; i < items.size(); ++i) out += delimiter + items[i];
    return out;
}
