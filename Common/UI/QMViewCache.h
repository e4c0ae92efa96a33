#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class View;
}

// Views kept for reuse, by identifier, up to a number per identifier. Main thread only.
class QMViewCache {
  public:
    static QMViewCache& sharedCache();

    // Beyond maxCountPerType views of one identifier the view is not kept.
    void enqueueView(std::shared_ptr<ui::View> view, const std::string& identifier);
    // The view kept last, or null.
    std::shared_ptr<ui::View> dequeueViewWithIdentifier(const std::string& identifier);
    // Every identifier's views when none is given.
    void removeCachedViewsWithIdentifier(const std::optional<std::string>& identifier);
    size_t maxCountPerType() const { return maxCountPerType_; }
    void setMaxCountPerType(size_t count) { maxCountPerType_ = count; }

  private:
    std::map<std::string, std::vector<std::shared_ptr<ui::View>>> reusedViews_;
    size_t maxCountPerType_ = 16;
};
