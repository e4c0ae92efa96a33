#include "app/Route/ZVMoveView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Route/ZVDeceleration.h"
#include "platform/ui/Layer.h"

namespace dec = ZVDeceleration;
using UIImageCommonExtension::imageWithName;

ZVMoveView::ZVMoveView(const ui::Rect& frame)
    : ui::View(frame), superViewHeight_(frame.height), currentFrame_(frame) {}

std::shared_ptr<ZVMoveView> ZVMoveView::initWithFrame(const ui::Rect& frame) {
    auto view = std::make_shared<ZVMoveView>(frame);
    view->build();
    return view;
}

void ZVMoveView::build() {
    const double H = frame().height, W = frame().width;
    setBackgroundColor(ui::Color::clear());
    setClipsToBounds(false);
    setUserInteractionEnabled(true);
    touchView_ = std::make_shared<ZVMoveTouchView>(ui::Rect{0, 0, 320, kHandleHeight});
    tableView_ = std::make_shared<ui::TableView>(ui::Rect{0, kHandleHeight, 320, H});
    tableView_->setBackgroundColor(ui::Color::white(1));
    tableView_->rowHeight = kRowHeight;
    auto footer = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 0});
    footer->setBackgroundColor(ui::Color::clear());
    tableView_->setTableFooterView(footer);
    tableView_->setContentInset({0, 0, H - kRowHeight, 0});
    auto self = std::static_pointer_cast<ZVMoveView>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    topGradient_ = std::make_shared<ui::ImageView>(ui::Rect{0, kHandleHeight, W, kShadowHeight});
    topGradient_->setImage(imageWithName("middlelistgradient"));
    bottomGradient_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, W, kShadowHeight});
    bottomGradient_->setImage(imageWithName("middlelistbottomgradient"));
    addSubview(tableView_);
    addSubview(touchView_);
    addSubview(topGradient_);
    addSubview(bottomGradient_);
    ZVMoveView* raw = this;
    pan_ = std::make_shared<ui::PanGestureRecognizer>([raw](ui::GestureRecognizer& g) {
        raw->handlePanGesture(static_cast<ui::PanGestureRecognizer&>(g));
    });
    pan_->maximumNumberOfTouches = 1;
    touchView_->addGestureRecognizer(pan_);
    setPois({});
}

void ZVMoveView::setPois(std::vector<QueryRecommendDetailPtr> pois) {
    pois_ = std::move(pois);
    selectedCell_.reset();
    defaultOriginY_ = superViewHeight_ - kHandleHeight -
                      kRowHeight * static_cast<double>(std::min(pois_.size(), kRowsInSight));
    tableView_->reloadData();
}

bool ZVMoveView::isDecelerating() const {
    return layer().animation(dec::kAnimationName) != nullptr;
}

double ZVMoveView::superHeight() const {
    return superview() ? superview()->bounds().height : superViewHeight_;
}

void ZVMoveView::moveBottomShadow() {
    bottomGradient_->setFrame(
        {0, superHeight() - frame().y - kShadowHeight, frame().width, kShadowHeight});
}

ZVPoiCustomCell* ZVMoveView::currentFirstCell() const {
    if (selectedCell_) return selectedCell_.get();
    const auto visible = tableView_->indexPathsForVisibleRows();
    if (visible.empty()) return nullptr;
    return dynamic_cast<ZVPoiCustomCell*>(tableView_->cellForRow(visible.front()));
}

void ZVMoveView::reportFrame() {
    ZVPoiCustomCell* first = currentFirstCell();
    if (!first || !first->poi() || !delegate_) return;
    const double V = superHeight() - frame().y;
    const NVMMapPoint at =
        first->poi()->coord ? first->poi()->coord->mapPoint() : NVMMapPoint{0, 0};
    delegate_->ZVMoveViewDidChangeFrame({0, V, frame().width, V}, at);
}

void ZVMoveView::slideTo(double y, std::function<void()> done) {
    ui::Rect target = frame();
    target.y = y;
    std::weak_ptr<ui::View> weak = shared_from_this();
    ui::View::animate(
        kSlideSeconds,
        [this, target] {
            setFrame(target);
            moveBottomShadow();
        },
        [weak, done = std::move(done)](bool) {
            if (!weak.expired() && done) done();
        });
}

// Showing and hiding.

