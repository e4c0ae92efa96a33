#include "app/Share/ZVShareTexts.h"

#include "app/Kit/ZVToastView.h"
#include "app/Share/ZVShareCenter.h"
#include "platform/ns/Notification.h"

namespace ZVShareTexts {

std::string failureToast(int64_t code) {
    switch (code) {
        case -107:
            return "正在发布，请等待";
        case -106:
        case 13:
        case 67:
        case 20017:
        case 20019:
            return "不能重复分享哦";
        case -1009:
        case 10009:
        case 10010:
            return "网络不给力哦";
        case 1001:
        case 10002:
        case 10003:
        case 10004:
            return "sorry，服务器连接失败，请稍后重试";
        default:
            return kFailed;
    }
}

bool dropsAuthorisation(int64_t code) {
    return code == 21315 || code == 21327 || code == 21332;
}

void showResult(int platform, const ns::Error* failure) {
    if (!failure) {
        ZVToastView::showToast(kSucceeded, kResultToastSeconds, ui::Point{0, 0}, 1);
        return;
    }
    if (dropsAuthorisation(failure->code)) {
        ns::Dictionary info(Json::objectValue);
        info[kBindPlatformKey] = platform;
        ns::NotificationCenter::defaultCenter().post(kNotificationUnbind, nullptr, info);
    }
    ZVToastView::showToast(failureToast(failure->code), kResultToastSeconds, ui::Point{0, 0}, 1);
}

std::string weiXinText(const std::string& content, const std::string& link) {
    std::string text = content;
    const std::string tag = std::string("[") + kProductName + "]";
    if (const auto at = text.find(tag); at != std::string::npos) text.resize(at);
    if (link.empty()) return text;
    if (auto at = text.find(link); at != std::string::npos) {
        // Back over the one UTF-8 character in front of the link.
        while (at > 0) {
            --at;
            if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) break;
        }
        text.resize(at);
    }
    return text;
}

size_t editorLength(const std::string& utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string appStoreURL(const std::string& installUrl) {
    std::string url = installUrl;
    if (const auto at = url.find("http://"); at != std::string::npos)
        url.replace(at, 7, "itms-apps://");
    return url;
}

}  // namespace ZVShareTexts
