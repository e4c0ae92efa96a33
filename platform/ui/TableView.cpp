#include "platform/ui/TableView.h"

#include <algorithm>

#include "platform/ns/Log.h"
#include "platform/ui/GestureRecognizer.h"

namespace ui {

TableView::TableView(const Rect& frame) : ScrollView(frame) {
    alwaysBounceVertical = true;
    swipe_ = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer& g) {
        if (g.state() != GestureState::kEnded || editing_) return;
        if (const auto p = indexPathForRowAtPoint(g.locationIn(this))) showDeleteConfirmation(*p);
    });
    swipe_->direction = SwipeGestureRecognizer::kLeft | SwipeGestureRecognizer::kRight;
    addGestureRecognizer(swipe_);
    setBackgroundColor(Color::white(1));
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> d) {
    dataSource_ = std::move(d);
    measured_ = false;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
    tableDelegate_ = std::move(d);
    measured_ = false;
    setNeedsLayout();
}

int TableView::numberOfRows(int section) const {
    if (section < 0 || section >= int(sections_.size())) return 0;
    return int(sections_[size_t(section)].rowTop.size()) - 1;
}

void TableView::removeFooters() {
    for (auto& s : sections_) {
        if (s.footerView) s.footerView->removeFromSuperview();
    }
}

void TableView::measure() {
    measured_ = true;
    removeFooters();
    sections_.clear();
    auto source = dataSource_.lock();
    auto delegate = tableDelegate_.lock();
    double y = header_ ? header_->frame().height : 0;
    const int count = source ? std::max(0, source->numberOfSections(*this)) : 0;
    for (int s = 0; s < count; ++s) {
        Section sec;
        const int rows = std::max(0, source->numberOfRows(*this, s));
        sec.rowTop.reserve(size_t(rows) + 1);
        for (int r = 0; r < rows; ++r) {
            sec.rowTop.push_back(y);
            const auto h = delegate ? delegate->heightForRow(*this, {s, r}) : std::nullopt;
            y += std::max(0.0, h.value_or(rowHeight));
        }
        sec.rowTop.push_back(y);
        sec.footerTop = y;
        if (delegate) {
            sec.footerHeight = std::max(0.0, delegate->heightForFooter(*this, s));
            if (sec.footerHeight > 0) sec.footerView = delegate->viewForFooter(*this, s);
        }
        y += sec.footerHeight;
        sections_.push_back(std::move(sec));
    }
    const double width = bounds().width;
    if (header_) header_->setFrame({0, 0, width, header_->frame().height});
    if (footer_) {
        footer_->setFrame({0, y, width, footer_->frame().height});
        y += footer_->frame().height;
    }
    for (auto& sec : sections_) {
        if (!sec.footerView) continue;
        sec.footerView->setFrame({0, sec.footerTop, width, sec.footerHeight});
        addSubview(sec.footerView);
    }
    setContentSize({width, y});
}