void ZVMoveView::moveUpInView(ui::View& view, const std::vector<QueryRecommendDetailPtr>* pois,
                              bool animated, std::function<void()> finished) {
    if (pois) setPois(*pois);
    if (superview() == &view) {
        if (finished) finished();
        return;
    }
    view.addSubview(shared_from_this());
    ui::Rect f = frame();
    if (!animated) {
        f.y = defaultOriginY_;
        setFrame(f);
        moveBottomShadow();
        currentFrame_ = f;
        if (finished) finished();
        return;
    }
    view.setUserInteractionEnabled(false);
    f.y = view.bounds().height;
    setFrame(f);
    f.y = defaultOriginY_;
    currentFrame_ = f;
    ui::View* host = &view;
    slideTo(defaultOriginY_, [this, host, finished = std::move(finished)] {
        moveBottomShadow();
        host->setUserInteractionEnabled(true);
        if (finished) finished();
    });
}

void ZVMoveView::moveDownInView(ui::View& view, bool animated, std::function<void()> finished) {
    const double y = view.bounds().height;
    auto keep = shared_from_this();
    if (!animated) {
        ui::Rect f = frame();
        f.y = y;
        setFrame(f);
        removeFromSuperview();
        if (finished) finished();
        return;
    }
    view.setUserInteractionEnabled(false);
    ui::View* host = &view;
    slideTo(y, [this, keep, host, finished = std::move(finished)] {
        host->setUserInteractionEnabled(true);
        removeFromSuperview();
        if (finished) finished();
    });
}

void ZVMoveView::moveDownInView(ui::View& view, double toHeight, bool animated,
                                std::function<void()> finished) {
    const ui::Rect target{0, view.bounds().height - toHeight, frame().width, frame().height};
    if (frame() == target) return;
    currentFrame_ = target;
    if (!animated) {
        setFrame(target);
        moveBottomShadow();
        if (finished) finished();
        return;
    }
    view.setUserInteractionEnabled(false);
    ui::View* host = &view;
    slideTo(target.y, [this, host, finished = std::move(finished)] {
        host->setUserInteractionEnabled(true);
        if (haveLocate_) reportFrame();
        if (finished) finished();
    });
}

// Touches and pans.

ui::View* ZVMoveView::hitTest(ui::Point p) {
    if (isDecelerating()) return nullptr;
    return ui::View::hitTest(p);
}

void ZVMoveView::touchesBegan(const ui::Touches& touches) {
    if (touches.empty() || !touchView_->frame().contains(touches.front()->locationIn(this))) return;
    currentFrame_ = frame();
    touchView_->scaleup();
}

void ZVMoveView::touchesEnded(const ui::Touches&) {
    touchView_->scaledown();
    const double collapsed = superHeight() - kHandleHeight;
    if (frame().y < collapsed - 0.001) return;
    // A tap on the collapsed handle brings the candidates back.
    ui::Rect target = frame();
    target.y = defaultOriginY_;
    currentFrame_ = target;
    slideTo(defaultOriginY_, [this] {
        haveLocate_ = true;
        reportFrame();
    });
}

void ZVMoveView::handlePanGesture(ui::PanGestureRecognizer& pan) {
    const double S = superHeight();
    const double collapsed = S - touchView_->frame().height;
    double y = currentFrame_.y + pan.translationIn(superview()).y;
    if (y >= collapsed)
        y = collapsed;
    else if (y < 0)
        y = 0;
    ui::Rect f = frame();
    f.y = y;
    setFrame(f);
    moveBottomShadow();
    const ui::GestureState state = pan.state();
    if (state == ui::GestureState::kCancelled || state == ui::GestureState::kFailed) {
        touchView_->scaledown();
        currentFrame_ = frame();
        return;
    }
    if (state != ui::GestureState::kEnded) return;
    ZVUsageLog::sendEvenLogWithParam(1008);
    touchView_->scaledown();
    const double v = -pan.velocityIn(superview()).y;
    if (startDeceleratingWithOriginVelocity(v)) return;
    ui::Rect target = frame();
    if (y >= collapsed - kCollapseBand && y <= collapsed) {
        target.y = collapsed;
        slideTo(collapsed, [this] {
            if (haveLocate_) reportFrame();
        });
    } else if (y <= S / 4) {
        target.y = 0;
        slideTo(0, {});
    } else {
        haveLocate_ = true;
        reportFrame();
    }
    currentFrame_ = target;
    tableView_->setContentInset({0, 0, frame().height - kRowHeight, 0});
}

