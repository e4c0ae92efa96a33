// The guidance screen's widgets on their own: the traffic bar, the jam notice's texts, the
// turn-distance bar and the progress bar's texts.
#include <ctime>
#include <set>

#include "app/Guidance/QMNavigationProgressView.h"
#include "app/Guidance/ZVRoadGuideView.h"
#include "app/Guidance/ZVTrafficBarView.h"
#include "app/Guidance/ZVTrafficNotifyView.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Layer.h"
#include "tests/app/Guidance/GuidanceFixture.h"

using guidance_test::GuidanceTest;

namespace {

using Widgets = GuidanceTest;

gfx::Argb pixelAt(const ui::View& v, double x, double y) {
    auto image = v.snapshot(1);
    return image->pixel(static_cast<int>(x), static_cast<int>(y));
}

uint32_t rgb(gfx::Argb c) {
    return c & 0xFFFFFF;
}

// Wall seconds of a local time today (the machine's zone), plus `days`.
double localTime(int hour, int minute, int second = 0) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 12;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<double>(std::mktime(&t));
}

}  // namespace

TEST_F(Widgets, TrafficBarSharesItsHeightOutAndDrawsEachStyle) {
    ZVTrafficBarView bar({0, 0, 13, 217}, ZVTrafficBarView::kVertical);
    bar.applyStatuses({1, 2, 3}, {100, 100, 101});
    EXPECT_EQ(bar.runLengths(217), (std::vector<double>{72, 72, 73}));
    // Start at the bottom: free, then slow, then jammed at the top.
    EXPECT_EQ(rgb(pixelAt(bar, 6, 216)), 0x97E749u);
    EXPECT_EQ(rgb(pixelAt(bar, 6, 100)), 0xE9E611u);
    EXPECT_EQ(rgb(pixelAt(bar, 6, 1)), 0xF05C5Cu);
    bar.setPassed(0.3f);
    bar.updateGrayLength();
    EXPECT_EQ(rgb(pixelAt(bar, 6, 216)), 0xA4B4BCu);
    EXPECT_EQ(rgb(pixelAt(bar, 6, 217 - 0.3 * 217 - 3)), 0x97E749u);

    ZVTrafficBarView flat({0, 0, 200, 10}, ZVTrafficBarView::kHorizontal);
    flat.applyStatuses({1, 3, 7}, {50, 25, 25});
    EXPECT_EQ(rgb(pixelAt(flat, 2, 5)), 0x97E749u);
    EXPECT_EQ(rgb(pixelAt(flat, 120, 5)), 0xF05C5Cu);
    EXPECT_EQ(rgb(pixelAt(flat, 198, 5)), 0x0000FFu);

    // A route of no length: an empty bar, not a division by zero.
    ZVTrafficBarView empty({0, 0, 13, 217}, ZVTrafficBarView::kVertical);
    empty.applyStatuses({4}, {0});
    EXPECT_TRUE(empty.runLengths(217).empty());
    EXPECT_EQ(gfx::alphaOf(pixelAt(empty, 6, 100)), 0u);
    // Lists of different lengths are refused.
    empty.applyStatuses({1, 2}, {10});
    EXPECT_EQ(empty.statusArray(), (std::vector<int>{4}));
}

TEST_F(Widgets, TrafficBarBlinksOneRunUntilStopped) {
    auto bar =
        std::make_shared<ZVTrafficBarView>(ui::Rect{0, 0, 13, 217}, ZVTrafficBarView::kVertical);
    bar->applyStatuses({1, 3, 1}, {100, 100, 101});
    bar->snapshot(1);
    EXPECT_TRUE(bar->hasCachedRuns());
    bar->highLightTrafficSegment(1);
    EXPECT_FALSE(bar->hasCachedRuns());
    auto* blink = bar->viewWithTag(ZVTrafficBarView::kHighlightTag);
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(blink->frame(), (ui::Rect{0, 217 - 72 - 72, 13, 72}));
    auto anim = blink->layer().animation(ZVTrafficBarView::kHighlightKey);
    ASSERT_NE(anim, nullptr);
    bar->highLightTrafficSegment(1);  // the same run: not restarted
    EXPECT_EQ(blink->layer().animation(ZVTrafficBarView::kHighlightKey), anim);
    bar->stopHighlightTrafficSegment();
    EXPECT_EQ(bar->viewWithTag(ZVTrafficBarView::kHighlightTag), nullptr);
    EXPECT_EQ(bar->trafficSegment(), -1);
    bar->stopHighlightTrafficSegment();
}

