#pragma once

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

namespace gfx {
class Image;
}

// One group of an expandable table: whether it is open and how many children it has.
struct QMGroupInfo {
    bool isExpanded = false;
    int32_t childCount = 0;
    std::string description() const;
};

// A child, group and section; a group's own path has the child kNotFound.
struct QMExpandableIndexPath {
    static constexpr int kNotFound = INT_MAX;
    int child = kNotFound;
    int group = 0;
    int sectionOfGroup = 0;
    static QMExpandableIndexPath indexPathForChild(int child, int group, int section) {
        return {child, group, section};
    }
    static QMExpandableIndexPath indexPathForGroup(int group, int section) {
        return {kNotFound, group, section};
    }
    bool operator==(const QMExpandableIndexPath&) const = default;
};

class QMExpandableTableView;

class QMExpandableTableViewDataSource {
  public:
    virtual ~QMExpandableTableViewDataSource() = default;
    virtual int numberOfSectionsInExpandableTableView(QMExpandableTableView&) { return 1; }
    virtual int numberOfGroupInSection(QMExpandableTableView&, int section) = 0;
    virtual int numberOfChildInGroup(QMExpandableTableView&, const QMExpandableIndexPath&) = 0;
    virtual std::shared_ptr<ui::TableViewCell> cellForGroup(QMExpandableTableView&,
                                                            const QMExpandableIndexPath&) = 0;
    virtual std::shared_ptr<ui::TableViewCell> cellForChild(QMExpandableTableView&,
                                                            const QMExpandableIndexPath&) = 0;
};

class QMExpandableTableViewDelegate {
  public:
    virtual ~QMExpandableTableViewDelegate() = default;
    virtual double heightForGroup(QMExpandableTableView&, const QMExpandableIndexPath&) {
        return 44;
    }
    virtual double heightForChild(QMExpandableTableView&, const QMExpandableIndexPath&) {
        return 44;
    }
    virtual bool canSelectChild(QMExpandableTableView&, const QMExpandableIndexPath&) {
        return true;
    }
    // False keeps the group as it is.
    virtual bool didSelectGroup(QMExpandableTableView&, const QMExpandableIndexPath&) {
        return true;
    }
    virtual void didSelectChild(QMExpandableTableView&, const QMExpandableIndexPath&) {}
};

// A table whose rows are groups that open to show their children. Row types: 0 none,
// 1 closed group, 2 open group, 3 child.
class QMExpandableTableView : public ui::TableView {
  public:
    enum CellType { kNone = 0, kCollapsedGroup = 1, kExpandedGroup = 2, kChild = 3 };

    explicit QMExpandableTableView(const ui::Rect& frame = {});
    ~QMExpandableTableView() override;

    void setExpandDataSource(std::weak_ptr<QMExpandableTableViewDataSource> d) {
        source_ = std::move(d);
    }
    void setExpandDelegate(std::weak_ptr<QMExpandableTableViewDelegate> d) {
        expandDelegate_ = std::move(d);
    }
    std::shared_ptr<gfx::Image> expandImage, collapseImage;

    // Rebuilds the groups, keeping which are open, then reloads the table. A data source
    // whose sections or groups changed count starts over with every group closed.
    void reloadData();
    void reloadAllGroupsData();
    void reloadDataOfGroup(int group, int section);
    void expandGroup(const QMExpandableIndexPath& group, bool animated);
    void collapseGroup(const QMExpandableIndexPath& group, bool animated);
    bool isExpanedGroup(const QMExpandableIndexPath& group);
    const std::vector<std::vector<QMGroupInfo>>& sections();

    QMExpandableIndexPath indexPathForTableViewIndexPath(const ui::IndexPath& row,
                                                         CellType* type = nullptr);
    int indexPathForGroup(int group, int section);
    std::optional<ui::IndexPath> tableViewIndexPathForChildIndexPath(
        const QMExpandableIndexPath& child);
    int rowsInSection(int section);
    void configureCell(ui::TableViewCell& cell, const QMExpandableIndexPath& group);

  private:
    struct Adapter;
    std::vector<ui::IndexPath> childRows(const QMExpandableIndexPath& group);
    void select(const ui::IndexPath& row);

