#pragma once

#include <memory>
#include <vector>

#include "app/Kit/ZVInstructionManager.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class QMInstructionSlides;

class QMInstructionSlidesDelegate {
  public:
    virtual ~QMInstructionSlidesDelegate() = default;
    // The user swiped past the last page.
    virtual void slidesDidEnd(QMInstructionSlides& slides) = 0;
    virtual void slidesDidClose(QMInstructionSlides& /*slides*/) {}
    virtual void slidesDidStartApp(QMInstructionSlides& /*slides*/) {}
};

// Full-screen instruction pictures paged sideways. A close button and a row of page dots float
// above the pages while the user is between the first and the last; past the last page they
// ride away with it into the empty page that follows, which ends the slides. How long each page
// was looked at goes to the usage logger.
class QMInstructionSlides : public ui::View,
                            public ui::ScrollViewDelegate,
                            public ZVInstructionSlides {
  public:
    static constexpr int kSlideTag = 211001;
    static constexpr int kPageDotsTag = 20000;
    static constexpr double kDotSize = 12;
    static constexpr double kDotSpacing = 22;

    static std::shared_ptr<QMInstructionSlides> initWithFrame(const ui::Rect& frame);
    ~QMInstructionSlides() override;

    void addSlides(std::shared_ptr<ui::View> slide);
    void addDummySlide(std::shared_ptr<ui::View> view);
    void addFloatingView(std::shared_ptr<ui::View> view, double x, double y);
    void removePendingSlides();
    void cleanupSlides();
    bool isShowing() const override;

    void setDelegate(std::weak_ptr<QMInstructionSlidesDelegate> d) { delegate_ = std::move(d); }
    double beginViewTime() const { return beginViewTime_; }
    void setBeginViewTime(double seconds) { beginViewTime_ = seconds; }
    int max_page_count() const { return maxPageCount_; }
    void setMax_page_count(int n) { maxPageCount_ = n; }

    ui::ScrollView& scrollView() { return *scroll_; }
    int slidesCount() const { return slidesCount_; }
    int pageNumber() const { return pageNumber_; }
    int currentPageIndex() const { return currentPageIndex_; }
    const std::vector<std::shared_ptr<ui::View>>& floatingViews() const { return floating_; }
    // The start button of the last page (null until the page that equals the count is added).
    ui::View* startButton() const { return startButton_.get(); }
    ui::View* closeButton() const { return floating_.empty() ? nullptr : floating_[0].get(); }

    void scrollViewDidScroll(ui::ScrollView& sv) override;
    void scrollViewDidEndDragging(ui::ScrollView& sv, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& sv) override;

    void closeButtonTapped();
    void startButtonTapped();

  private:
    explicit QMInstructionSlides(const ui::Rect& frame);
    void build();
    bool atOrBeforeFirst() const;
    bool atOrAfterLast() const;
    bool outOfLast() const;
    bool floatingAttached() const;
    void attachFloating(double offset);
    void detachFloating();
    void updateStayTimeWithScrolling();
    void sendStayTime() const;
    void redrawDots();

    std::shared_ptr<ui::ScrollView> scroll_;
    std::shared_ptr<ui::View> pageDots_;
    std::shared_ptr<ui::View> startButton_;
    std::vector<std::shared_ptr<ui::View>> floating_;
    std::vector<double> floatingX_, floatingY_;
    int slidesCount_ = 0;
    int pageNumber_ = 0;
    int currentPageIndex_ = 0;
    int maxPageCount_ = 0;
    double beginViewTime_ = 0;
    std::weak_ptr<QMInstructionSlidesDelegate> delegate_;
};