void TableView::reloadData() {
    for (auto& [path, cell] : visible_) enqueue(cell);
    visible_.clear();
    confirming_.reset();
    measure();
    if (selected_ && (selected_->section >= numberOfSections() ||
                      selected_->row >= numberOfRows(selected_->section)))
        selected_.reset();
    const Point p = contentOffset();
    const Point hi = maximumOffset(), lo = minimumOffset();
    const Point clamped{std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
    // Only content that shrank under the offset moves; a fling in progress goes on.
    if (!(clamped == p) && !isDragging()) setContentOffset(clamped);
    tile();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
    auto it = queue_.find(identifier);
    if (it == queue_.end() || it->second.empty()) return nullptr;
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

size_t TableView::cellsHeld() const {
    size_t n = visible_.size();
    for (const auto& [id, list] : queue_) n += list.size();
    return n;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    cell->removeFromSuperview();
    // Cells without an identifier cannot be asked for again.
    if (!cell->reuseIdentifier().empty()) queue_[cell->reuseIdentifier()].push_back(cell);
}

Rect TableView::rectForRow(const IndexPath& p) const {
    if (p.section < 0 || p.section >= numberOfSections() || p.row < 0 ||
        p.row >= numberOfRows(p.section))
        return {};
    const auto& tops = sections_[size_t(p.section)].rowTop;
    return {0, tops[size_t(p.row)], bounds().width, tops[size_t(p.row) + 1] - tops[size_t(p.row)]};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
    for (int s = 0; s < numberOfSections(); ++s) {
        const auto& tops = sections_[size_t(s)].rowTop;
        if (tops.size() < 2 || p.y < tops.front() || p.y >= tops.back()) continue;
        const auto it = std::upper_bound(tops.begin(), tops.end(), p.y);
        return IndexPath{s, int(it - tops.begin()) - 1};
    }
    return std::nullopt;
}

void TableView::place(const IndexPath& p, TableViewCell& cell) {
    cell.setFrame(rectForRow(p));
    cell.separatorColor = separatorColor;
    cell.setSelected(selected_ && *selected_ == p);
    cell.setEditing(editing_);
}

bool TableView::editable(const IndexPath& p) {
    auto source = dataSource_.lock();
    auto delegate = tableDelegate_.lock();
    if (!source || !source->canEditRow(*this, p)) return false;
    return !delegate || delegate->editingStyleForRow(*this, p) == EditingStyle::kDelete;
}

void TableView::tile() {
    if (tiling_) return;
    tiling_ = true;
    const Rect seen = bounds();
    // Rows out of sight leave first, so that the rows coming into sight can reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        const Rect r = rectForRow(it->first);
        if (r.height > 0 && r.maxY() > seen.y && r.y < seen.maxY()) {
            ++it;
            continue;
        }
        enqueue(it->second);
        it = visible_.erase(it);
    }
    auto source = dataSource_.lock();
    auto delegate = tableDelegate_.lock();
    for (int s = 0; source && s < numberOfSections(); ++s) {
        const auto& tops = sections_[size_t(s)].rowTop;
        if (tops.size() < 2 || tops.back() <= seen.y || tops.front() >= seen.maxY()) continue;
        auto first = std::upper_bound(tops.begin(), tops.end(), seen.y);
        for (int r = std::max(0, int(first - tops.begin()) - 1); r + 1 < int(tops.size()); ++r) {
            if (tops[size_t(r)] >= seen.maxY()) break;
            const IndexPath p{s, r};
            if (visible_.count(p) || tops[size_t(r) + 1] - tops[size_t(r)] <= 0) continue;
            auto cell = source->cellForRow(*this, p);
            if (!cell) {
                ns::Log::error("ui: the table's data source gave no cell for a row");
                continue;
            }
            place(p, *cell);
            insertSubview(cell, background_ && background_->superview() == this ? 1 : 0);
            visible_[p] = cell;
            if (delegate) delegate->willDisplayCell(*this, *cell, p);
            if (editing_ && editable(p)) offerDelete(*cell, p);
        }
    }
    tiling_ = false;
}

void TableView::layoutSubviews() {
    if (!measured_) {
        measure();
    } else {
        // A width change moves every row and footer to the new width.
        for (auto& [p, cell] : visible_) {
            if (cell->frame().width != bounds().width) place(p, *cell);
        }
    }
    if (background_) background_->setFrame(bounds());
    tile();
}

void TableView::contentOffsetDidChange() {
    if (background_) background_->setFrame(bounds());
    if (measured_) tile();
}

std::vector<TableViewCell*> TableView::visibleCells() const {
    std::vector<TableViewCell*> out;
    for (const auto& [p, cell] : visible_) out.push_back(cell.get());
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (const auto& [p, cell] : visible_) out.push_back(p);
    return out;
}

TableViewCell* TableView::cellForRow(const IndexPath& p) const {
    auto it = visible_.find(p);
    return it == visible_.end() ? nullptr : it->second.get();
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    for (const auto& [p, c] : visible_) {
        if (c.get() == cell) return p;
    }
    return std::nullopt;
}

void TableView::selectRow(const IndexPath& p, bool animated, ScrollPosition position) {
    if (selected_ && *selected_ != p) {
        if (auto* old = cellForRow(*selected_)) old->setSelected(false, animated);
    }
    selected_ = p;
    if (auto* cell = cellForRow(p)) cell->setSelected(true, animated);
    if (position != ScrollPosition::kNone) scrollToRow(p, position, animated);
}

void TableView::deselectRow(const IndexPath& p, bool animated) {
    if (auto* cell = cellForRow(p)) cell->setSelected(false, animated);
    if (selected_ && *selected_ == p) selected_.reset();
}

void TableView::scrollToRow(const IndexPath& p, ScrollPosition position, bool animated) {
    if (!measured_) measure();
    const Rect r = rectForRow(p);
    if (r.height <= 0) return;
    const Rect b = bounds();
    double y = b.y;
    switch (position) {
        case ScrollPosition::kTop:
            y = r.y;
            break;
        case ScrollPosition::kMiddle:
            y = r.midY() - b.height / 2;
            break;
        case ScrollPosition::kBottom:
            y = r.maxY() - b.height;
            break;
        case ScrollPosition::kNone:
            if (r.y < b.y) y = r.y;
            if (r.maxY() > b.maxY()) y = r.maxY() - b.height;
            break;
    }
    y = std::clamp(y, minimumOffset().y, maximumOffset().y);
    setContentOffset({b.x, y}, animated);
}

void TableView::touchesBegan(const Touches& t) {
    const bool wasMoving = isDecelerating();
    ScrollView::touchesBegan(t);
    pressed_.reset();
    if (wasMoving || !allowsSelection || t.empty()) return;
    if (confirming_ && !editing_) {
        hideDeleteConfirmation();
        return;
    }
    if (editing_ && !allowsSelectionDuringEditing) return;
    pressed_ = indexPathForRowAtPoint(t.front()->locationIn(this));
    if (pressed_) {
        if (auto* cell = cellForRow(*pressed_)) cell->setHighlighted(true);
    }
}

void TableView::touchesEnded(const Touches& t) {
    if (!pressed_ || t.empty()) return;
    const IndexPath p = *pressed_;
    pressed_.reset();
    if (auto* cell = cellForRow(p)) cell->setHighlighted(false);
    const auto at = indexPathForRowAtPoint(t.front()->locationIn(this));
    if (!at || *at != p) return;
    auto delegate = tableDelegate_.lock();
    // The detail button answers for itself instead of selecting its row.
    if (TableViewCell* cell = cellForRow(p);
        cell && cell->accessoryType() == TableViewCell::Accessory::kDetailDisclosureButton &&
        cell->accessoryFrame().inset(-10, -10).contains(t.front()->locationIn(cell))) {
        if (delegate) delegate->accessoryButtonTapped(*this, p);
        return;
    }
    const auto chosen = delegate ? delegate->willSelectRow(*this, p) : std::optional(p);
    if (!chosen) return;
    if (selected_ && *selected_ != *chosen) {
        const IndexPath old = *selected_;
        deselectRow(old, false);
        if (delegate) delegate->didDeselectRow(*this, old);
    }
    selectRow(*chosen, false, ScrollPosition::kNone);
    if (delegate) delegate->didSelectRow(*this, *chosen);
}

void TableView::touchesCancelled(const Touches&) {
    if (!pressed_) return;
    if (auto* cell = cellForRow(*pressed_)) cell->setHighlighted(false);
    pressed_.reset();
}

void TableView::setEditing(bool editing, bool animated) {
    if (editing == editing_) return;
    editing_ = editing;
    for (auto& [p, cell] : visible_) cell->setEditing(editing, animated);
    confirming_.reset();
    // Editing rows show their delete buttons as they are tiled again.
    for (auto& [p, cell] : visible_) enqueue(cell);
    visible_.clear();
    tile();
}

void TableView::showDeleteConfirmation(const IndexPath& p) {
    if (confirming_ && *confirming_ != p) hideDeleteConfirmation();
    TableViewCell* cell = cellForRow(p);
    if (!cell || !editable(p) || cell->deleteConfirmationButton()) return;
    confirming_ = p;
    offerDelete(*cell, p);
}

void TableView::offerDelete(TableViewCell& cell, const IndexPath& p) {
    auto delegate = tableDelegate_.lock();
    const std::string title =
        (delegate ? delegate->titleForDeleteConfirmationButton(*this, p) : std::nullopt)
            .value_or(kDeleteTitle);
    // The button belongs to the cell: it holds neither the cell nor the table.
    TableViewCell* target = &cell;
    std::weak_ptr<View> self = weak_from_this();
    cell.showDeleteConfirmation(title, [this, self, target] {
        if (self.expired()) return;
        const auto at = indexPathForCell(target);
        if (!at) return;
        if (auto ds = dataSource_.lock()) ds->commitEditingStyle(*this, EditingStyle::kDelete, *at);
    });
}

void TableView::hideDeleteConfirmation() {
    if (!confirming_) return;
    if (auto* cell = cellForRow(*confirming_)) cell->hideDeleteConfirmation();
    confirming_.reset();
}

void TableView::insertRows(const std::vector<IndexPath>& paths, bool animated) {
    update({}, paths, animated);
}

void TableView::deleteRows(const std::vector<IndexPath>& paths, bool animated) {
    update(paths, {}, animated);
}

void TableView::update(std::vector<IndexPath> deleted, std::vector<IndexPath> inserted,
                       bool animated) {
    std::sort(deleted.begin(), deleted.end());
    std::sort(inserted.begin(), inserted.end());
    const auto before = sections_;
    auto source = dataSource_.lock();
    // The data source must already hold the change: old count − deleted + inserted.
    bool consistent = source && source->numberOfSections(*this) == int(before.size());
    for (int s = 0; consistent && s < int(before.size()); ++s) {
        auto inSection = [s](const IndexPath& p) { return p.section == s; };
        const int del = int(std::count_if(deleted.begin(), deleted.end(), inSection));
        const int ins = int(std::count_if(inserted.begin(), inserted.end(), inSection));
        consistent = source->numberOfRows(*this, s) == numberOfRows(s) - del + ins;
        for (const auto& p : deleted) consistent = consistent && p.row < numberOfRows(p.section);
    }
    if (!consistent) {
        ns::Log::error("ui: table rows changed by other counts than the data source holds");
        reloadData();
        return;
    }
    hideDeleteConfirmation();
    auto moved = [&](IndexPath p) -> std::optional<IndexPath> {
        if (std::binary_search(deleted.begin(), deleted.end(), p)) return std::nullopt;
        int shift = 0;
        for (const auto& d : deleted) shift += d.section == p.section && d.row < p.row;
        p.row -= shift;
        for (const auto& i : inserted) {
            if (i.section == p.section && i.row <= p.row) ++p.row;
        }
        return p;
    };
    std::map<IndexPath, std::shared_ptr<TableViewCell>> kept;
    std::vector<std::shared_ptr<TableViewCell>> dying;
    for (auto& [p, cell] : visible_) {
        if (auto to = moved(p)) {
            kept[*to] = cell;
        } else {
            dying.push_back(cell);
        }
    }
    if (selected_) selected_ = moved(*selected_);
    visible_ = std::move(kept);
    measure();
    const bool animate = animated && window();
    std::vector<std::pair<TableViewCell*, Rect>> targets;
    for (auto& [p, cell] : visible_) targets.emplace_back(cell.get(), rectForRow(p));
    std::weak_ptr<View> self = weak_from_this();
    const auto settle = [this, self, dying](bool) {
        if (self.expired()) return;
        for (const auto& c : dying) enqueue(c);
    };
    if (!animate) {
        for (auto& [cell, r] : targets) cell->setFrame(r);
        settle(true);
        tile();
        return;
    }
    for (const auto& c : dying) bringSubviewToFront(c.get());
    const size_t before_count = visible_.size();
    tile();
    std::vector<TableViewCell*> fresh;
    if (visible_.size() > before_count) {
        for (auto& [p, cell] : visible_) {
            if (std::binary_search(inserted.begin(), inserted.end(), p)) {
                cell->setAlpha(0);
                fresh.push_back(cell.get());
            }
        }
    }
    View::animate(
        kUpdateSeconds,
        [&] {
            for (auto& [cell, r] : targets) cell->setFrame(r);
            for (const auto& c : dying) c->setAlpha(0);
            for (auto* c : fresh) c->setAlpha(1);
        },
        settle);
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
    if (header_) header_->removeFromSuperview();
    header_ = std::move(v);
    if (header_) addSubview(header_);
    measured_ = false;
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
    if (footer_) footer_->removeFromSuperview();
    footer_ = std::move(v);
    if (footer_) addSubview(footer_);
    measured_ = false;
    setNeedsLayout();
}

void TableView::setBackgroundView(std::shared_ptr<View> v) {
    if (background_) background_->removeFromSuperview();
    background_ = std::move(v);
    if (background_) {
        background_->setFrame(bounds());
        insertSubview(background_, 0);
    }
}

}  // namespace ui
