#include "Common/UI/QMExpandableTableView.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/ns/Log.h"
#include "platform/ns/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

std::string QMGroupInfo::description() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Expaned: %d, Children count: %d", isExpanded ? 1 : 0,
                  childCount);
    return buf;
}

// The table's own data source and delegate, translating rows into groups and children.
struct QMExpandableTableView::Adapter : ui::TableViewDataSource, ui::TableViewDelegate {
    explicit Adapter(QMExpandableTableView& t) : table(t) {}
    QMExpandableTableView& table;

    int numberOfSections(ui::TableView&) override {
        return static_cast<int>(table.sections().size());
    }
    int numberOfRows(ui::TableView&, int section) override { return table.rowsInSection(section); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath& p) override {
        auto source = table.source_.lock();
        if (!source) return std::make_shared<ui::TableViewCell>();
        CellType type = kNone;
        const QMExpandableIndexPath e = table.indexPathForTableViewIndexPath(p, &type);
        if (type == kChild) return source->cellForChild(table, e);
        auto cell = source->cellForGroup(table, e);
        if (cell) table.configureCell(*cell, e);
        return cell ? cell : std::make_shared<ui::TableViewCell>();
    }
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath& p) override {
        auto d = table.expandDelegate_.lock();
        if (!d) return 44.0;
        CellType type = kNone;
        const QMExpandableIndexPath e = table.indexPathForTableViewIndexPath(p, &type);
        return type == kChild ? d->heightForChild(table, e) : d->heightForGroup(table, e);
    }
    std::optional<ui::IndexPath> willSelectRow(ui::TableView&, const ui::IndexPath& p) override {
        CellType type = kNone;
        const QMExpandableIndexPath e = table.indexPathForTableViewIndexPath(p, &type);
        auto d = table.expandDelegate_.lock();
        if (type == kChild && d && !d->canSelectChild(table, e)) return std::nullopt;
        return p;
    }
    void didSelectRow(ui::TableView&, const ui::IndexPath& p) override { table.select(p); }
};

QMExpandableTableView::QMExpandableTableView(const ui::Rect& frame)
    : ui::TableView(frame), adapter_(std::make_shared<Adapter>(*this)) {
    setDataSource(adapter_);
    setDelegate(adapter_);
}

QMExpandableTableView::~QMExpandableTableView() = default;

const std::vector<std::vector<QMGroupInfo>>& QMExpandableTableView::sections() {
    if (!built_) reloadAllGroupsData();
    return sections_;
}

void QMExpandableTableView::reloadAllGroupsData() {
    auto source = source_.lock();
    if (!source) return;
    const int count = source->numberOfSectionsInExpandableTableView(*this);
    if (count <= 0) return;
    std::vector<int> groups;
    for (int s = 0; s < count; ++s) groups.push_back(source->numberOfGroupInSection(*this, s));
    bool sameShape = built_ && static_cast<int>(sections_.size()) == count;
    for (int s = 0; sameShape && s < count; ++s) {
        sameShape = static_cast<int>(sections_[s].size()) == groups[s];
    }
    // The shape of sections and groups is meant to stay put after the first load; when a data
    // source changes it anyway, start over closed rather than read groups that are gone.
    if (built_ && !sameShape) {
        ns::Log::warning("expandable table: sections or groups changed count; groups closed");
    }
    std::vector<std::vector<QMGroupInfo>> next(count);
    for (int s = 0; s < count; ++s) {
        for (int g = 0; g < groups[s]; ++g) {
            QMGroupInfo info;
            info.isExpanded = sameShape && sections_[s][g].isExpanded;
            info.childCount =
                source->numberOfChildInGroup(*this, QMExpandableIndexPath::indexPathForGroup(g, s));
            next[s].push_back(info);
        }
    }
    sections_ = std::move(next);
    built_ = true;
}

void QMExpandableTableView::reloadDataOfGroup(int group, int section) {
    auto source = source_.lock();
    if (!source || !built_ || section >= static_cast<int>(sections_.size()) ||
        group >= static_cast<int>(sections_[section].size())) {
        return;
    }
    sections_[section][group].childCount = source->numberOfChildInGroup(
        *this, QMExpandableIndexPath::indexPathForGroup(group, section));
}

