#include "app/Route/ZVMoveView.h"

#include <gtest/gtest.h>

#include "app/Kit/ZVUsageLog.h"
#include "app/Route/ZVDeceleration.h"
#include "platform/ui/Layer.h"
#include "tests/app/RoutePanel/PanelFixture.h"
#include "tests/app/RoutePanel/RouteFixture.h"

namespace {

using routepanel::testing::drag;

struct Screen : ZVMoveViewDelegate {
    std::vector<std::string> touched, navs;
    std::vector<ui::Rect> frames;
    std::vector<NVMMapPoint> points;
    void CellTouched(ZVMoveView&, ZVPoiCustomCell& c) override { touched.push_back(c.poi()->name); }
    void CellNavButtonTouched(ZVMoveView&, ZVPoiCustomCell& c) override {
        navs.push_back(c.poi()->name);
    }
    void ZVMoveViewDidChangeFrame(const ui::Rect& r, NVMMapPoint p) override {
        frames.push_back(r);
        points.push_back(p);
    }
};

std::vector<QueryRecommendDetailPtr> places(size_t n) {
    std::vector<QueryRecommendDetailPtr> out;
    for (size_t i = 0; i < n; ++i) {
        auto d = std::make_shared<QueryRecommendDetail>();
        d->name = "地点" + std::to_string(i + 1);
        d->address = "海淀区" + std::to_string(i + 1) + "号";
        d->coord = std::make_shared<Coord>(NVMMapPoint{10.0 * double(i + 1), 5});
        out.push_back(d);
    }
    return out;
}

class CandidateList : public routepanel::testing::PanelTest {
  protected:
    CandidateList() {
        host_ = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 568});
        window_->addSubview(host_);
        list_ = ZVMoveView::initWithFrame({0, 568, 320, 568});
    }
    std::shared_ptr<ui::View> host_;
    std::shared_ptr<ZVMoveView> list_;
};

