#pragma once

#include <memory>
#include <vector>

#include "Common/UI/QMPageScrollView.h"
#include "platform/ui/View.h"

// A slide show: pages swiped sideways with dots 30 points above the bottom. With
// autoRemoveWhenEnds, a swipe past the last slide slides the whole show away. Main thread only.
class QMSlidesView : public ui::View,
                     public QMPageScrollViewDataSource,
                     public QMPageScrollViewDelegate {
  public:
    static std::shared_ptr<QMSlidesView> make(const ui::Rect& frame);
    explicit QMSlidesView(const ui::Rect& frame);
    ~QMSlidesView() override;

    int numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(int count);
    void setSlideView(std::shared_ptr<ui::View> view, int page);
    bool autoRemoveWhenEnds() const { return autoRemoveWhenEnds_; }
    void setAutoRemoveWhenEnds(bool on) { autoRemoveWhenEnds_ = on; }
    // Slides left by its own width in 0.5 s, then leaves its superview.
    void removeWithAnimation();

    QMPageScrollView& pageScrollView() { return *pageScrollView_; }
    int pageShownByDots() const;

    int numberOfPagesInPageScrollView(QMPageScrollView&) override { return numberOfPages_; }
    std::shared_ptr<ui::View> viewForPage(QMPageScrollView&, int page) override;
    void didScrollToPage(QMPageScrollView&, int page) override;
    void layoutSubviews() override;

  private:
    class Dots;
    std::shared_ptr<Dots> pageControl_;
    std::shared_ptr<QMPageScrollView> pageScrollView_;
    // One per page; null where no slide was set.
    std::vector<std::shared_ptr<ui::View>> slides_;
    int numberOfPages_ = 0;
    bool autoRemoveWhenEnds_ = true;
};
