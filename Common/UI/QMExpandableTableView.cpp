#include "Common/UI/QMExpandableTableView.h"

#include <cstdio>

#include "platform/ns/Error.h"
#include "platform/ui/ImageView.h"

namespace {

ns::Exception inconsistency(const char* format, size_t before, size_t after) {
    char text[160];
    std::snprintf(text, sizeof text, format, int(before), int(after));
    return ns::Exception("NSInternalInconsistencyException", text);
}

}  // namespace

std::string QMGroupInfo::description() const {
    return "Expaned: " + std::to_string(isExpanded ? 1 : 0) +
           ", Children count: " + std::to_string(childCount);
}

// The table's own data source and delegate, which speak in table rows and answer from groups.
class QMExpandableTableView::Adapter : public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
  public:
    explicit Adapter(QMExpandableTableView& table) : table_(table) {}

    int numberOfSections(ui::TableView&) override { return int(table_.sections().size()); }
    int numberOfRows(ui::TableView&, int section) override { return table_.rowsInSection(section); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath& p) override {
        auto source = table_.expandDataSource_.lock();
        QMExpandableCellType type;
        const auto path = table_.indexPathForTableViewIndexPath(p, &type);
        if (!source || type == QMExpandableCellType::kNone)
            return std::make_shared<ui::TableViewCell>();
        if (type == QMExpandableCellType::kChild) return source->cellForChild(table_, path);
        auto cell = source->cellForGroup(table_, path);
        if (cell) table_.configureCellOfGroup(*cell, path);
        return cell;
    }
    bool canEditRow(ui::TableView&, const ui::IndexPath&) override { return false; }

    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath& p) override {
        auto delegate = table_.expandDelegate_.lock();
        if (!delegate) return QMExpandableTableViewDelegate::kDefaultHeight;
        QMExpandableCellType type;
        const auto path = table_.indexPathForTableViewIndexPath(p, &type);
        return type == QMExpandableCellType::kChild ? delegate->heightForChild(table_, path)
                                                    : delegate->heightForGroup(table_, path);
    }
    std::optional<ui::IndexPath> willSelectRow(ui::TableView&, const ui::IndexPath& p) override {
        auto delegate = table_.expandDelegate_.lock();
        QMExpandableCellType type;
        const auto path = table_.indexPathForTableViewIndexPath(p, &type);
        if (delegate && type == QMExpandableCellType::kChild &&
            !delegate->canSelectChild(table_, path)) {
            return std::nullopt;
        }
        return p;
    }
    void didSelectRow(ui::TableView&, const ui::IndexPath& p) override { table_.rowTapped(p); }
    ui::EditingStyle editingStyleForRow(ui::TableView&, const ui::IndexPath&) override {
        return ui::EditingStyle::kNone;
    }
    void accessoryButtonTapped(ui::TableView&, const ui::IndexPath& p) override {
        auto delegate = table_.expandDelegate_.lock();
        if (!delegate) return;
        QMExpandableCellType type;
        const auto path = table_.indexPathForTableViewIndexPath(p, &type);
        if (type == QMExpandableCellType::kChild) {
            delegate->accessoryButtonTappedForChildWithIndexPath(table_, path);
        } else if (type != QMExpandableCellType::kNone) {
            delegate->accessoryButtonTappedForGroupWithIndexPath(table_, path);
        }
    }

  private:
    using EditingStyle = ui::EditingStyle;
    QMExpandableTableView& table_;
};

QMExpandableTableView::QMExpandableTableView(const ui::Rect& frame)
    : ui::TableView(frame), adapter_(std::make_shared<Adapter>(*this)) {
    setDataSource(adapter_);
    setDelegate(adapter_);
}

QMExpandableTableView::~QMExpandableTableView() = default;

void QMExpandableTableView::reloadData() {
    reloadAllGroupsData();
    loaded_ = true;
    ui::TableView::reloadData();
}

QMGroupInfo QMExpandableTableView::buildGroup(int group, int section, const QMGroupInfo* previous) {
    QMGroupInfo info;
    info.isExpanded = previous && previous->isExpanded;
    if (auto source = expandDataSource_.lock()) {
        info.childCount = source->numberOfChildInGroup(
            *this, QMExpandableIndexPath::indexPathForGroup(group, section));
    }
    return info;
}

