#include "mapsdk/NVMClusteredAnnotationView.h"

#include <algorithm>
#include <cmath>

#include "mapsdk/NVMClusteredAnnotation.h"
#include "mapsdk/QMAnnotationCell.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/QMMapSDKResources.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr double kTouchesBackSeconds = 0.2;

std::shared_ptr<gfx::Image> defaultSeperatorImage() {
    auto path = QMMapSDKResources::pathForImageWithName("clusteredcalloutseperator");
    auto image = path ? gfx::Image::fromFile(*path) : nullptr;
    return image ? image->stretchable(45, 0) : nullptr;
}

}  // namespace

std::shared_ptr<NVMClusteredAnnotationView> NVMClusteredAnnotationView::initWithAnnotation(
    std::shared_ptr<NVMClusteredAnnotation> annotation, std::string reuseIdentifier) {
    std::shared_ptr<NVMClusteredAnnotationView> view(
        new NVMClusteredAnnotationView(std::move(reuseIdentifier)));
    view->setAnnotation(std::move(annotation));
    return view;
}

NVMClusteredAnnotationView::NVMClusteredAnnotationView(std::string reuseIdentifier)
    : NVMAnnotationView(nullptr, std::move(reuseIdentifier)) {
    setDelegate(this);
}

NVMClusteredAnnotationView::~NVMClusteredAnnotationView() {
    observeMembers(false);
}

size_t NVMClusteredAnnotationView::memberCount() const {
    return group_ ? group_->annotations().size() : 0;
}

std::shared_ptr<QMAnnotationView> NVMClusteredAnnotationView::member(size_t index) const {
    if (index >= memberCount()) return nullptr;
    return std::dynamic_pointer_cast<QMAnnotationView>(group_->annotations()[index]);
}

void NVMClusteredAnnotationView::observeMembers(bool on) {
    for (size_t i = 0; i < memberCount(); ++i) {
        auto m = member(i);
        if (!m) continue;
        if (!on) {
            m->removeObserver(this);
            continue;
        }
        m->addObserver(this, [this](NVMAnnotation& changed, const std::string& key) {
            if (key != "coordinate") memberChanged(changed);
        });
    }
}

void NVMClusteredAnnotationView::setAnnotation(std::shared_ptr<NVMAnnotation> annotation) {
    if (annotation == this->annotation()) return;
    observeMembers(false);
    group_ = std::dynamic_pointer_cast<NVMClusteredAnnotation>(annotation);
    NVMAnnotationView::setAnnotation(std::move(annotation));
    if (!this->annotation()) return;
    observeMembers(true);
    // An even column keeps the accessories' centres on whole points.
    double widest = 0;
    for (size_t i = 0; i < memberCount(); ++i)
        if (auto m = member(i); m && m->mergedCalloutLeftAccessoryView())
            widest = std::max(widest, m->mergedCalloutLeftAccessoryView()->bounds().width);
    double width = std::trunc(widest);
    if (std::fmod(width, 2) != 0) width += 1;
    leftColumnWidth_ = std::max(width, kMinLeftColumnWidth);
}

std::shared_ptr<ui::View> NVMClusteredAnnotationView::contentViewForCalloutView(QMCalloutView&) {
    auto self = std::static_pointer_cast<NVMClusteredAnnotationView>(shared_from_this());
    table_ = std::make_shared<ui::TableView>(ui::Rect{});
    table_->setBackgroundColor(ui::Color::clear());
    table_->separatorColor = ui::Color::clear();
    table_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
    table_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
    return table_;
}

void NVMClusteredAnnotationView::calloutViewLayoutContentView(QMCalloutView&, ui::View& content,
                                                              double maxWidth) {
    const size_t n = memberCount();
    const double height = n <= kMaxRowsInSight ? kMemberRowHeight * static_cast<double>(n)
                                               : kMemberRowHeight * kMaxRowsInSight;
    const ui::Rect b = content.bounds();
    content.setBounds({b.x, b.y, maxWidth, height});
}

