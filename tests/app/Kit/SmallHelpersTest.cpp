// Time stamps, unique lists, colour components, the inset text field and the cell highlight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Kit/ZVInsetsTextField.h"
#include "app/Kit/ZVSmallHelpers.h"
#include "app/Kit/ZVTableViewCell.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

TEST(TimeStamps, CountMillisecondsAndMicrosecondsSince1970) {
    EXPECT_EQ(dateWithLongLongMillisecondsSince1970(Json::Int64(1500)), 1.5);
    EXPECT_EQ(dateWithLongLongMicrosecondsSince1970(Json::Int64(1500)), 0.0015);
    EXPECT_EQ(dateWithLongLongMillisecondsSince1970(Json::Value("2500")), 2.5);
    EXPECT_EQ(dateWithLongLongMillisecondsSince1970(Json::Value()), std::nullopt);
    EXPECT_EQ(dateWithLongLongMillisecondsSince1970(Json::Value(Json::arrayValue)), std::nullopt);
    // Large stamps stay exact to the millisecond.
    EXPECT_EQ(dateWithLongLongMillisecondsSince1970(Json::Int64(1765500000123)), 1765500000.123);

    struct Case {
        double date;
        int64_t ms, us;
    };
    for (const auto& c : {Case{1.5, 1500, 1500000}, Case{0.25, 250, 250000}, Case{0.0009, 0, 900},
                          Case{-0.0009, 0, -900}}) {
        EXPECT_EQ(longLongMillisecondsSince1970(c.date), c.ms) << c.date;
        EXPECT_EQ(longLongMicrosecondsSince1970(c.date), c.us) << c.date;
    }
}

TEST(UniqueList, AddsOnlyWhatItDoesNotHold) {
    std::vector<std::string> list{"a", "b"};
    addUniqueObject(list, std::string("a"));
    addUniqueObject(list, std::string("c"));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ColorComponents, ReadTheFourComponents) {
    float r, g, b, a;
    getColorComponentsWithRed(ui::Color::hex(0x363533, 0.5), &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 54 / 255.f);
    EXPECT_FLOAT_EQ(g, 53 / 255.f);
    EXPECT_FLOAT_EQ(b, 51 / 255.f);
    EXPECT_FLOAT_EQ(a, 0.5f);
}

using KitControls = ui::testing::UiTest;

TEST_F(KitControls, InsetFieldKeepsTextAndPlaceholderOffTheEdges) {
    ZVInsetsTextField field({0, 0, 200, 30});
    field.setInsetText(10);
    field.setInsetPlaceHolder(4);
    EXPECT_EQ(field.textRectForBounds(field.bounds()), (ui::Rect{10, 0, 180, 30}));
    EXPECT_EQ(field.editingRectForBounds(field.bounds()), (ui::Rect{10, 0, 180, 30}));
    EXPECT_EQ(field.placeholderRectForBounds(field.bounds()), (ui::Rect{4, 0, 192, 30}));
}

TEST_F(KitControls, CellLiesOnItsHighlightWhileTouched) {
    ZVTableViewCell cell;
    cell.setFrame({0, 0, 320, 44});
    cell.layoutIfNeeded();
    cell.setHighlighted(true);
    ASSERT_NE(cell.backgroundView(), nullptr);
    EXPECT_EQ(cell.backgroundView()->frame(), cell.contentView().bounds());
    EXPECT_TRUE(cell.isHighlighted());
    cell.setHighlighted(false);
    EXPECT_EQ(cell.backgroundView(), nullptr);

    cell.setHighlightedColor(ui::Color::hex(0xDDEBC4));
    cell.setHighlighted(true);
    EXPECT_EQ(cell.backgroundView()->backgroundColor(), ui::Color::hex(0xDDEBC4));
}

}  // namespace