void QMExpandableTableView::reloadAllGroupsData() {
    auto source = expandDataSource_.lock();
    const int count = source ? source->numberOfSectionsInExpandableTableView(*this) : 0;
    if (count <= 0) return;
    std::vector<int> groups;
    for (int s = 0; s < count; ++s) groups.push_back(source->numberOfGroupInSection(*this, s));
    if (sections_) {
        if (sections_->size() != size_t(count)) {
            throw inconsistency(
                "section number(%d) before update must equal section number(%d) after update",
                sections_->size(), size_t(count));
        }
        for (int s = 0; s < count; ++s) {
            if ((*sections_)[s].size() != size_t(groups[s])) {
                throw inconsistency(
                    "group number(%d) before update must equal group number(%d) after update",
                    (*sections_)[s].size(), size_t(groups[s]));
            }
        }
    }
    Sections built(count);
    for (int s = 0; s < count; ++s) {
        for (int g = 0; g < groups[s]; ++g) {
            built[s].push_back(buildGroup(g, s, sections_ ? &(*sections_)[s][g] : nullptr));
        }
    }
    sections_ = std::move(built);
}

void QMExpandableTableView::reloadDataOfGroup(int group, int section) {
    if (QMGroupInfo* old = info(QMExpandableIndexPath::indexPathForGroup(group, section))) {
        *old = buildGroup(group, section, old);
    }
}

const QMExpandableTableView::Sections& QMExpandableTableView::sections() {
    if (!sections_) reloadAllGroupsData();
    static const Sections kEmpty;
    return sections_ ? *sections_ : kEmpty;
}

QMGroupInfo* QMExpandableTableView::info(const QMExpandableIndexPath& group) {
    sections();
    if (!sections_ || group.sectionOfGroup < 0 || group.sectionOfGroup >= int(sections_->size())) {
        return nullptr;
    }
    auto& groups = (*sections_)[group.sectionOfGroup];
    if (group.group < 0 || group.group >= int(groups.size())) return nullptr;
    return &groups[group.group];
}

int QMExpandableTableView::rowsInSection(int section) {
    const auto& all = sections();
    if (section < 0 || section >= int(all.size())) return 0;
    int rows = 0;
    for (const auto& g : all[section]) rows += 1 + (g.isExpanded ? g.childCount : 0);
    return rows;
}

ui::IndexPath QMExpandableTableView::indexPathForGroup(int group, int section) {
    const auto& all = sections();
    int row = 0;
    if (section >= 0 && section < int(all.size())) {
        for (int g = 0; g < group && g < int(all[section].size()); ++g) {
            row += 1 + (all[section][g].isExpanded ? all[section][g].childCount : 0);
        }
    }
    return {section, row};
}

QMExpandableIndexPath QMExpandableTableView::indexPathForTableViewIndexPath(
    const ui::IndexPath& p, QMExpandableCellType* cellType) {
    const auto& all = sections();
    QMExpandableCellType type = QMExpandableCellType::kNone;
    QMExpandableIndexPath result = QMExpandableIndexPath::indexPathForGroup(0, p.section);
    if (p.section >= 0 && p.section < int(all.size())) {
        int groupRow = 0;
        for (int g = 0; g < int(all[p.section].size()); ++g) {
            const QMGroupInfo& info = all[p.section][g];
            const int children = info.isExpanded ? info.childCount : 0;
            if (p.row == groupRow) {
                result = QMExpandableIndexPath::indexPathForGroup(g, p.section);
                type = info.isExpanded ? QMExpandableCellType::kExpandedGroup
                                       : QMExpandableCellType::kCollapsedGroup;
                break;
            }
            if (p.row <= groupRow + children) {
                result =
                    QMExpandableIndexPath::indexPathForChild(p.row - groupRow - 1, g, p.section);
                type = QMExpandableCellType::kChild;
                break;
            }
            groupRow += 1 + children;
        }
    }
    if (cellType) *cellType = type;
    return result;
}

std::optional<ui::IndexPath> QMExpandableTableView::tableViewIndexPathForChildIndexPath(
    const QMExpandableIndexPath& child) {
    const QMGroupInfo* group = info(child);
    if (!group || !group->isExpanded || child.child < 0 || child.child >= group->childCount) {
        return std::nullopt;
    }
    ui::IndexPath row = indexPathForGroup(child.group, child.sectionOfGroup);
    row.row += child.child + 1;
    return row;
}