int NVMClusteredAnnotationView::numberOfRows(ui::TableView&, int) {
    const int n = static_cast<int>(memberCount());
    return n == 0 ? 0 : 2 * n - 1;
}

std::optional<double> NVMClusteredAnnotationView::heightForRow(ui::TableView&,
                                                               const ui::IndexPath& p) {
    return p.row % 2 == 0 ? kMemberRowHeight : seperatorHeight;
}

void NVMClusteredAnnotationView::configure(QMAnnotationCell& cell,
                                           const std::shared_ptr<QMAnnotationView>& m) const {
    cell.setAnnotation(m);
    cell.canHighlight = canHighlight;
    if (!m) return;
    m->calloutTitleLabel()->setText(m->title().value_or(""));
    m->calloutSubtitleLabel()->setText(m->subtitle().value_or(""));
    cell.setAccessoryView(m->mergedCalloutRightAccessoryView());
    cell.setLeftAccessoryView(m->mergedCalloutLeftAccessoryView());
    if (m->mergedCalloutLeftAccessoryView()) cell.leftAccessoryWidth = leftColumnWidth_;
    cell.setNeedsLayout();
}

std::shared_ptr<ui::TableViewCell> NVMClusteredAnnotationView::cellForRow(ui::TableView& table,
                                                                          const ui::IndexPath& p) {
    if (p.row % 2 == 0) {
        auto cell = std::make_shared<QMAnnotationCell>(ui::TableViewCell::Style::kSubtitle);
        configure(*cell, member(static_cast<size_t>(p.row / 2)));
        return cell;
    }
    if (auto reused = table.dequeueReusableCell(kSeperatorCellIdentifier)) return reused;
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::kDefault,
                                                    kSeperatorCellIdentifier);
    const double width = table.bounds().width;
    cell->setBounds({0, 0, width, seperatorHeight});
    cell->contentView().setBounds({0, 0, width, seperatorHeight});
    cell->contentView().setBackgroundColor(ui::Color::clear());
    auto line =
        std::make_shared<ui::ImageView>(seperatorImage ? seperatorImage : defaultSeperatorImage());
    line->setFrame({0, 0, width, seperatorHeight});
    line->setAutoresizingMask(ui::autoresizing::kFlexibleWidth);
    cell->contentView().addSubview(line);
    return cell;
}

void NVMClusteredAnnotationView::didSelectRow(ui::TableView& table, const ui::IndexPath& p) {
    if (p.row % 2 == 0)
        if (auto m = member(static_cast<size_t>(p.row / 2)))
            m->send(m->annotationCalloutSelectedSelector);
    table.deselectRow(p, true);
}

void NVMClusteredAnnotationView::willDisplayCalloutWithAnimation(bool animated) {
    if (animated && calloutView()) calloutView()->setUserInteractionEnabled(false);
}

void NVMClusteredAnnotationView::didDisplayCalloutWithAnimation(bool animated) {
    if (animated && calloutView()) {
        auto callout = std::static_pointer_cast<QMCalloutView>(calloutView()->shared_from_this());
        std::weak_ptr<QMCalloutView> weak = callout;
        dispatch::mainQueue().after(kTouchesBackSeconds, [weak] {
            if (auto c = weak.lock()) c->setUserInteractionEnabled(true);
        });
    }
    for (size_t i = 0; i < memberCount(); ++i)
        if (auto m = member(i)) m->didShowMergedCalloutWithAnimation(animated);
}

void NVMClusteredAnnotationView::didDismissAnnotationCallout(NVMAnnotationView&) {
    for (size_t i = 0; i < memberCount(); ++i)
        if (auto m = member(i)) m->didDismissMergedCallout();
}

void NVMClusteredAnnotationView::memberChanged(NVMAnnotation& changed) {
    if (!table_) return;
    for (size_t i = 0; i < memberCount(); ++i) {
        if (member(i).get() != &changed) continue;
        // Only that member's row is refreshed, in place.
        const ui::IndexPath p{0, static_cast<int>(2 * i)};
        if (auto* cell = dynamic_cast<QMAnnotationCell*>(table_->cellForRow(p)))
            configure(*cell, member(i));
        return;
    }
}