bool ZVMoveView::startDeceleratingWithOriginVelocity(double v) {
    if (std::fabs(v) <= dec::kMinimumVelocity) return false;
    const double u = dec::originVelocity(v);
    const double a = dec::acceleration(v);
    const double h0 = currentHeight(), maxH = maxHeight(), minH = minHeight();
    const double T = dec::deceleratingAnimationDuration(h0, u, a, maxH, minH);
    if (!dec::showsGlide(T)) return false;
    const ui::Rect f = frame();
    const int n = dec::keyFrameSteps(T);
    auto position = ui::KeyframeAnimation::make("position");
    for (int i = 0; i <= n; ++i) {
        const double h = dec::updateHeight(h0, u, a, T * i / n, maxH, minH);
        position->keyValues.push_back(ui::Point{f.x + f.width / 2, f.y + f.height / 2 - (h - h0)});
        position->keyTimes.push_back(static_cast<double>(i) / n);
    }
    position->duration = T;
    position->timing = ui::TimingFunction::linear();
    position->fillMode = ui::FillMode::kForwards;
    position->removedOnCompletion = true;
    position->delegate = std::static_pointer_cast<ZVMoveView>(shared_from_this());
    position->values["name"] = dec::kAnimationName;
    bottomGradient_->setHidden(true);
    layer().add(position, dec::kAnimationName);
    ui::Rect end = f;
    end.y = f.height - dec::updateHeight(h0, u, a, T, maxH, minH);
    setFrame(end);
    currentFrame_ = end;
    ZVTouchDispatcherView::coverSuperviewOf(*this, this);
    return true;
}

void ZVMoveView::touchesBeginAtPoint(ui::Point, ZVTouchDispatcherView&) {
    ui::Rect f = frame();
    const ui::Rect shown = layer().presentation().frame();
    f.x = shown.x;
    f.y = shown.y;
    setFrame(f);
    currentFrame_ = f;
    reportFrame();
    layer().removeAll();
}

void ZVMoveView::animationDidStop(ui::Animation& animation, bool finished) {
    if (animation.values.get("name", "").asString() != dec::kAnimationName) return;
    ZVTouchDispatcherView::uncoverSuperviewOf(*this);
    if (finished)
        reportFrame();
    else
        layer().remove(dec::kAnimationName);
    moveBottomShadow();
    bottomGradient_->setHidden(false);
}

// Rows.

std::shared_ptr<ui::TableViewCell> ZVMoveView::cellForRow(ui::TableView& table,
                                                          const ui::IndexPath& p) {
    std::shared_ptr<ZVPoiCustomCell> cell = std::dynamic_pointer_cast<ZVPoiCustomCell>(
        table.dequeueReusableCell(ZVPoiCustomCell::kIdentifier));
    if (!cell) cell = std::make_shared<ZVPoiCustomCell>();
    cell->setDelegate(this);
    cell->setPoi(pois_[static_cast<size_t>(p.row)]);
    char name[32];
    std::snprintf(name, sizeof name, "poimark%d", p.row + 1);
    cell->setIndexIamge(imageWithName(name));
    cell->setCellSelected(cell == selectedCell_);
    cell->setNeedsLayout();
    return cell;
}

void ZVMoveView::selectPoiFeature(ZVPoiCustomCell& cell, const QueryRecommendDetailPtr&) {
    ZVUsageLog::sendEvenLogWithParam(1010);
    if (selectedCell_) selectedCell_->setCellSelected(false);
    selectedCell_ = std::static_pointer_cast<ZVPoiCustomCell>(cell.shared_from_this());
    selectedCell_->setCellSelected(true);
    if (delegate_) delegate_->CellTouched(*this, cell);
    haveLocate_ = true;
}

void ZVMoveView::startNav(ZVPoiCustomCell& cell, const QueryRecommendDetailPtr&) {
    if (delegate_) delegate_->CellNavButtonTouched(*this, cell);
}

void ZVMoveView::scrollViewWillBeginDragging(ui::ScrollView&) {
    if (selectedCell_) selectedCell_->setCellSelected(false);
}

void ZVMoveView::scrollViewDidEndDecelerating(ui::ScrollView&) {
    const auto visible = tableView_->indexPathsForVisibleRows();
    if (visible.empty()) return;
    auto* cell = dynamic_cast<ZVPoiCustomCell*>(tableView_->cellForRow(visible.front()));
    if (!cell) return;
    ZVUsageLog::sendEvenLogWithParam(1009);
    if (delegate_) delegate_->moveToCell(*this, *cell);
    haveLocate_ = true;
    selectedCell_ = std::static_pointer_cast<ZVPoiCustomCell>(cell->shared_from_this());
}