std::vector<ui::IndexPath> QMExpandableTableView::indexPathsForChildrenOfGroup(
    int group, int section, bool includesGroupCell, int* rowOfGroupCell) {
    const ui::IndexPath groupRow = indexPathForGroup(group, section);
    if (rowOfGroupCell) *rowOfGroupCell = groupRow.row;
    std::vector<ui::IndexPath> rows;
    if (includesGroupCell) rows.push_back(groupRow);
    const QMGroupInfo* g = info(QMExpandableIndexPath::indexPathForGroup(group, section));
    for (int c = 0; g && c < g->childCount; ++c) rows.push_back({section, groupRow.row + 1 + c});
    return rows;
}

void QMExpandableTableView::configureCellOfGroup(ui::TableViewCell& cell,
                                                 const QMExpandableIndexPath& group) {
    if (!expandImage || !collapseImage) return;
    const QMGroupInfo* g = info(group);
    cell.setAccessoryType(ui::TableViewCell::Accessory::kNone);
    cell.setAccessoryView(
        std::make_shared<ui::ImageView>(g && g->isExpanded ? expandImage : collapseImage));
}

bool QMExpandableTableView::isExpanedGroup(const QMExpandableIndexPath& group) {
    const QMGroupInfo* g = info(group);
    return g && g->isExpanded;
}

void QMExpandableTableView::expandGroup(const QMExpandableIndexPath& group, bool animated) {
    setExpanded(group, true, animated);
}

void QMExpandableTableView::collapseGroup(const QMExpandableIndexPath& group, bool animated) {
    setExpanded(group, false, animated);
}

void QMExpandableTableView::setExpanded(const QMExpandableIndexPath& group, bool expanded,
                                        bool animated) {
    QMGroupInfo* g = info(group);
    if (!g || g->isExpanded == expanded) return;
    // Rows are counted from the marks, so the children's rows are taken before a collapse and
    // after an expand.
    auto children = [&] {
        auto rows = indexPathsForChildrenOfGroup(group.group, group.sectionOfGroup, false, nullptr);
        return rows;
    };
    std::vector<ui::IndexPath> rows;
    if (!expanded) rows = children();
    g->isExpanded = expanded;
    if (!loaded_ || g->childCount == 0) return;
    if (expanded) rows = children();
    const ui::IndexPath groupRow = indexPathForGroup(group.group, group.sectionOfGroup);
    if (ui::TableViewCell* cell = cellForRow(groupRow)) configureCellOfGroup(*cell, group);
    if (expanded) {
        insertRows(rows, animated);
        scrollToRow(groupRow, ui::ScrollPosition::kTop, animated);
    } else {
        deleteRows(rows, animated);
    }
}

void QMExpandableTableView::reloadGroup(const QMExpandableIndexPath& group, bool animated) {
    if (!info(group)) return;
    auto rowsOf = [&] {
        std::vector<ui::IndexPath> rows{indexPathForGroup(group.group, group.sectionOfGroup)};
        if (isExpanedGroup(group)) {
            auto children =
                indexPathsForChildrenOfGroup(group.group, group.sectionOfGroup, false, nullptr);
            rows.insert(rows.end(), children.begin(), children.end());
        }
        return rows;
    };
    auto before = rowsOf();
    reloadDataOfGroup(group.group, group.sectionOfGroup);
    if (loaded_) updateRows(std::move(before), rowsOf(), animated);
}

void QMExpandableTableView::reloadChildAtIndexPath(const QMExpandableIndexPath& child) {
    if (auto row = tableViewIndexPathForChildIndexPath(child); row && loaded_) {
        updateRows({*row}, {*row}, false);
    }
}

void QMExpandableTableView::scrollToGroupAtIndexPath(const QMExpandableIndexPath& group,
                                                     bool animated) {
    scrollToRow(indexPathForGroup(group.group, group.sectionOfGroup), ui::ScrollPosition::kTop,
                animated);
}

void QMExpandableTableView::rowTapped(const ui::IndexPath& row) {
    deselectRow(row, true);
    QMExpandableCellType type;
    const auto path = indexPathForTableViewIndexPath(row, &type);
    auto delegate = expandDelegate_.lock();
    if (type == QMExpandableCellType::kChild) {
        if (delegate) delegate->didSelectChild(*this, path);
        return;
    }
    if (type == QMExpandableCellType::kNone) return;
    if (delegate && !delegate->didSelectGroup(*this, path)) return;
    setExpanded(path, type == QMExpandableCellType::kCollapsedGroup, true);
}
