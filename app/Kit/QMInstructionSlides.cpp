#include "app/Kit/QMInstructionSlides.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Common/Log/WebLogger.h"
#include "Common/UI/UIKitExtensions.h"
#include "platform/ns/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kEdgeEpsilon = 0.0001;
constexpr double kPageEpsilon = 0.001;
constexpr double kPendingEpsilon = 0.01;
constexpr int kEventSlidesEnded = 1613;
constexpr int kEventSlidesClosed = 1614;
constexpr const char* kStayTimeEvent = "1618";
constexpr const char* kDotSelected = "slide_point_select.png";
constexpr const char* kDotUnselected = "slide_point_unselect.png";
const ui::Rect kCloseFrame{264, 16, 60, 60};
const ui::Rect kStartFrame{91, 408, 138, 52};

}  // namespace

std::shared_ptr<QMInstructionSlides> QMInstructionSlides::initWithFrame(const ui::Rect& frame) {
    std::shared_ptr<QMInstructionSlides> slides(new QMInstructionSlides(frame));
    slides->build();
    return slides;
}

QMInstructionSlides::QMInstructionSlides(const ui::Rect& frame) : ui::View(frame) {}

QMInstructionSlides::~QMInstructionSlides() {
    delegate_.reset();
    if (scroll_) scroll_->setDelegate({});
}

void QMInstructionSlides::build() {
    const ui::Rect b = bounds();
    scroll_ = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, b.width, b.height});
    scroll_->setBackgroundColor(ui::Color::clear());
    scroll_->showsHorizontalScrollIndicator = false;
    scroll_->showsVerticalScrollIndicator = false;
    scroll_->setPagingEnabled(true);
    scroll_->setBounces(false);
    scroll_->setDelegate(std::static_pointer_cast<QMInstructionSlides>(shared_from_this()));
    addSubview(scroll_);
    beginViewTime_ = ns::Clock::now();
    setBackgroundColor(ui::Color::clear());

    auto close = std::make_shared<ui::Button>(kCloseFrame);
    close->setImage(UIImageCommonExtension::imageWithName("help_close"), ui::control::kNormal);
    close->imageEdgeInsets = {20, 20, 20, 20};
    std::weak_ptr<ui::View> weak = weak_from_this();
    close->addTarget(ui::control::kTouchUpInside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<QMInstructionSlides>(weak.lock()))
            self->closeButtonTapped();
    });
    addFloatingView(close, kCloseFrame.x, kCloseFrame.y);

    const double screenHeight = ui::Screen::main().bounds().height;
    pageDots_ = std::make_shared<ui::View>(ui::Rect{121, screenHeight - 35, 78, 12});
    pageDots_->setTag(kPageDotsTag);
    pageDots_->setBackgroundColor(ui::Color::clear());
    addFloatingView(pageDots_, 121, screenHeight - 35);
}

void QMInstructionSlides::addSlides(std::shared_ptr<ui::View> slide) {
    const ui::Rect b = bounds();
    ++pageNumber_;
    if (pageNumber_ == maxPageCount_) {
        auto start = std::make_shared<ui::Button>(kStartFrame);
        start->setBackgroundColor(ui::Color::clear());
        std::weak_ptr<ui::View> weak = weak_from_this();
        start->addTarget(ui::control::kTouchUpInside, [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<QMInstructionSlides>(weak.lock()))
                self->startButtonTapped();
        });
        slide->addSubview(start);
        slide->setUserInteractionEnabled(true);
        startButton_ = start;
    }
    slide->setFrame({b.width * slidesCount_, 0, b.width, b.height});
    slide->setTag(kSlideTag);
    scroll_->addSubview(slide);
    ++slidesCount_;
    scroll_->setContentSize({b.width * (slidesCount_ + 1), b.height});

    auto dot = std::make_shared<ui::ImageView>(
        ui::Rect{(pageNumber_ - 1) * kDotSpacing, 0, kDotSize, kDotSize});
    dot->setImage(
        UIImageCommonExtension::imageWithName(pageNumber_ == 1 ? kDotSelected : kDotUnselected));
    dot->setTag(kPageDotsTag + pageNumber_);
    pageDots_->addSubview(dot);
}

void QMInstructionSlides::addDummySlide(std::shared_ptr<ui::View> view) {
    ui::Rect f = view->frame();
    f.x = -f.width;
    view->setFrame(f);
    scroll_->addSubview(view);
}

void QMInstructionSlides::addFloatingView(std::shared_ptr<ui::View> view, double x, double y) {
    floating_.push_back(view);
    floatingX_.push_back(x);
    floatingY_.push_back(y);
    ui::Rect f = view->frame();
    f.x = x;
    f.y = y;
    view->setFrame(f);
    insertSubviewAbove(view, scroll_.get());
}

