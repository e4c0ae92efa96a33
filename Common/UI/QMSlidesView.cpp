#include "Common/UI/QMSlidesView.h"

#include <algorithm>
#include "platform/gfx/Context.h"

#include "platform/ns/RunLoop.h"

namespace {

constexpr double kDotsAboveBottom = 30;
constexpr double kDotsHeight = 20;
constexpr double kDotSpacing = 16;
constexpr double kDotRadius = 3.5;
constexpr double kRemoveDelaySeconds = 0.1;
constexpr double kRemoveSeconds = 0.5;

}  // namespace

// The page dots: one per page, the current one opaque.
class QMSlidesView::Dots : public ui::View {
  public:
    Dots() { setBackgroundColor(ui::Color::clear()); }
    int numberOfPages = 0;
    int currentPage = 0;
    void draw(gfx::Context& ctx) override {
        const ui::Rect b = bounds();
        const double start = b.width / 2 - kDotSpacing * (numberOfPages - 1) / 2;
        for (int i = 0; i < numberOfPages; ++i) {
            ctx.setFillColor(ui::Color::white(1, i == currentPage ? 1 : 0.4));
            ctx.beginPath();
            ctx.addEllipse({start + kDotSpacing * i - kDotRadius, b.height / 2 - kDotRadius,
                            2 * kDotRadius, 2 * kDotRadius});
            ctx.fill();
        }
    }
};

std::shared_ptr<QMSlidesView> QMSlidesView::make(const ui::Rect& frame) {
    auto view = std::make_shared<QMSlidesView>(frame);
    view->pageScrollView_->setPageDataSource(
        std::static_pointer_cast<QMPageScrollViewDataSource>(view));
    view->pageScrollView_->setPageDelegate(
        std::static_pointer_cast<QMPageScrollViewDelegate>(view));
    return view;
}

QMSlidesView::QMSlidesView(const ui::Rect& frame)
    : ui::View(frame),
      pageControl_(std::make_shared<Dots>()),
      pageScrollView_(std::make_shared<QMPageScrollView>(bounds())) {
    setBackgroundColor(ui::Color::white(0.5));
    pageScrollView_->setBounces(false);
    pageScrollView_->setAutoresizingMask(ui::autoresizing::kFlexibleWidth |
                                         ui::autoresizing::kFlexibleHeight);
    addSubview(pageScrollView_);
    addSubview(pageControl_);
}

QMSlidesView::~QMSlidesView() {
    ns::cancelPerforms(this);
}

void QMSlidesView::layoutSubviews() {
    const ui::Rect b = bounds();
    pageControl_->setFrame(
        {0, b.height - kDotsAboveBottom - kDotsHeight / 2, b.width, kDotsHeight});
}

void QMSlidesView::setNumberOfPages(int count) {
    numberOfPages_ = count;
    pageControl_->numberOfPages = count;
    pageControl_->setNeedsDisplay();
}

int QMSlidesView::pageShownByDots() const {
    return pageControl_->currentPage;
}

void QMSlidesView::setSlideView(std::shared_ptr<ui::View> view, int page) {
    if (slides_.empty()) slides_.resize(size_t(std::max(numberOfPages_, 0)));
    if (page < 0 || page >= int(slides_.size())) return;
    slides_[size_t(page)] = std::move(view);
}

std::shared_ptr<ui::View> QMSlidesView::viewForPage(QMPageScrollView&, int page) {
    if (page < 0 || page >= int(slides_.size())) return nullptr;
    return slides_[size_t(page)];
}

void QMSlidesView::didScrollToPage(QMPageScrollView&, int page) {
    if (autoRemoveWhenEnds_ && pageControl_->currentPage == numberOfPages_ - 1) {
        ns::performAfter(kRemoveDelaySeconds, this, "remove", [this] { removeWithAnimation(); });
    }
    pageControl_->currentPage = page;
    pageControl_->setNeedsDisplay();
}

void QMSlidesView::removeWithAnimation() {
    auto self = shared_from_this();
    ui::View::animate(
        kRemoveSeconds,
        [&] {
            ui::Rect f = frame();
            f.x -= f.width;
            setFrame(f);
        },
        [self](bool) { self->removeFromSuperview(); });
}