void QMExpandableTableView::reloadData() {
    reloadAllGroupsData();
    ui::TableView::reloadData();
}

int QMExpandableTableView::rowsInSection(int section) {
    const auto& s = sections();
    if (section < 0 || section >= static_cast<int>(s.size())) return 0;
    int rows = 0;
    for (const auto& g : s[section]) rows += 1 + (g.isExpanded ? g.childCount : 0);
    return rows;
}

int QMExpandableTableView::indexPathForGroup(int group, int section) {
    const auto& s = sections();
    int row = 0;
    for (int g = 0; g < group && g < static_cast<int>(s[section].size()); ++g) {
        row += 1 + (s[section][g].isExpanded ? s[section][g].childCount : 0);
    }
    return row;
}

QMExpandableIndexPath QMExpandableTableView::indexPathForTableViewIndexPath(const ui::IndexPath& p,
                                                                            CellType* type) {
    const auto& s = sections();
    int row = 0;
    if (p.section >= 0 && p.section < static_cast<int>(s.size())) {
        const auto& groups = s[p.section];
        for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
            if (p.row == row) {
                if (type) *type = groups[g].isExpanded ? kExpandedGroup : kCollapsedGroup;
                return QMExpandableIndexPath::indexPathForGroup(g, p.section);
            }
            if (groups[g].isExpanded && p.row <= row + groups[g].childCount) {
                if (type) *type = kChild;
                return QMExpandableIndexPath::indexPathForChild(p.row - row - 1, g, p.section);
            }
            row += 1 + (groups[g].isExpanded ? groups[g].childCount : 0);
        }
    }
    if (type) *type = kNone;
    return QMExpandableIndexPath::indexPathForGroup(0, p.section);
}

std::optional<ui::IndexPath> QMExpandableTableView::tableViewIndexPathForChildIndexPath(
    const QMExpandableIndexPath& c) {
    const auto& s = sections();
    const QMGroupInfo& g = s.at(c.sectionOfGroup).at(c.group);
    if (!g.isExpanded || c.child >= g.childCount) return std::nullopt;
    return ui::IndexPath{c.sectionOfGroup,
                         indexPathForGroup(c.group, c.sectionOfGroup) + c.child + 1};
}

bool QMExpandableTableView::isExpanedGroup(const QMExpandableIndexPath& group) {
    return sections().at(group.sectionOfGroup).at(group.group).isExpanded;
}

std::vector<ui::IndexPath> QMExpandableTableView::childRows(const QMExpandableIndexPath& group) {
    const int first = indexPathForGroup(group.group, group.sectionOfGroup) + 1;
    std::vector<ui::IndexPath> rows;
    const int n = sections_[group.sectionOfGroup][group.group].childCount;
    for (int i = 0; i < n; ++i) rows.push_back({group.sectionOfGroup, first + i});
    return rows;
}

void QMExpandableTableView::configureCell(ui::TableViewCell& cell,
                                          const QMExpandableIndexPath& group) {
    if (!expandImage || !collapseImage) return;
    cell.setAccessoryType(ui::TableViewCell::Accessory::kNone);
    cell.setAccessoryView(
        std::make_shared<ui::ImageView>(isExpanedGroup(group) ? expandImage : collapseImage));
}

void QMExpandableTableView::expandGroup(const QMExpandableIndexPath& group, bool animated) {
    sections();
    QMGroupInfo& g = sections_.at(group.sectionOfGroup).at(group.group);
    if (g.isExpanded) return;
    g.isExpanded = true;
    if (g.childCount == 0) return;
    const ui::IndexPath groupRow{group.sectionOfGroup,
                                 indexPathForGroup(group.group, group.sectionOfGroup)};
    if (auto* cell = cellForRow(groupRow)) configureCell(*cell, group);
    insertRows(childRows(group), animated);
    scrollToRow(groupRow, ui::ScrollPosition::kTop, animated);
}