void QMInstructionSlides::removePendingSlides() {
    const double x = scroll_->contentOffset().x;
    const auto subviews = scroll_->subviews();
    for (const auto& v : subviews) {
        if (v->tag() != kSlideTag || !(v->frame().x > x + kPendingEpsilon)) continue;
        v->removeFromSuperview();
        --pageNumber_;
        --slidesCount_;
    }
    const ui::Rect b = bounds();
    scroll_->setContentSize({b.width * (slidesCount_ + 1), b.height});
}

void QMInstructionSlides::cleanupSlides() {
    const auto subviews = scroll_->subviews();
    for (const auto& v : subviews) v->removeFromSuperview();
    for (const auto& v : floating_) v->removeFromSuperview();
    floating_.clear();
    floatingX_.clear();
    floatingY_.clear();
    slidesCount_ = pageNumber_ = currentPageIndex_ = 0;
}

bool QMInstructionSlides::isShowing() const {
    return superview() != nullptr && !floating_.empty();
}

bool QMInstructionSlides::atOrBeforeFirst() const {
    return scroll_->contentOffset().x < kEdgeEpsilon;
}

bool QMInstructionSlides::atOrAfterLast() const {
    return scroll_->contentOffset().x > bounds().width * (slidesCount_ - 1) - kEdgeEpsilon;
}

bool QMInstructionSlides::outOfLast() const {
    return scroll_->contentOffset().x > bounds().width * slidesCount_ - kEdgeEpsilon;
}

bool QMInstructionSlides::floatingAttached() const {
    return floating_.empty() || floating_.front()->superview() != this;
}

void QMInstructionSlides::attachFloating(double offset) {
    for (size_t i = 0; i < floating_.size(); ++i) {
        auto& v = floating_[i];
        ui::Rect f = v->frame();
        f.x = floatingX_[i] + offset;
        v->removeFromSuperview();
        v->setFrame(f);
        scroll_->addSubview(v);
    }
}

void QMInstructionSlides::detachFloating() {
    for (size_t i = 0; i < floating_.size(); ++i) {
        auto& v = floating_[i];
        ui::Rect f = v->frame();
        f.x = floatingX_[i];
        v->removeFromSuperview();
        v->setFrame(f);
        addSubview(v);
    }
}

void QMInstructionSlides::scrollViewDidScroll(ui::ScrollView&) {
    const bool attached = floatingAttached();
    if (atOrBeforeFirst()) {
        if (!attached) attachFloating(0);
    } else if (atOrAfterLast()) {
        if (!attached) attachFloating(bounds().width * (slidesCount_ - 1));
    } else if (attached) {
        detachFloating();
    }
}

void QMInstructionSlides::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) {
    if (!willDecelerate) updateStayTimeWithScrolling();
}

void QMInstructionSlides::scrollViewDidEndDecelerating(ui::ScrollView&) {
    updateStayTimeWithScrolling();
    redrawDots();
    if (outOfLast()) {
        WebLogger::ZuvoLogger().sendEvenLogWithParam(kEventSlidesEnded);
        // The delegate usually removes the slides: keep them alive through the message.
        auto keep = shared_from_this();
        if (auto d = delegate_.lock()) d->slidesDidEnd(*this);
    }
}

void QMInstructionSlides::redrawDots() {
    const double x = scroll_->contentOffset().x;
    const int selected = static_cast<int>(x / ui::Screen::main().bounds().width + 1) - 1;
    for (int i = 0; i < maxPageCount_; ++i) {
        auto* dot = dynamic_cast<ui::ImageView*>(pageDots_->viewWithTag(kPageDotsTag + 1 + i));
        if (dot)
            dot->setImage(UIImageCommonExtension::imageWithName(i == selected ? kDotSelected
                                                                              : kDotUnselected));
    }
}

void QMInstructionSlides::sendStayTime() const {
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%f", ns::Clock::now() - beginViewTime_);
    WebLogger::ZuvoLogger().sendLogWithParamsAndKeys({kStayTimeEvent, "event",
                                                      std::to_string(currentPageIndex_ + 1),
                                                      "pageNumber", seconds, "time"});
}

void QMInstructionSlides::updateStayTimeWithScrolling() {
    const int page =
        static_cast<int>((scroll_->contentOffset().x + kPageEpsilon) / scroll_->bounds().width);
    if (page == currentPageIndex_) return;
    sendStayTime();
    currentPageIndex_ = page;
    beginViewTime_ = ns::Clock::now();
}

void QMInstructionSlides::closeButtonTapped() {
    WebLogger::ZuvoLogger().sendEvenLogWithParam(kEventSlidesClosed);
    sendStayTime();
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->slidesDidClose(*this);
}

void QMInstructionSlides::startButtonTapped() {
    sendStayTime();
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->slidesDidStartApp(*this);
}