TEST(CandidateAddress, AddressElseProvinceAndCity) {
    struct Case {
        const char *address, *city, *province, *expected;
    };
    const Case cases[] = {
        {"中关村大街1号", "北京", "北京", "中关村大街1号"},
        {"", "北京", "北京", "北京"},
        {"", "广州", "广东", "广东-广州"},
        {"", "", "广东", "广东"},
        {"", "广州", "", "广州"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        QueryRecommendDetail d;
        d.address = c.address;
        d.city = c.city;
        d.province = c.province;
        EXPECT_EQ(QueryRecommendDetailZuvo::getAddress(d), c.expected) << c.city << c.province;
    }
}

TEST_F(CandidateList, RestsByCountSlidesUpAndReportsWhereItRests) {
    const std::pair<size_t, double> rests[] = {{0, 568 - 31}, {2, 568 - 111}, {4, 568 - 151}};
    for (const auto& [n, y] : rests) {
        list_->setPois(places(n));
        EXPECT_EQ(list_->defaultOriginY(), y) << n;
    }
    Screen screen;
    list_->setDelegate(&screen);
    int finished = 0;
    auto pois = places(5);
    list_->moveUpInView(*host_, &pois, true, [&] { ++finished; });
    EXPECT_FALSE(host_->isUserInteractionEnabled());
    runFor(1);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(host_->isUserInteractionEnabled());
    EXPECT_EQ(list_->frame().y, 568 - 151);
    EXPECT_EQ(list_->bottomGradient().frame(), (ui::Rect{0, 151 - 6, 320, 6}));
    list_->moveUpInView(*host_, nullptr, true, [&] { ++finished; });  // already there
    EXPECT_EQ(finished, 2);
    list_->moveDownInView(*host_, 151, true, [&] { ++finished; });  // already there
    runFor(1);
    EXPECT_EQ(finished, 2);
    snapshot("candidate_list");

    // Picking a row selects it and centres the map on it from then on.
    list_->layoutIfNeeded();
    auto* third = dynamic_cast<ZVPoiCustomCell*>(list_->tableView().cellForRow({0, 2}));
    ASSERT_TRUE(third);
    third->layoutIfNeeded();
    EXPECT_EQ(third->addressLabel().text(), "海淀区3号");
    tap(*window_, third->convertPointTo({100, 20}, window_.get()));
    EXPECT_EQ(screen.touched, std::vector<std::string>{"地点3"});
    EXPECT_TRUE(list_->haveLocate());
    EXPECT_TRUE(third->isCellSelected());
    tap(*window_, third->convertPointTo({280, 20}, window_.get()), 1);
    EXPECT_EQ(screen.navs, std::vector<std::string>{"地点3"});
    list_->moveDownInView(*host_, 300, true, nullptr);
    runFor(1);
    ASSERT_FALSE(screen.frames.empty());
    EXPECT_EQ(screen.frames.back(), (ui::Rect{0, 300, 320, 300}));
    EXPECT_EQ(screen.points.back().x, 30);
}

TEST_F(CandidateList, AFlingGlidesAndATouchStopsIt) {
    Screen screen;
    list_->setDelegate(&screen);
    auto pois = places(3);
    list_->moveUpInView(*host_, &pois, false, nullptr);
    EXPECT_FALSE(list_->startDeceleratingWithOriginVelocity(100));
    // 400 pt/s up from 151 high: 133.3 more after 2/3 s.
    drag(*window_, {160, 568 - 151 + 15}, -40, 400);
    ASSERT_TRUE(list_->isDecelerating());
    EXPECT_NEAR(568 - list_->frame().y, 191 + 400.0 / 3, 0.5);
    EXPECT_TRUE(list_->bottomGradient().isHidden());
    runFor(1);
    EXPECT_FALSE(list_->isDecelerating());
    EXPECT_FALSE(list_->bottomGradient().isHidden());
    EXPECT_FALSE(host_->viewWithTag(ZVTouchDispatcherView::kTag));
    ASSERT_FALSE(screen.frames.empty());
    EXPECT_NEAR(screen.frames.back().y, 191 + 400.0 / 3, 0.5);
    // A fast fling down is stopped by a touch where it is shown.
    ASSERT_TRUE(list_->startDeceleratingWithOriginVelocity(-3000));
    runFor(0.1);
    const double shown = list_->layer().presentation().frame().y;
    tap(*window_, {10, 10}, 5);
    runFor(0.1);
    EXPECT_NEAR(list_->frame().y, shown, 1);
    EXPECT_FALSE(list_->isDecelerating());
}

TEST_F(CandidateList, ATapOnTheCollapsedHandleBringsTheCandidatesBack) {
    Screen screen;
    list_->setDelegate(&screen);
    auto pois = places(4);
    list_->moveUpInView(*host_, &pois, false, nullptr);
    list_->moveDownInView(*host_, 31, false, nullptr);
    EXPECT_EQ(list_->frame().y, 568 - 31);
    tap(*window_, {160, 568 - 15});
    runFor(1);
    EXPECT_EQ(list_->frame().y, 568 - 151);
    EXPECT_TRUE(list_->haveLocate());
    ASSERT_EQ(screen.frames.size(), 1u);
    EXPECT_EQ(screen.frames[0], (ui::Rect{0, 151, 320, 151}));
    EXPECT_EQ(screen.points[0].x, 10);
}

TEST_F(CandidateList, ADelegateThatHandlesNothingIsNeverAsked) {
    struct Silent : ZVMoveViewDelegate {};
    Silent silent;
    list_->setDelegate(&silent);
    auto pois = places(2);
    list_->moveUpInView(*host_, &pois, false, nullptr);
    list_->layoutIfNeeded();
    auto* first = dynamic_cast<ZVPoiCustomCell*>(list_->tableView().cellForRow({0, 0}));
    ASSERT_TRUE(first);
    list_->selectPoiFeature(*first, first->poi());
    list_->startNav(*first, first->poi());
    list_->scrollViewDidEndDecelerating(list_->tableView());
    list_->moveDownInView(*host_, 200, false, nullptr);
    EXPECT_EQ(list_->selectedCell(), first);
    // No delegate at all: the same.
    list_->setDelegate(nullptr);
    list_->selectPoiFeature(*first, first->poi());
    list_->moveDownInView(*host_, 250, true, nullptr);
    runFor(1);
    EXPECT_EQ(list_->frame().y, 568 - 250);
}

}  // namespace