void QMExpandableTableView::collapseGroup(const QMExpandableIndexPath& group, bool animated) {
    sections();
    QMGroupInfo& g = sections_.at(group.sectionOfGroup).at(group.group);
    if (!g.isExpanded) return;
    const auto rows = childRows(group);
    g.isExpanded = false;
    if (rows.empty()) return;
    const ui::IndexPath groupRow{group.sectionOfGroup,
                                 indexPathForGroup(group.group, group.sectionOfGroup)};
    if (auto* cell = cellForRow(groupRow)) configureCell(*cell, group);
    deleteRows(rows, animated);
}

void QMExpandableTableView::select(const ui::IndexPath& row) {
    deselectRow(row, true);
    CellType type = kNone;
    const QMExpandableIndexPath e = indexPathForTableViewIndexPath(row, &type);
    auto d = expandDelegate_.lock();
    if (type == kChild) {
        if (d) d->didSelectChild(*this, e);
        return;
    }
    if (type == kNone) return;
    if (d && !d->didSelectGroup(*this, e)) return;
    if (type == kCollapsedGroup) {
        expandGroup(e, true);
    } else {
        collapseGroup(e, true);
    }
}

struct QMPageScrollView::Tracker : ui::ScrollViewDelegate {
    explicit Tracker(QMPageScrollView& v) : view(v) {}
    QMPageScrollView& view;
    void scrollViewDidScroll(ui::ScrollView&) override { view.setNeedsLayout(); }
    void scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) override {
        if (!decelerate) view.settled();
    }
    void scrollViewDidEndDecelerating(ui::ScrollView&) override { view.settled(); }
};

QMPageScrollView::QMPageScrollView(const ui::Rect& frame)
    : ui::ScrollView(frame), tracker_(std::make_shared<Tracker>(*this)) {
    setClipsToBounds(true);
    setPagingEnabled(true);
    showsHorizontalScrollIndicator = false;
    showsVerticalScrollIndicator = false;
    setDelegate(tracker_);
}

QMPageScrollView::~QMPageScrollView() = default;

size_t QMPageScrollView::pageUnderView() const {
    const double w = bounds().width;
    if (w <= 0) return 0;
    const double page = std::round(contentOffset().x / w);
    return page < 0 ? 0 : static_cast<size_t>(page);
}

void QMPageScrollView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    const bool first = !layouted_;
    if (first) {
        layouted_ = true;
        reloadData();
        return;
    }
    const size_t page = pageUnderView();
    if (page == current_ && subviews().size() > 0) return;
    current_ = page;
    for (const auto& v : std::vector<std::shared_ptr<ui::View>>(subviews()))
        v->removeFromSuperview();
    auto source = source_.lock();
    if (!source || pages_ == 0) return;
    const ui::Size s = bounds().size();
    auto add = [&](size_t p) {
        if (auto v = source->viewForPage(*this, p)) {
            v->setFrame({s.width * static_cast<double>(p), 0, s.width, s.height});
            addSubview(v);
        }
    };
    add(current_);
    if (current_ + 1 < pages_) add(current_ + 1);
    if (current_ > 0) add(current_ - 1);
}

void QMPageScrollView::reloadData() {
    auto source = source_.lock();
    pages_ = source ? source->numberOfPagesInPageScrollView(*this) : 0;
    if (pages_ < current_) current_ = 0;
    setContentSize({bounds().width * static_cast<double>(pages_), bounds().height});
    layouted_ = true;
    for (const auto& v : std::vector<std::shared_ptr<ui::View>>(subviews()))
        v->removeFromSuperview();
    layoutSubviews();
}

void QMPageScrollView::scrollPageToVisible(size_t page, bool animated) {
    if (page == current_) return;
    const ui::Size s = bounds().size();
    setContentOffset({s.width * static_cast<double>(page), 0}, animated);
    if (!animated) {
        layoutSubviews();
        if (auto d = pageDelegate_.lock()) d->didScrollToPage(*this, current_);
    }
}

void QMPageScrollView::settled() {
    current_ = pageUnderView();
    layoutSubviews();
    if (auto d = pageDelegate_.lock()) d->didScrollToPage(*this, current_);
}