TEST(JamNotice, DistanceTexts) {
    const std::pair<float, const char*> cases[] = {
        {950, "950m"},      {999.9f, "999m"},  {1260, "1.3km"},
        {99999, "100.0km"}, {120000, "120km"}, {-5, "0m"},
    };
    for (const auto& [metres, text] : cases)
        EXPECT_EQ(ZVTrafficNotifyView::jamTextWithLength(metres), text) << metres;
    ZVTrafficNotifyView notice(950, ZVTrafficNotifyView::kPortrait, {83, 400, 155, 35});
    EXPECT_EQ(notice.text(), "前方950m拥堵");
    notice.updateText(1260);
    EXPECT_EQ(notice.text(), "前方1.3km拥堵");
    notice.changeToType(ZVTrafficNotifyView::kLandscapeBesidePicture);
    EXPECT_EQ(notice.text(), "前方950m拥堵");  // rebuilt from the stored distance
    EXPECT_NE(notice.viewWithTag(ZVTrafficNotifyView::kSecondLineTag), nullptr);
    EXPECT_EQ(notice.viewWithTag(ZVTrafficNotifyView::kLabelTag), nullptr);
}

TEST_F(Widgets, TurnDistanceBarFillsWithOneViewPerBlock) {
    ZVTurnDistanceBar bar({0, 0, 65, 240});
    const std::pair<int, const char*> texts[] = {
        {999, "<span class=\"textFont26\">999</span><span class=\"textFont12\">m</span>"},
        {1000, "<span class=\"textFont26\">1.0</span><span class=\"textFont12\">km</span>"},
        {12345, "<span class=\"textFont26\">12.3</span><span class=\"textFont12\">km</span>"},
    };
    for (const auto& [metres, markup] : texts) {
        bar.setDistance(metres);
        EXPECT_EQ(bar.distanceMarkup(), markup);
    }
    auto blocks = [&] {
        std::multiset<int> tags;
        for (const auto& v : bar.column().subviews())
            if (v->tag() >= ZVTurnDistanceBar::kFirstBlockTag) tags.insert(v->tag());
        return tags;
    };
    bar.setProgress(0.5f);
    EXPECT_EQ(bar.blockCount(), 6);
    EXPECT_TRUE(bar.hasBottomCap());
    EXPECT_FALSE(bar.hasHeadCap());
    const ui::Rect sixth = bar.column().viewWithTag(ZVTurnDistanceBar::kFirstBlockTag + 5)->frame();
    EXPECT_NEAR(sixth.x, 2.46, 1e-9);
    EXPECT_EQ(sixth.y, 169 - 18 - 13 * 5);
    // Falling progress leaves the blocks; the count starts over and grows over them without a
    // second view for any tag.
    bar.setProgress(0.3f);
    EXPECT_EQ(blocks().size(), 6u);
    bar.setProgress(0.01f);
    EXPECT_EQ(bar.blockCount(), 0);
    bar.setProgress(0.6f);
    const auto tags = blocks();
    EXPECT_EQ(tags.size(), std::set<int>(tags.begin(), tags.end()).size());
    EXPECT_EQ(bar.blockCount(), 7);
    bar.setProgress(1.0f);
    EXPECT_EQ(bar.blockCount(), 12);
    EXPECT_TRUE(bar.hasHeadCap());
    // A turn of the device rebuilds the column from the stored progress.
    bar.changeToLandscape();
    EXPECT_EQ(bar.maxBlockCount(), 17u);
    EXPECT_EQ(bar.blockCount(), 17);
    EXPECT_EQ(blocks().size(), 17u);
}

