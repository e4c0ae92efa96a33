#pragma once

#include <string>

#include "platform/ns/Error.h"

// What every share screen says the same way.
namespace ZVShareTexts {

inline constexpr const char* kProductName = "诺维路况导航";
inline constexpr const char* kPleaseWait = "请稍候...";
inline constexpr const char* kSucceeded = "分享成功";
inline constexpr const char* kFailed = "分享失败";
inline constexpr const char* kUrlPlaceholder = "__URL__";
inline constexpr const char* kWeiXinMissing = "你没有安装微信客户端哦";
inline constexpr double kResultToastSeconds = 3;

// The toast for a failed share, by the error's code.
std::string failureToast(int64_t code);
// Codes that say the network's authorisation is no longer valid.
bool dropsAuthorisation(int64_t code);
// Shows a share result's toast for 3 s, surviving one screen change; for the codes that drop
// an authorisation, "notification.unbind" for the platform goes first.
void showResult(int platform, const ns::Error* failure);
// The WeChat text: the share text before its product tag, and before the character in front
// of the link when the link is still in it.
std::string weiXinText(const std::string& content, const std::string& link);
// Length as the editors count it: UTF-16 units.
size_t editorLength(const std::string& utf8);
// "itms-apps://" in place of "http://" in the WeChat install address.
std::string appStoreURL(const std::string& installUrl);

}  // namespace ZVShareTexts
