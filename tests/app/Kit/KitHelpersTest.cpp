#include "app/Kit/ZVKitHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "app/Kit/ZVBaseViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

using KitHelpers = kit::testing::KitTest;

TEST(KitHelpersPlain, TimeStampsInWholeMicroAndMilliseconds) {
    using namespace LongLong1970;
    EXPECT_EQ(dateWithLongLongMillisecondsSince1970(Json::Value(1500)), 1.5);
    EXPECT_EQ(longLongMillisecondsSince1970(1.5), 1500);
    EXPECT_EQ(longLongMillisecondsSince1970(0.25), 250);
    EXPECT_EQ(longLongMicrosecondsSince1970(0.25), 250000);
    EXPECT_EQ(longLongMillisecondsSince1970(0.0009), 0);
    EXPECT_EQ(dateWithLongLongMicrosecondsSince1970(Json::Value("2500000")), 2.5);
    EXPECT_FALSE(dateWithLongLongMillisecondsSince1970(Json::Value(Json::objectValue)));
    // Numbers beyond 64 bits answer nothing; dates beyond them give the ends of the range.
    EXPECT_FALSE(dateWithLongLongMillisecondsSince1970(Json::Value(1e30)));
    EXPECT_FALSE(dateWithLongLongMicrosecondsSince1970(Json::Value(Json::UInt64(1) << 63)));
    EXPECT_EQ(dateWithLongLongMillisecondsSince1970(Json::Value(-2500.0)), -2.5);
    EXPECT_EQ(longLongMicrosecondsSince1970(1e300), INT64_MAX);
    EXPECT_EQ(longLongMillisecondsSince1970(-1e300), INT64_MIN);
    EXPECT_EQ(longLongMillisecondsSince1970(std::nan("")), 0);

    std::vector<std::string> list{"a"};
    addUniqueObject(list, std::string("a"));
    addUniqueObject(list, std::string("b"));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));

    ZVInsetsTextField field(ui::Rect{0, 0, 200, 30});
    field.insetText = 10;
    field.insetPlaceHolder = 4;
    EXPECT_EQ(field.textRectForBounds(field.bounds()), (ui::Rect{10, 0, 180, 30}));
    EXPECT_EQ(field.placeholderRectForBounds(field.bounds()), (ui::Rect{4, 0, 192, 30}));
}

TEST_F(KitHelpers, CellShowsItsHighlightOnlyWhilePressed) {
    ZVTableViewCell cell;
    cell.setHighlighted(true);
    ASSERT_TRUE(cell.backgroundView());  // the selection picture
    cell.highlightedColor = ui::Color::hex(0xE3F0D0);
    cell.setHighlighted(true);
    EXPECT_EQ(cell.backgroundView()->backgroundColor(), ui::Color::hex(0xE3F0D0));
    cell.setHighlighted(false);
    EXPECT_FALSE(cell.backgroundView());
}

TEST_F(KitHelpers, WebScreenHasTheGreenBarAndKeepsItsFirstTitleLabel) {
    auto web = std::make_shared<ZVBaseWebViewController>("http://example.invalid/about");
    auto nav = std::make_shared<ui::NavigationController>(web);
    window_->setRootViewController(nav);
    runFor(0.1);
    EXPECT_TRUE(nav->navigationBar().backgroundImage());
    EXPECT_TRUE(web->navigationItem().leftBarButtonItem());
    EXPECT_EQ(web->view()->backgroundColor(), ui::Color::hex(0xDDEBC4));
    web->setCaption("关于");
    auto* label = web->navigationItem().titleView().get();
    web->setCaption("免责声明");
    EXPECT_EQ(web->navigationItem().titleView().get(), label);
    EXPECT_EQ(dynamic_cast<ui::Label*>(label)->text(), "免责声明");
    EXPECT_FALSE(web->shouldAutorotateToInterfaceOrientation(ui::orientation::kLandscapeLeft));
}

}  // namespace