    std::vector<std::vector<QMGroupInfo>> sections_;
    bool built_ = false;
    std::shared_ptr<Adapter> adapter_;
    std::weak_ptr<QMExpandableTableViewDataSource> source_;
    std::weak_ptr<QMExpandableTableViewDelegate> expandDelegate_;
};

class QMPageScrollView;

class QMPageScrollViewDataSource {
  public:
    virtual ~QMPageScrollViewDataSource() = default;
    virtual size_t numberOfPagesInPageScrollView(QMPageScrollView&) = 0;
    virtual std::shared_ptr<ui::View> viewForPage(QMPageScrollView&, size_t page) = 0;
};

class QMPageScrollViewDelegate {
  public:
    virtual ~QMPageScrollViewDelegate() = default;
    virtual void didScrollToPage(QMPageScrollView&, size_t) {}
};

// A paging scroll view that keeps only the current page and its neighbours in its tree.
class QMPageScrollView : public ui::ScrollView {
  public:
    explicit QMPageScrollView(const ui::Rect& frame = {});
    ~QMPageScrollView() override;
    void setPageDataSource(std::weak_ptr<QMPageScrollViewDataSource> d) { source_ = std::move(d); }
    void setPageDelegate(std::weak_ptr<QMPageScrollViewDelegate> d) {
        pageDelegate_ = std::move(d);
    }
    void reloadData();
    void scrollPageToVisible(size_t page, bool animated);
    void setCurrentPage(size_t page) { scrollPageToVisible(page, false); }
    size_t currentPage() const { return current_; }
    size_t numberOfPages() const { return pages_; }
    void layoutSubviews() override;

  private:
    struct Tracker;
    size_t pageUnderView() const;
    void settled();

    size_t current_ = 0;
    size_t pages_ = 0;
    bool layouted_ = false;
    std::shared_ptr<Tracker> tracker_;
    std::weak_ptr<QMPageScrollViewDataSource> source_;
    std::weak_ptr<QMPageScrollViewDelegate> pageDelegate_;
};

// A slide show on the page scroll view with page dots; it slides itself away after the last.
class QMSlidesView : public ui::View {
  public:
    explicit QMSlidesView(const ui::Rect& frame);
    ~QMSlidesView() override;
    void setNumberOfPages(size_t n);
    size_t numberOfPages() const { return slides_.size(); }
    void setSlideView(std::shared_ptr<ui::View> view, size_t page);
    bool autoRemoveWhenEnds = true;
    void removeWithAnimation();
    size_t shownDot() const { return dot_; }
    QMPageScrollView& pageScrollView() { return *pages_; }
    void layoutSubviews() override;

  private:
    struct Source;
    friend struct Source;
    void reportPage(size_t page);

    std::shared_ptr<QMPageScrollView> pages_;
    std::shared_ptr<ui::View> dots_;
    std::shared_ptr<Source> source_;
    std::vector<std::shared_ptr<ui::View>> slides_;
    size_t dot_ = 0;
};

// Views kept for reuse by identifier, at most maxCountPerType of each.
class QMViewCache {
  public:
    static QMViewCache& sharedCache();
    void enqueueView(std::shared_ptr<ui::View> view, const std::string& identifier);
    std::shared_ptr<ui::View> dequeueViewWithIdentifier(const std::string& identifier);
    // None removes everything.
    void removeCachedViewsWithIdentifier(const std::optional<std::string>& identifier);
    size_t maxCountPerType = 16;

  private:
    std::map<std::string, std::vector<std::shared_ptr<ui::View>>> views_;
};

// A last-in, first-out list.
template <typename T>
class QMStack {
  public:
    explicit QMStack(size_t capacity = 8) { objects_.reserve(capacity); }
    explicit QMStack(std::vector<T> objects) : objects_(std::move(objects)) {}
    void push(T object) { objects_.push_back(std::move(object)); }
    T pop() {
        if (objects_.empty()) throw std::out_of_range("No object in stack.");
        T top = std::move(objects_.back());
        objects_.pop_back();
        return top;
    }
    std::optional<T> peek() const {
        if (objects_.empty()) return std::nullopt;
        return objects_.back();
    }
    void clear() { objects_.clear(); }
    size_t count() const { return objects_.size(); }

  private:
    std::vector<T> objects_;
};
