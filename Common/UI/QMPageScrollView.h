#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ScrollView.h"

class QMPageScrollView;

class QMPageScrollViewDataSource {
  public:
    virtual ~QMPageScrollViewDataSource() = default;
    virtual int numberOfPagesInPageScrollView(QMPageScrollView&) = 0;
    virtual std::shared_ptr<ui::View> viewForPage(QMPageScrollView&, int page) = 0;
};

class QMPageScrollViewDelegate {
  public:
    virtual ~QMPageScrollViewDelegate() = default;
    virtual void didScrollToPage(QMPageScrollView&, int /*page*/) {}
};

// Pages side by side, of the view's own size; only the page in sight and its two neighbours
// are in the view tree. Main thread only.
class QMPageScrollView : public ui::ScrollView {
  public:
    explicit QMPageScrollView(const ui::Rect& frame = {});
    ~QMPageScrollView() override;

    void setPageDataSource(std::weak_ptr<QMPageScrollViewDataSource> d) {
        dataSource_ = std::move(d);
    }
    void setPageDelegate(std::weak_ptr<QMPageScrollViewDelegate> d) { delegate_ = std::move(d); }

    void reloadData();
    void scrollPageToVisible(int page, bool animated);
    void setCurrentPage(int page) { scrollPageToVisible(page, false); }
    int currentPage() const { return currentPage_; }
    int numberOfPages() const { return numberOfPages_; }
    // The page views in the tree now.
    const std::vector<std::shared_ptr<ui::View>>& pageViews() const { return shown_; }

    void layoutSubviews() override;

  protected:
    void contentOffsetDidChange() override { setNeedsLayout(); }

  private:
    class Settle;
    int pageUnderView() const;
    void tile();
    void settled();

    std::weak_ptr<QMPageScrollViewDataSource> dataSource_;
    std::weak_ptr<QMPageScrollViewDelegate> delegate_;
    std::shared_ptr<Settle> settle_;
    std::vector<std::shared_ptr<ui::View>> shown_;
    int currentPage_ = 0;
    int numberOfPages_ = 0;
    bool layouted_ = false;
};
