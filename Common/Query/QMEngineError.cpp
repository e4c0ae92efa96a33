#include "Common/Query/QMEngineError.h"

#include <vector>

namespace {

constexpr const char* kNothingFound = "抱歉，没有找到相关结果。";

std::vector<std::string> splitAtCommas(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(',', start);
        if (at == std::string::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

// Place searches send "place,keyword". A message without a comma is taken as the keyword.
std::string placeSearchSentence(const std::string& msg) {
    const auto parts = splitAtCommas(msg);
    const std::string keyword = parts.size() > 1 ? parts[1] : parts[0];
    const std::string place = parts.size() > 1 ? parts[0] : std::string();
    if (!place.empty()) return "抱歉，在 " + place + " 没有找到与 " + keyword + " 相关的结果。";
    return "抱歉，没有找到与 " + keyword + " 相关的结果。";
}

}  // namespace

QMEngineError::QMEngineError(const ns::Error& error) : errorId_(int32_t(error.code)) {
    const Json::Value& m = error.userInfo.isObject()
                               ? error.userInfo[kQMEngineErrorUserInfoKeyMessage]
                               : Json::Value::nullSingleton();
    if (m.isString()) msg_ = m.asString();
}

ns::Error QMEngineError::errorWithUserInfo(const ns::Dictionary& userInfo) const {
    ns::Dictionary info = userInfo.isObject() ? userInfo : ns::Dictionary(Json::objectValue);
    if (msg_) info[kQMEngineErrorUserInfoKeyMessage] = *msg_;
    return ns::Error(QMEngineErrorDomain, errorId_, std::move(info));
}

std::string QMEngineError::fullMessage() const {
    if (fatal_) return "发生未知错误。";
    const int id = errorId_;
    if ((id >= 100 && id <= 113) || id == 115)
        return msg_ ? placeSearchSentence(*msg_) : kNothingFound;
    switch (id) {
        case 201:
            return "抱歉, 在起点附近没有找到公交车站，请尝试更换查询词。";
        case 202:
            return "抱歉, 在终点附近没有找到公交车站，请尝试更换查询词。";
        case 203:
        case 210:
            return "抱歉，在起终点之间没有找到换乘线路。";
        case 205:
            return "抱歉, 该城市不支持公交查询。";
        case 206:
            return "抱歉，起终点距离过近，步行即可。";
        case 207:
        case 307:
            return "抱歉，没有找到与您输入的起点相关的信息，请尝试更换查询词。";
        case 208:
        case 308:
            return "抱歉，没有找到与您输入的终点相关的信息，请尝试更换查询词。";
        case 209:
        case 309:
            return "抱歉，服务器连接失败，请稍后重试。";
        case 211:
            return "抱歉，没有找到与您输入的起点（终点）相关的信息，请尝试更换查询词。";
        case 301:
            return "抱歉，起终点之间没有找到可通行的路线。";
        default:
            return msg_ ? *msg_ : kNothingFound;
    }
}

std::string QMEngineError::description() const {
    return "[id: " + std::to_string(errorId_) + ", message: " + (msg_ ? *msg_ : "(null)") + "]";
}