namespace {
// Page dots: the current one white, the others grey, centred.
class PageDots : public ui::View {
  public:
    size_t count = 0, current = 0;
    PageDots() { setOpaque(false); }
    void draw(gfx::Context& ctx) override {
        const double step = 16, r = 3.5;
        const double start = (bounds().width - step * static_cast<double>(count)) / 2 + step / 2;
        for (size_t i = 0; i < count; ++i) {
            ctx.beginPath();
            ctx.addEllipse(
                {start + step * static_cast<double>(i) - r, bounds().height / 2 - r, 2 * r, 2 * r});
            ctx.setFillColor(i == current ? ui::Color::white(1) : ui::Color::white(1, 0.4));
            ctx.fill();
        }
    }
};
}  // namespace

struct QMSlidesView::Source : QMPageScrollViewDataSource, QMPageScrollViewDelegate {
    explicit Source(QMSlidesView& v) : view(v) {}
    QMSlidesView& view;
    size_t numberOfPagesInPageScrollView(QMPageScrollView&) override { return view.slides_.size(); }
    std::shared_ptr<ui::View> viewForPage(QMPageScrollView&, size_t page) override {
        return page < view.slides_.size() ? view.slides_[page] : nullptr;
    }
    void didScrollToPage(QMPageScrollView&, size_t page) override { view.reportPage(page); }
};

QMSlidesView::QMSlidesView(const ui::Rect& frame)
    : ui::View(frame),
      pages_(std::make_shared<QMPageScrollView>(ui::Rect{0, 0, frame.width, frame.height})),
      dots_(std::make_shared<PageDots>()),
      source_(std::make_shared<Source>(*this)) {
    setBackgroundColor(ui::Color::white(0.5));
    pages_->setBounces(false);
    pages_->setPageDataSource(source_);
    pages_->setPageDelegate(source_);
    addSubview(pages_);
    addSubview(dots_);
}

QMSlidesView::~QMSlidesView() = default;

void QMSlidesView::layoutSubviews() {
    pages_->setFrame(bounds());
    dots_->setFrame({0, bounds().height - 30 - 10, bounds().width, 20});
}

void QMSlidesView::setNumberOfPages(size_t n) {
    slides_.assign(n, nullptr);
    static_cast<PageDots&>(*dots_).count = n;
    dots_->setNeedsDisplay();
    pages_->reloadData();
}

void QMSlidesView::setSlideView(std::shared_ptr<ui::View> view, size_t page) {
    if (page >= slides_.size()) return;
    slides_[page] = std::move(view);
    pages_->reloadData();
}

void QMSlidesView::reportPage(size_t page) {
    if (autoRemoveWhenEnds && !slides_.empty() && dot_ + 1 == slides_.size()) {
        std::weak_ptr<ui::View> weak = weak_from_this();
        ns::Timer::scheduled(0.1, false, [weak, this] {
            if (weak.lock()) removeWithAnimation();
        });
    }
    dot_ = page;
    static_cast<PageDots&>(*dots_).current = page;
    dots_->setNeedsDisplay();
}

void QMSlidesView::removeWithAnimation() {
    auto self = shared_from_this();
    ui::View::animate(
        0.5,
        [this] {
            ui::Rect f = frame();
            f.x -= f.width;
            setFrame(f);
        },
        [self](bool) { self->removeFromSuperview(); });
}

QMViewCache& QMViewCache::sharedCache() {
    static auto* cache = new QMViewCache;  // lives as long as the process
    return *cache;
}

void QMViewCache::enqueueView(std::shared_ptr<ui::View> view, const std::string& identifier) {
    auto& list = views_[identifier];
    if (list.size() < maxCountPerType) list.push_back(std::move(view));
}

std::shared_ptr<ui::View> QMViewCache::dequeueViewWithIdentifier(const std::string& identifier) {
    auto it = views_.find(identifier);
    if (it == views_.end() || it->second.empty()) return nullptr;
    auto view = std::move(it->second.back());
    it->second.pop_back();
    return view;
}

void QMViewCache::removeCachedViewsWithIdentifier(const std::optional<std::string>& identifier) {
    if (identifier) {
        views_.erase(*identifier);
    } else {
        views_.clear();
    }
}
