// The page scroll view keeps three pages in its tree; the slide show leaves after its last
// slide.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Common/UI/QMPageScrollView.h"
#include "Common/UI/QMSlidesView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

struct Pages : QMPageScrollViewDataSource, QMPageScrollViewDelegate {
    int count = 5;
    std::vector<std::shared_ptr<ui::View>> views;
    std::vector<int> reported;
    Pages() {
        for (int i = 0; i < 5; ++i) {
            views.push_back(std::make_shared<ui::View>());
            views.back()->setTag(i);
        }
    }
    int numberOfPagesInPageScrollView(QMPageScrollView&) override { return count; }
    std::shared_ptr<ui::View> viewForPage(QMPageScrollView&, int page) override {
        return views[page];
    }
    void didScrollToPage(QMPageScrollView&, int page) override { reported.push_back(page); }
};

std::vector<int> tagsOf(const QMPageScrollView& v) {
    std::vector<int> tags;
    for (const auto& p : v.pageViews()) tags.push_back(p->tag());
    std::sort(tags.begin(), tags.end());
    return tags;
}

using PagingViews = ui::testing::UiTest;

TEST_F(PagingViews, OnlyThePageInSightAndItsNeighboursAreInTheTree) {
    auto pages = std::make_shared<Pages>();
    auto view = std::make_shared<QMPageScrollView>(ui::Rect{0, 0, 320, 400});
    view->setPageDataSource(pages);
    view->setPageDelegate(pages);
    view->layoutIfNeeded();
    EXPECT_EQ(view->contentSize(), (ui::Size{1600, 400}));
    EXPECT_EQ(tagsOf(*view), (std::vector<int>{0, 1}));
    view->setCurrentPage(2);
    EXPECT_EQ(tagsOf(*view), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pages->views[3]->frame(), (ui::Rect{960, 0, 320, 400}));
    EXPECT_EQ(pages->reported, std::vector<int>{2});
    view->setCurrentPage(2);  // already there: nothing to tell
    EXPECT_EQ(pages->reported, std::vector<int>{2});

    // A drag that lets go past half a page settles on the next one and says so.
    ui::test::dragBy(*view, {-200, 0}, {0, 0});
    runFor(2);
    EXPECT_EQ(view->currentPage(), 3);
    EXPECT_EQ(tagsOf(*view), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(pages->reported, (std::vector<int>{2, 3}));

    pages->count = 3;  // the shown page is gone
    view->reloadData();
    EXPECT_EQ(view->numberOfPages(), 3);
    EXPECT_EQ(view->contentSize(), (ui::Size{960, 400}));
}

TEST_F(PagingViews, SlideShowLeavesWhenSwipedPastItsLastSlide) {
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
    window->makeKeyAndVisible();
    auto slides = QMSlidesView::make({0, 0, 320, 568});
    window->addSubview(slides);
    slides->setNumberOfPages(2);
    slides->setSlideView(std::make_shared<ui::View>(), 0);  // page 1 has no slide
    slides->layoutIfNeeded();
    slides->pageScrollView().layoutIfNeeded();
    EXPECT_EQ(slides->pageScrollView().pageViews().size(), 1u);

    slides->pageScrollView().setCurrentPage(1);
    runFor(1);
    EXPECT_EQ(slides->pageShownByDots(), 1);
    EXPECT_EQ(slides->superview(), window.get());  // arriving on the last slide keeps it

    ui::test::dragBy(slides->pageScrollView(), {-60, 0}, {0, 0});  // and once more
    runFor(0.3);
    EXPECT_EQ(slides->superview(), window.get());
    EXPECT_LT(slides->layer().presentation().position.x, 160);  // on its way out
    runFor(1);
    EXPECT_EQ(slides->superview(), nullptr);
}

}  // namespace
