// The layer panel, the petrol-brand bar, the zoom buttons and the point-list geometry.
#include <gtest/gtest.h>

#include <numbers>

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Shell/CategoryAndSatelliteSelectView.h"
#include "app/Shell/GasTypeSelectView.h"
#include "app/Shell/ZVCalloutApperance.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TestActions.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

class Selectors : public kit::testing::KitTest {
  protected:
    Selectors() {
        ZVUsageLog::setSink([this](int e) { events_.push_back(e); });
    }
    ~Selectors() override { ZVUsageLog::setSink({}); }
    std::vector<int> events_;
};

struct PanelDelegate : CategoryAndSatelliteSelectViewDelegate {
    std::vector<std::string> top;
    // The title and whether it was selected when the message came.
    std::vector<std::pair<std::string, bool>> categories;
    void CategoryAndSatelliteSelectViewTopButtonTouched(CategoryAndSatelliteSelectView&,
                                                        ui::Button& b) override {
        top.push_back(b.title(ui::control::kNormal));
    }
    void CategoryAndSatelliteSelectViewCategoryButtonTouched(CategoryAndSatelliteSelectView&,
                                                             ui::Button& b) override {
        categories.emplace_back(b.title(ui::control::kNormal), b.isSelected());
    }
};

struct BarDelegate : GasTypeSelectViewDelegate {
    std::vector<std::string> touched;
    void GasTypeSelectViewTouchedButton(GasTypeSelectView&, ui::Button& b) override {
        touched.push_back(b.title(ui::control::kNormal));
    }
};

std::vector<std::string> selectedTitles(const std::vector<std::shared_ptr<ui::Button>>& buttons) {
    std::vector<std::string> out;
    for (const auto& b : buttons)
        if (b->isSelected()) out.push_back(b->title(ui::control::kNormal));
    return out;
}

}  // namespace

TEST_F(Selectors, LayerPanelLayoutAndTopSwitch) {
    auto panel = CategoryAndSatelliteSelectView::initWithFrame({20, 0, 240, 250}, nullptr);
    EXPECT_TRUE(panel->mapButton().isSelected());
    EXPECT_FALSE(panel->satelliteButton().isSelected());
    ASSERT_EQ(panel->categoryButtons().size(), 5u);
    EXPECT_EQ(panel->categoryButtons()[3]->frame(), (ui::Rect{29, 122, 65, 59}));
    EXPECT_EQ(panel->categoryButtons()[2]->frame(), (ui::Rect{173, 55, 65, 59}));

    auto delegate = std::make_shared<PanelDelegate>();
    panel->setDelegate(delegate);
    panel->popUpInView(*window_);
    EXPECT_TRUE(panel->layer().animation("popUpAnimation"));
    runFor(1);
    ASSERT_TRUE(ui::test::tap(panel->satelliteButton()));
    ASSERT_TRUE(ui::test::tap(panel->satelliteButton()));
    EXPECT_EQ(delegate->top, (std::vector<std::string>{"卫星", "卫星"}));
    EXPECT_TRUE(panel->satelliteButton().isSelected());
    EXPECT_FALSE(panel->mapButton().isSelected());

    panel->popDown();
    runFor(2);
    EXPECT_EQ(panel->superview(), nullptr);
}

// The panel as the map screens open it, right of the layer button: its pointer leaves the left
// side, leaning down towards the button, and the bubble has no other.
TEST_F(Selectors, LayerPanelPointsLeftTowardsTheLayerButton) {
    auto panel = CategoryAndSatelliteSelectView::initWithFrame({54, 68, 246, 200}, nullptr);
    const auto p = panel->pointer();
    EXPECT_EQ(p.tip.x, 0);
    EXPECT_NEAR(p.baseBottom - p.baseTop, 15, 1e-9);
    // 317 points along the outline from the top right corner: the 190-point straight top, the
    // quarter circle of radius 20, then 95.6 points down the left side.
    EXPECT_NEAR((p.baseTop + p.baseBottom) / 2, 20 + 317 - 190 - 10 * std::numbers::pi, 1e-6);
    EXPECT_GT(p.tip.y, p.baseBottom);  // leaning down, towards the button
    auto image = panel->snapshot(1);
    auto white = [&](double x, double y) { return image->pixel(int(x), int(y)) == 0xFFFFFFFFu; };
    const double mid = (p.baseTop + p.baseBottom) / 2;
    EXPECT_TRUE(white(8, mid + 5));  // in the pointer
    EXPECT_FALSE(white(8, 30));      // left of the body above it
    EXPECT_FALSE(white(8, 170));     // and below it
    EXPECT_TRUE(white(30, 190));     // the bottom edge is straight: no pointer hangs there
}

