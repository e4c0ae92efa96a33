#include "app/Guidance/ZVNavViewController.h"

namespace {
std::function<void(bool)>& navigationFlagHook() {
    static auto* hook = new std::function<void(bool)>;
    return *hook;
}
}  // namespace

void ZVNavViewController::setNavigationFlagHook(std::function<void(bool)> hook) {
    navigationFlagHook() = std::move(hook);
}

ZVNavViewController::ZVNavViewController(const std::string& url, const ui::URLQuery& query)
    : ZVPlaceholderViewController("ZVNavViewController", "导航"), url_(url), query_(query) {}

void ZVNavViewController::viewWillAppear(bool animated) {
    ZVPlaceholderViewController::viewWillAppear(animated);
    if (navigationFlagHook()) navigationFlagHook()(true);
}

void ZVNavViewController::viewWillDisappear(bool animated) {
    ZVPlaceholderViewController::viewWillDisappear(animated);
    if (navigationFlagHook()) navigationFlagHook()(false);
}
