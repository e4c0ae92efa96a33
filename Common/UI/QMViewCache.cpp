#include "Common/UI/QMViewCache.h"

#include "platform/ui/View.h"

QMViewCache& QMViewCache::sharedCache() {
    static QMViewCache cache;
    return cache;
}

void QMViewCache::enqueueView(std::shared_ptr<ui::View> view, const std::string& identifier) {
    auto& list = reusedViews_[identifier];
    if (list.size() < maxCountPerType_ || list.empty()) list.push_back(std::move(view));
}

std::shared_ptr<ui::View> QMViewCache::dequeueViewWithIdentifier(const std::string& identifier) {
    auto it = reusedViews_.find(identifier);
    if (it == reusedViews_.end() || it->second.empty()) return nullptr;
    auto view = std::move(it->second.back());
    it->second.pop_back();
    return view;
}

void QMViewCache::removeCachedViewsWithIdentifier(const std::optional<std::string>& identifier) {
    if (identifier) {
        reusedViews_.erase(*identifier);
    } else {
        reusedViews_.clear();
    }
}
