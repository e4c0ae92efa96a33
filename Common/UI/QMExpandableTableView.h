#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"

namespace gfx {
class Image;
}

class QMExpandableTableView;

// One group row of an expandable table.
struct QMGroupInfo {
    bool isExpanded = false;
    int32_t childCount = 0;
    std::string description() const;
};

// A place in an expandable table: a child of a group of a section. A group's own row has the
// child index kNotFound.
struct QMExpandableIndexPath {
    static constexpr int kNotFound = 2147483647;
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

// What a table row shows.
enum class QMExpandableCellType { kNone = 0, kCollapsedGroup = 1, kExpandedGroup = 2, kChild = 3 };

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
    static constexpr double kDefaultHeight = 44;
    virtual ~QMExpandableTableViewDelegate() = default;
    virtual double heightForGroup(QMExpandableTableView&, const QMExpandableIndexPath&) {
        return kDefaultHeight;
    }
    virtual double heightForChild(QMExpandableTableView&, const QMExpandableIndexPath&) {
        return kDefaultHeight;
    }
    virtual bool canSelectChild(QMExpandableTableView&, const QMExpandableIndexPath&) {
        return true;
    }
    // False keeps the group as it is.
    virtual bool didSelectGroup(QMExpandableTableView&, const QMExpandableIndexPath&) {
        return true;
    }
    virtual void didSelectChild(QMExpandableTableView&, const QMExpandableIndexPath&) {}
    virtual void accessoryButtonTappedForGroupWithIndexPath(QMExpandableTableView&,
                                                            const QMExpandableIndexPath&) {}
    virtual void accessoryButtonTappedForChildWithIndexPath(QMExpandableTableView&,
                                                            const QMExpandableIndexPath&) {}
};

// A table whose rows are groups that open to show their children: a section lists group 0,
// its children while it is expanded, group 1, and so on. The shape of sections and groups is
// fixed after the first load; a reload that changes it is a programming error and throws.
// Main thread only.
class QMExpandableTableView : public ui::TableView {
  public:
    using Sections = std::vector<std::vector<QMGroupInfo>>;

    explicit QMExpandableTableView(const ui::Rect& frame = {});
    ~QMExpandableTableView() override;

    void setExpandDataSource(std::weak_ptr<QMExpandableTableViewDataSource> d) {
        expandDataSource_ = std::move(d);
    }
    void setExpandDelegate(std::weak_ptr<QMExpandableTableViewDelegate> d) {
        expandDelegate_ = std::move(d);
    }
    std::shared_ptr<gfx::Image> expandImage, collapseImage;

    // Rebuilds the groups, then the rows.
    void reloadData();
    void reloadAllGroupsData();
    void reloadDataOfGroup(int group, int section);
    void expandGroup(const QMExpandableIndexPath& group, bool animated);
    void collapseGroup(const QMExpandableIndexPath& group, bool animated);
    // The group's rows go and come back with what the data source now says.
    void reloadGroup(const QMExpandableIndexPath& group, bool animated);
    void reloadChildAtIndexPath(const QMExpandableIndexPath& child);
    bool isExpanedGroup(const QMExpandableIndexPath& group);
    void scrollToGroupAtIndexPath(const QMExpandableIndexPath& group, bool animated);
    // Built on first use.
    const Sections& sections();

    QMExpandableIndexPath indexPathForTableViewIndexPath(const ui::IndexPath& row,
                                                         QMExpandableCellType* cellType);
    ui::IndexPath indexPathForGroup(int group, int section);
    std::optional<ui::IndexPath> tableViewIndexPathForChildIndexPath(
        const QMExpandableIndexPath& child);
    std::vector<ui::IndexPath> indexPathsForChildrenOfGroup(int group, int section,
                                                            bool includesGroupCell,
                                                            int* rowOfGroupCell);
    // The expand or collapse picture as the accessory of a group cell, when both are set.
    void configureCellOfGroup(ui::TableViewCell& cell, const QMExpandableIndexPath& group);

    int rowsInSection(int section);

  private:
    class Adapter;
    friend class Adapter;
    QMGroupInfo* info(const QMExpandableIndexPath& group);
    QMGroupInfo buildGroup(int group, int section, const QMGroupInfo* previous);
    void setExpanded(const QMExpandableIndexPath& group, bool expanded, bool animated);
    void rowTapped(const ui::IndexPath& row);

    std::weak_ptr<QMExpandableTableViewDataSource> expandDataSource_;
    std::weak_ptr<QMExpandableTableViewDelegate> expandDelegate_;
    std::shared_ptr<Adapter> adapter_;
    std::optional<Sections> sections_;
    bool loaded_ = false;
};
