#include "app/Queries/ReplyValues.h"

#include <cstdlib>

#include "Common/Util/JsonAccess.h"

namespace replyvalue {

std::string text(const Json::Value& dict, const char* key) {
    return QMJsonText(QMJsonMember(dict, key)).value_or("");
}

int64_t integer(const Json::Value& dict, const char* key) {
    return QMJsonInt(QMJsonMember(dict, key));
}

double real(const Json::Value& dict, const char* key) {
    return QMJsonDouble(QMJsonMember(dict, key));
}

bool flag(const Json::Value& dict, const char* key) {
    return QMJsonBool(QMJsonMember(dict, key));
}

int64_t intOf(std::string_view text) {
    // strtoll needs a terminated text; list parts are short.
    const std::string s(text);
    return std::strtoll(s.c_str(), nullptr, 10);
}

double doubleOf(std::string_view text) {
    const std::string s(text);
    return std::strtod(s.c_str(), nullptr);
}

std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> out;
    for (size_t start = 0;;) {
        const size_t hit = text.find(at, start);
        if (hit == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, hit - start));
        start = hit + 1;
    }
}

std::vector<const Json::Value*> elements(const Json::Value& v) {
    std::vector<const Json::Value*> out;
    if (v.isObject()) {
        out.push_back(&v);
    } else if (v.isArray()) {
        out.reserve(v.size());
        for (const auto& e : v) out.push_back(&e);
    }
    return out;
}

std::shared_ptr<FeaturePoints> featurePoints(const Json::Value& object) {
    const auto txt = QMJsonText(QMJsonMember(object, "txt"));
    const auto levels = QMJsonText(QMJsonMember(object, "levels"));
    auto points = std::make_shared<FeaturePoints>(levels.value_or(""), text(object, "type"),
                                                  txt.value_or(""));
    if (!txt) points->setRawPoints(std::nullopt);
    if (!levels) points->setRawLevels(std::nullopt);
    if (!QMJsonText(QMJsonMember(object, "type"))) points->setType(std::nullopt);
    return points;
}

}  // namespace replyvalue
