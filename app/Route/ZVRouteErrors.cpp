#include "app/Route/ZVRouteErrors.h"

namespace {

constexpr const char* kServerFailed = "sorry，服务器连接失败，请稍后重试";
constexpr const char* kNetworkWeak = "网络不给力哦";

}  // namespace

const char* ZVRouteErrorText(int code, ZVUnnamedRouteError unnamed) {
    switch (code) {
        case 116:
        case 323:
            return "sorry, 该路线无法匹配到实际道路，无法进行导航";
        case 200:
        case 1008:
        case 1009:
            return kServerFailed;
        case 303:
            return "sorry，起终点之间没有找到可通行的路线。";
        case 307:
            return "sorry，没有找到与你输入的起点相关的信息，请尝试更换查询词。";
        case 308:
            return "sorry，没有找到你想要的目的地，请尝试更换查询词。";
        case 1007:
            return kNetworkWeak;
        default:
            return unnamed == ZVUnnamedRouteError::kServerFailed ? kServerFailed : kNetworkWeak;
    }
}