TEST(ProgressTexts, RemainingTime) {
    const std::pair<int, const char*> cases[] = {
        {59, "1|min"},
        {5 * 60 + 30, "5|min"},
        {5 * 60 + 31, "6|min"},
        {3600 + 29, "1|h"},
        {3600 + 30, "1|h|1|min"},
        {3600 + 59 * 60 + 45, "2|h"},  // not "1 h 60 min"
        {59 * 60 + 40, "1|h"},         // not "60 min"
        {86400 + 2 * 3600 + 5 * 60, "26|h|5|min"},
    };
    for (const auto& [seconds, expected] : cases) {
        std::string want;
        const std::string e = expected;
        // Spans alternate value (size 15) and unit (size 12).
        std::vector<std::string> parts;
        for (size_t start = 0;;) {
            const size_t bar = e.find('|', start);
            parts.push_back(e.substr(start, bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        for (size_t i = 0; i < parts.size(); ++i)
            want += "<span class=\"textFont" + std::string(i % 2 ? "12" : "15") + "\">" + parts[i] +
                    "</span>";
        EXPECT_EQ(QMNavigationProgressView::leftTime(seconds, 15, 12), want) << seconds;
    }
}

TEST(ProgressTexts, ArrivalTimeNamesTheDayOnlyFromTwelveHoursAhead) {
    struct Case {
        double now;
        int seconds;
        const char* prefix;
        const char* clock;
    };
    const Case cases[] = {
        {localTime(12, 0), 3600, "", "13:00"},
        {localTime(22, 0), 3 * 3600, "", "01:00"},  // past midnight, but under 12 h ahead
        {localTime(23, 59, 30), 60, "", "00:00"},
        {localTime(10, 0), 13 * 3600, "", "23:00"},
        {localTime(10, 0), 15 * 3600, "明天", "01:00"},
        {localTime(10, 0), 30 * 3600, "明天", "16:00"},
        {localTime(20, 0), 30 * 3600, "后天", "02:00"},
        {localTime(10, 0), 50 * 3600, "后天", "12:00"},
        {localTime(20, 0), 53 * 3600, "第4天", "01:00"},
        {localTime(10, 0), 3 * 86400, "第4天", "10:00"},
        {localTime(20, 0), 3 * 86400 + 5 * 3600, "第5天", "01:00"},
    };
    for (const Case& c : cases) {
        const std::string prefix =
            *c.prefix ? "<span class=\"textFont15\">" + std::string(c.prefix) + "</span>" : "";
        EXPECT_EQ(QMNavigationProgressView::arriveTime(c.seconds, 15, 12, c.now),
                  prefix + "<span class=\"textFont15\">" + c.clock +
                      "</span><span class=\"textFont12\">到达</span>")
            << c.seconds;
    }
    EXPECT_EQ(QMNavigationProgressView::distanceFromIntValue(999, 15),
              "<span class=\"textFont15\">999</span>m");
    EXPECT_EQ(QMNavigationProgressView::distanceFromIntValue(1000, 15),
              "<span class=\"textFont15\">1.0</span>km");
}

TEST_F(Widgets, ProgressBarAlternatesArrivalAndRemainingTime) {
    QMNavigationProgressView bar({0, 0, 320, 86});
    bar.setTimeToEnd(600);
    EXPECT_TRUE(bar.isArriveTime());
    EXPECT_NE(bar.timeMarkup().find("到达"), std::string::npos);
    bar.setTimeToEnd(600);
    EXPECT_FALSE(bar.isArriveTime());
    EXPECT_EQ(bar.timeMarkup(),
              "<span class=\"textFont15\">10</span><span class=\"textFont15\">min</span>");
    bar.setProgress(0.25f);
    runFor(0.6);
    EXPECT_NEAR(bar.progress(), 0.25f, 1e-6);
    bar.setProgress(2.0f);  // refused
    runFor(0.6);
    EXPECT_NEAR(bar.progress(), 0.25f, 1e-6);
    bar.changeToLandscape();
    EXPECT_TRUE(bar.landscape());
    EXPECT_EQ(bar.timeMarkup().find("textFont18"), 13u);
}
