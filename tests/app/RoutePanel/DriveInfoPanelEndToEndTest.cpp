// The route details panel as the route screen hosts it: tabs, steps, drags and glides, row
// taps, the toll card, the candidate list and the title pieces, with pictures of each state.
#include <gtest/gtest.h>

#include "app/Route/ZVChargeViews.h"
#include "app/Route/ZVDeceleration.h"
#include "app/Route/ZVDriveInfoViewController.h"
#include "app/Route/ZVFuzzyWordsPopView.h"
#include "app/Route/ZVMoveView.h"
#include "app/Route/ZVNavTitleView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/StyledTextLabel.h"
#include "tests/app/RoutePanel/PanelFixture.h"
#include "tests/app/RoutePanel/RouteFixture.h"

namespace {

using routepanel::testing::cityRoute;
using routepanel::testing::drag;
using routepanel::testing::summary;

struct RouteScreen : ZVRouteDetailInfoDelegate {
    std::vector<std::vector<ZVStepIndexPath>> segments;
    std::vector<double> dragDeltas;
    int starts = 0, ends = 0, shares = 0, overviews = 0;
    void startNaviClicked() override {}
    void startNaviClicked(int) override {}
    void startPointClicked() override { ++starts; }
    void endPointClicked() override { ++ends; }
    void routeOverviewClicked() override { ++overviews; }
    void shareButtonClicked() override { ++shares; }
    bool segmentsOfIndexPathsDidSelected(const std::vector<ZVStepIndexPath>& p) override {
        segments.push_back(p);
        return true;
    }
    void dragEndedWithHeightDelta(double d) override { dragDeltas.push_back(d); }
};

struct Words : ZVFuzzyWordsPopViewDelegate {
    int picks = 0;
    void cellSelected(ZVFuzzyWordsPopView&, const std::string&) override { ++picks; }
    void micButtonTouched(ZVFuzzyWordsPopView&, ui::Button&) override {}
};

std::vector<std::string> styledTexts(ui::View& tab) {
    std::vector<std::string> out;
    for (auto& s : tab.subviews())
        if (auto* l = dynamic_cast<ui::StyledTextLabel*>(s.get()))
            out.push_back(l->text().plainText());
    return out;
}

ui::Label* findLabel(ui::View& v, const std::string& text) {
    if (auto* l = dynamic_cast<ui::Label*>(&v); l && l->text() == text) return l;
    for (auto& s : v.subviews())
        if (auto* l = findLabel(*s, text)) return l;
    return nullptr;
}

class DriveInfoPanelEndToEnd : public routepanel::testing::PanelTest {
  protected:
    DriveInfoPanelEndToEnd() {
        parent_ = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 568});
        parent_->setBackgroundColor(ui::Color::hex(0xdfe6d8));
        window_->addSubview(parent_);
        panel_ = std::make_shared<ZVDriveInfoViewController>();
        panel_->setIsOriginCurrentLocation(true);
        panel_->setDelegate(&screen_);
    }

    ZVExpandableView& expandable() { return *panel_->infoTableViewController()->expandableView(); }
    ui::TableView& table() { return *panel_->infoTableViewController()->tableView(); }
    double topEdge() { return expandable().frame().y; }

    std::shared_ptr<ui::View> parent_;
    std::shared_ptr<ZVDriveInfoViewController> panel_;
    RouteScreen screen_;
};

