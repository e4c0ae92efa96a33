#include "app/Share/ZVShareCenter.h"

namespace {
std::atomic<bool> composerMade{false};
}

ZVShareCenter& ZVShareCenter::sharedInstance() {
    static auto* centre = new ZVShareCenter;
    return *centre;
}

bool ZVShareCenter::handleOpenURL(const std::string& url) {
    urls_.push_back(url);
    return false;
}

void ZVShareCenter::reset() {
    root_.reset();
    tipsUpdates_ = 0;
    sinaWeibo_ = SinaWeibo{};
    urls_.clear();
}

void ZVSharedView::createSharedMessageComposeViewController() {
    composerMade = true;
}
bool ZVSharedView::hasSharedMessageComposer() {
    return composerMade;
}
