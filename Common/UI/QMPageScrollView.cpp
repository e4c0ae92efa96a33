#include "Common/UI/QMPageScrollView.h"

#include <cmath>

// The view is its own scroll delegate: it learns the page once the content comes to rest.
class QMPageScrollView::Settle : public ui::ScrollViewDelegate {
  public:
    explicit Settle(QMPageScrollView& view) : view_(view) {}
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override {
        if (!willDecelerate) view_.settled();
    }
    void scrollViewDidEndDecelerating(ui::ScrollView&) override { view_.settled(); }

  private:
    QMPageScrollView& view_;
};

QMPageScrollView::QMPageScrollView(const ui::Rect& frame)
    : ui::ScrollView(frame), settle_(std::make_shared<Settle>(*this)) {
    setDelegate(settle_);
    setClipsToBounds(true);
    setPagingEnabled(true);
    showsHorizontalScrollIndicator = false;
    showsVerticalScrollIndicator = false;
}

QMPageScrollView::~QMPageScrollView() = default;

int QMPageScrollView::pageUnderView() const {
    const double width = bounds().width;
    return width > 0 ? int(std::lround(contentOffset().x / width)) : 0;
}

void QMPageScrollView::reloadData() {
    auto source = dataSource_.lock();
    numberOfPages_ = source ? source->numberOfPagesInPageScrollView(*this) : 0;
    // A page past the new end cannot be shown (the old count may have been larger).
    if (numberOfPages_ <= currentPage_) currentPage_ = 0;
    setContentSize({bounds().width * numberOfPages_, bounds().height});
    tile();
}

void QMPageScrollView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    if (!layouted_) {
        layouted_ = true;
        reloadData();
        return;
    }
    if (pageUnderView() != currentPage_) tile();
}

void QMPageScrollView::tile() {
    currentPage_ = pageUnderView();
    for (auto& v : shown_) v->removeFromSuperview();
    shown_.clear();
    auto source = dataSource_.lock();
    if (!source) return;
    const ui::Size size = bounds().size();
    for (int page : {currentPage_, currentPage_ + 1, currentPage_ - 1}) {
        if (page < 0 || page >= numberOfPages_) continue;
        auto view = source->viewForPage(*this, page);
        if (!view) continue;
        view->setFrame({size.width * page, 0, size.width, size.height});
        addSubview(view);
        shown_.push_back(std::move(view));
    }
}

void QMPageScrollView::scrollPageToVisible(int page, bool animated) {
    if (page == currentPage_) return;
    const ui::Size size = bounds().size();
    scrollRectToVisible({size.width * page, 0, size.width, size.height}, animated);
    if (!animated) {
        tile();
        if (auto delegate = delegate_.lock()) delegate->didScrollToPage(*this, currentPage_);
    }
}

void QMPageScrollView::settled() {
    if (pageUnderView() != currentPage_) tile();
    if (auto delegate = delegate_.lock()) delegate->didScrollToPage(*this, currentPage_);
}