TEST_F(DriveInfoPanelEndToEnd, TabsStepsDragsTapsTollsCandidatesAndTitles) {
    // 1. Three routes: the tabs and their texts.
    const ZVRouteSummaries routes{summary("route-a", 1500, 1250), summary("route-b", 3630, 1050),
                                  summary("route-c", 86400, 150000, 15)};
    auto route = cityRoute();
    route->charge = 15;
    route->chargeCount = 2;
    panel_->showRouteSummaryInfo(routes, route, nullptr, parent_.get(), true, true);
    runFor(0.5);
    ASSERT_TRUE(panel_->isShown());
    ui::View* header = expandable().viewWithTag(ZVInfoTableViewController::kHeaderTag);
    ASSERT_TRUE(header);
    const double xs[] = {5, 111, 217};
    const std::vector<std::vector<std::string>> texts{
        {"25min", "1.3km"}, {"1h1min", "1.1km"}, {"24h", "150.0km"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(header->subviews()[i]->frame(), (ui::Rect{xs[i], 4, 100, 103}));
        EXPECT_EQ(styledTexts(*header->subviews()[i]), texts[i]);
    }
    EXPECT_TRUE(findLabel(*header->subviews()[2], "15元"));

    // 2. The steps: N + 4 rows numbered across the sub-steps, the panel at its minimum.
    ASSERT_EQ(panel_->rawSegmentTexts().size(), 5u);
    EXPECT_EQ(table().numberOfRows(0), 9);
    EXPECT_EQ(panel_->rawSegmentTexts()[4], "5.到达[北京南站]");
    for (int r = 0; r <= panel_->endRowIndex(); ++r)
        EXPECT_GE(*panel_->heightForRow(table(), {0, r}), 64) << r;
    EXPECT_EQ(expandable().minHeight(), 146);
    EXPECT_EQ(expandable().frame(), (ui::Rect{0, 568 - 146, 320, 146}));
    snapshot("route_panel_closed");

    // 3. A drag up released at 400 pt/s glides to where the formula puts it.
    const double h0 = 146 + 40;
    double t = drag(*window_, {160, topEdge() + 15}, -40, 400);
    const double T = 400.0 / 600;
    const double rest = h0 + 400 * T - 600 * T * T / 2;
    EXPECT_NEAR(expandable().height(), rest, 0.5);
    auto group = std::dynamic_pointer_cast<ui::AnimationGroup>(
        expandable().layer().animation(ZVDeceleration::kAnimationName));
    ASSERT_TRUE(group);
    EXPECT_NEAR(group->duration, T, 1e-9);
    auto bounds = std::dynamic_pointer_cast<ui::KeyframeAnimation>(group->animations[0]);
    ASSERT_EQ(bounds->keyValues.size(), 4u);  // three steps
    for (int k = 0; k <= 3; ++k) {
        const double tk = T * k / 3;
        EXPECT_NEAR(std::get<ui::Rect>(bounds->keyValues[static_cast<size_t>(k)]).height,
                    h0 + 400 * tk - 300 * tk * tk, 0.5);
    }
    EXPECT_TRUE(parent_->viewWithTag(ZVTouchDispatcherView::kTag));
    runFor(1);
    EXPECT_FALSE(parent_->viewWithTag(ZVTouchDispatcherView::kTag));
    ASSERT_FALSE(screen_.dragDeltas.empty());
    EXPECT_NEAR(screen_.dragDeltas.back(), rest - 146, 0.5);
    snapshot("route_panel_half_open");

    // A slow release does not glide; a pan past the top is held at the maximum.
    const double before = expandable().height();
    t = drag(*window_, {160, topEdge() + 15}, -20, 100, t);
    EXPECT_FALSE(expandable().isDecelerating());
    EXPECT_NEAR(expandable().height(), before + 20, 0.5);

    // 4. Below the top, a tap on step row 3 reports its segment; fully open, nothing.
    expandable().changeToHeight(400, false);
    runFor(0.5);
    table().layoutIfNeeded();
    screen_.segments.clear();
    ui::TableViewCell* third = table().cellForRow({0, 3});
    ASSERT_TRUE(third);
    tap(*window_, third->convertPointTo({100, third->frame().height / 2}, window_.get()), t);
    t += 1;
    ASSERT_EQ(screen_.segments.size(), 1u);
    EXPECT_EQ(screen_.segments[0], (std::vector<ZVStepIndexPath>{{2, 0}}));
    EXPECT_EQ(panel_->selectedRow(), 3);
    EXPECT_FALSE(panel_->isOverviewing());

    // A pan past the top is held at the maximum; a release past three quarters snaps open, and
    // the fully open panel is silent.
    t = drag(*window_, {160, topEdge() + 15}, -700, 90, t);
    runFor(1);
    EXPECT_EQ(expandable().height(), expandable().maxHeight());
    EXPECT_TRUE(expandable().isMaximum());
    screen_.segments.clear();
    table().layoutIfNeeded();
    ui::TableViewCell* second = table().cellForRow({0, 2});
    ASSERT_TRUE(second);
    tap(*window_, second->convertPointTo({100, 20}, window_.get()), t);
    t += 1;
    EXPECT_EQ(panel_->selectedRow(), 2);
    const int startsBefore = screen_.starts;
    panel_->scrollViewDidEndDecelerating(table());
    EXPECT_EQ(panel_->selectedRow(), 0);
    EXPECT_TRUE(screen_.segments.empty());
    EXPECT_EQ(screen_.starts, startsBefore);
    snapshot("route_panel_open");

    // 5. The two-station toll card from the toll tab; a tap outside closes it.
    panel_->shrinkToMinHeightAnimated(false);
    auto tollRoute = routepanel::testing::cityRoute();
    auto paid = [](const char* caption, const char* from, float price, float km) {
        auto tag = std::make_shared<DriveNavigationTag>();
        tag->caption = caption;
        tag->tollStartName = from;
        tag->price = price;
        tag->distance = km;
        return tag;
    };
    route->steps[1]->tags = {paid("京沈高速收费站", "北京东", 10, 88),
                             paid("山海关收费站", "秦皇岛", 5, 120)};
    panel_->chargeInfoButtonClicked();
    runFor(1);
    ZVNewChargeView* toll = nullptr;
    for (auto& v : window_->subviews())
        if (auto* c = dynamic_cast<ZVNewChargeView*>(v.get())) toll = c;
    ASSERT_TRUE(toll);
    EXPECT_EQ(toll->card().frame(), (ui::Rect{30, 117, 260, 215}));
    ASSERT_TRUE(toll->card().bottomView());
    EXPECT_EQ(toll->card().bottomView()->frame(), (ui::Rect{0, 161, 260, 52}));
    snapshot("route_panel_toll_card");
    tap(*window_, {10, 20}, t);
    t += 1;
    runFor(1);
    for (auto& v : window_->subviews()) EXPECT_FALSE(dynamic_cast<ZVNewChargeView*>(v.get()));

    // 6. Candidates rest with three rows in sight; releases go by band.
    auto candidates = [](size_t n) {
        std::vector<QueryRecommendDetailPtr> out;
        for (size_t i = 0; i < n; ++i) {
            auto d = std::make_shared<QueryRecommendDetail>();
            d->name = "候选" + std::to_string(i + 1);
            d->city = "北京";
            d->province = "北京";
            d->coord = std::make_shared<Coord>(NVMMapPoint{100.0 + double(i), 200});
            out.push_back(d);
        }
        return out;
    };
    for (size_t n : {size_t(3), size_t(5)}) {
        auto list = ZVMoveView::initWithFrame({0, 568, 320, 568});
        auto pois = candidates(n);
        list->moveUpInView(*parent_, &pois, false, nullptr);
        EXPECT_EQ(list->frame().y, 568 - 151) << n;
        EXPECT_EQ(QueryRecommendDetailZuvo::getAddress(*pois[0]), "北京");
        list->moveDownInView(*parent_, false, nullptr);
    }
    auto list = ZVMoveView::initWithFrame({0, 568, 320, 568});
    auto pois = candidates(3);
    list->moveUpInView(*parent_, &pois, false, nullptr);
    runFor(0.5);
    t = drag(*window_, {160, 568 - 151 + 15}, 100, 90, t);  // into the collapse band
    runFor(1);
    EXPECT_EQ(list->frame().y, 568 - 31);
    list->moveDownInView(*parent_, 151, false, nullptr);
    t = drag(*window_, {160, 568 - 151 + 15}, -300, 90, t);  // into the top quarter
    runFor(1);
    EXPECT_EQ(list->frame().y, 0);
    list->moveDownInView(*parent_, 151, false, nullptr);
    t = drag(*window_, {160, 568 - 151 + 15}, -100, 90, t);  // in between: it stays
    runFor(1);
    EXPECT_NEAR(list->frame().y, 568 - 151 - 100, 0.5);
    list->moveDownInView(*parent_, false, nullptr);

    // 7. The title and the fuzzy words.
    EXPECT_EQ(ZVNavTitleView::truncString("一二三四五六七八九十一", 10), "一二三四五六七八九十...");
    EXPECT_EQ(ZVNavTitleView::truncString("一二三四五六七八九十", 10), "一二三四五六七八九十");
    Words words;
    auto pop = ZVFuzzyWordsPopView::initWithkeyWords({"中关村", "西单", "王府井"}, &words);
    EXPECT_EQ(pop->bounds().height, 161);
    pop->popedUpInView(*window_, {80, 66, pop->bounds().width, 161}, nullptr);
    runFor(1);
    pop->didSelectRow(pop->tableView(), {0, 0});
    pop->didSelectRow(pop->tableView(), {0, 1});
    runFor(1);
    EXPECT_EQ(words.picks, 1);
}

}  // namespace