TEST_F(Selectors, CategoryTouchesLogTellAndToggle) {
    auto panel = CategoryAndSatelliteSelectView::initWithFrame({0, 0, 240, 250}, nullptr);
    auto delegate = std::make_shared<PanelDelegate>();
    panel->setDelegate(delegate);
    window_->addSubview(panel);
    auto& park = *panel->categoryButtons()[0];
    auto& atm = *panel->categoryButtons()[3];
    ASSERT_TRUE(ui::test::tap(park));
    ASSERT_TRUE(ui::test::tap(atm));
    EXPECT_EQ(selectedTitles(panel->categoryButtons()), (std::vector<std::string>{"ATM"}));
    // Touching the selected one ends its search: the end code, the old state told, none left.
    ASSERT_TRUE(ui::test::tap(atm));
    EXPECT_TRUE(selectedTitles(panel->categoryButtons()).empty());
    EXPECT_EQ(events_, (std::vector<int>{205, 209, 210}));
    EXPECT_EQ(delegate->categories, (std::vector<std::pair<std::string, bool>>{
                                        {"停车场", false}, {"ATM", false}, {"ATM", true}}));

    panel->updateCategoryButtonsWithSelectedCategory("厕所");
    EXPECT_EQ(selectedTitles(panel->categoryButtons()), (std::vector<std::string>{"厕所"}));
    panel->updateCategoryButtonsWithSelectedCategory("书店");
    EXPECT_TRUE(selectedTitles(panel->categoryButtons()).empty());
    EXPECT_EQ(CategoryAndSatelliteSelectView::getEventFromButtonTitle("摄像头", true), 211);
    EXPECT_EQ(CategoryAndSatelliteSelectView::getEventFromButtonTitle("书店", false), 0);
}

TEST_F(Selectors, BrandBarKeepsTheChoiceAndLogsEveryTouch) {
    ZuvoPreference::sharedInstance().setCategoryGasType("中石化");
    auto bar = std::make_shared<GasTypeSelectView>(ui::Rect{0, 100, 276, 32});
    EXPECT_EQ(selectedTitles(bar->buttons()), (std::vector<std::string>{"中石化"}));
    EXPECT_EQ(bar->buttons()[1]->frame(), (ui::Rect{69, 0, 69, 32}));
    auto delegate = std::make_shared<BarDelegate>();
    bar->setDelegate(delegate);
    window_->addSubview(bar);

    ASSERT_TRUE(ui::test::tap(bar->SinopecButton()));  // already chosen: logged only
    ASSERT_TRUE(ui::test::tap(bar->otherButton()));
    EXPECT_EQ(events_, (std::vector<int>{217, 218}));
    EXPECT_EQ(delegate->touched, (std::vector<std::string>{"其他"}));
    EXPECT_EQ(selectedTitles(bar->buttons()), (std::vector<std::string>{"其他"}));
    EXPECT_EQ(ZuvoPreference::sharedInstance().categoryGasType(), "其他");

    ZuvoPreference::sharedInstance().setCategoryGasType("壳牌");
    GasTypeSelectView unknown({0, 0, 276, 32});
    EXPECT_TRUE(selectedTitles(unknown.buttons()).empty());

    const std::pair<const char*, const char*> names[] = {
        {"全部", "加油站"}, {"中石油", "中石油"}, {"中石化", "中石化"}, {"其他", "其他"}};
    for (const auto& [title, keyword] : names) {
        EXPECT_EQ(GasTypeSelectView::gasTypeFromTitle(title), keyword);
        EXPECT_EQ(GasTypeSelectView::titleFromGasType(keyword), title);
    }
    EXPECT_EQ(GasTypeSelectView::gasTypeFromTitle("壳牌"), "加油站");
    EXPECT_EQ(GasTypeSelectView::titleFromGasType("壳牌"), "全部");
}

TEST_F(Selectors, PointListBoundsInEveryQuadrant) {
    const std::vector<CoordPtr> coords = {Coord::coordWithX(-5, 3), Coord::coordWithX(7, -2),
                                          Coord::coordWithX(1, 9), Coord::coordWithX(-1, -8)};
    NVMMapPoint points[4];
    NVMMapRect rect;
    QMMapPointsWithCoordiantes(coords, points, &rect);
    EXPECT_EQ(points[1].x, 7);
    EXPECT_EQ(points[3].y, -8);
    EXPECT_EQ(rect.origin.x, -5);
    EXPECT_EQ(rect.origin.y, -8);
    EXPECT_EQ(rect.size.width, 12);
    EXPECT_EQ(rect.size.height, 17);

    NVMMapPoint untouched{42, 42};
    QMMapPointsWithCoordiantes({}, &untouched, nullptr);
    EXPECT_EQ(untouched.x, 42);
}

TEST_F(Selectors, TheCalloutLookHasEveryPieceAndItsMetrics) {
    ZVCalloutApperance look;
    for (const auto& piece : {look.contentImage(), look.bottomLeftImage(), look.bottomRightImage(),
                              look.bottomImage(), look.arrowImage()})
        EXPECT_TRUE(piece);
    // The arrow's top belongs to the body: it must be at least that tall.
    ASSERT_TRUE(look.arrowImage());
    EXPECT_GT(look.arrowImage()->size().height, look.arrowImageContentHeight());
    EXPECT_EQ(look.maxWidth(), 250);
    EXPECT_EQ(look.accessoryPadding(), 5);
    EXPECT_EQ(look.contentPadding(), 10);
    for (const char* icon : {"parkbutton", "gasbutton", "toiletbutton", "atmbutton",
                             "camerabuttoncategory", "scaleupbuttonnormal", "marker_home"})
        EXPECT_TRUE(UIImageCommonExtension::imageWithName(icon)) << icon;
}
