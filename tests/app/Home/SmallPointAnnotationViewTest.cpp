// The small point's marker: where it stands, what its callout says while the place loads, and
// which answers of the detail query change it.
#include <gtest/gtest.h>

#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Home/QMSmallPointAnnotationView.h"
#include "platform/ns/Sandbox.h"

namespace {

SmallPointPtr makePoint(const std::string& cpid) {
    auto p = std::make_shared<SmallPoint>();
    p->coordinate = Coord::coordWithX(1234.5, 678.25);
    p->dataId = "42";
    p->cpid = cpid;
    p->pointTitle = p->name = "加油站";
    return p;
}

std::shared_ptr<PoiQueryResult> resultWith(int count) {
    auto r = std::make_shared<PoiQueryResult>();
    for (int i = 0; i < count; ++i) {
        auto f = std::make_shared<PoiFeature>();
        f->caption = "站" + std::to_string(i);
        f->address = "路" + std::to_string(i);
        f->dataId = "42";
        r->features.push_back(f);
    }
    return r;
}

class SmallPointAnnotation : public ::testing::Test {
  protected:
    void SetUp() override { ZVFavouritesManager::sharedInstance().reset(); }
    void TearDown() override { ZVFavouritesManager::sharedInstance().reset(); }
    platform::test::Sandbox sandbox_;
};

TEST_F(SmallPointAnnotation, StandsOnItsPointAndLooksUpItsPlaceWhenTheCalloutOpens) {
    struct Case {
        std::string cpid, lookedUp;
        bool merged;
    };
    for (const Case& c : {Case{"", "42", false}, Case{"sp", "sp_42", true}}) {
        auto view = std::make_shared<QMSmallPointAnnotationView>(makePoint(c.cpid));
        EXPECT_DOUBLE_EQ(view->mapPoint()->x, 1234.5);
        EXPECT_DOUBLE_EQ(view->mapPoint()->y, 678.25);
        EXPECT_TRUE(view->enabled);
        EXPECT_EQ(view->reuseIdentifier(), "");
        EXPECT_EQ(view->title(), kSmallPointLoadingTitle);
        EXPECT_EQ(std::any_cast<SmallPointPtr>(view->data), view->point());
        ASSERT_EQ(view->detailSearch(), nullptr);

        if (c.merged) {
            view->didShowMergedCalloutWithAnimation(false);
        } else {
            view->didDisplayCalloutWithAnimation(false);
        }
        ASSERT_NE(view->detailSearch(), nullptr);
        EXPECT_EQ(view->detailSearch()->type, 2);
        EXPECT_EQ(view->detailSearch()->dataId, c.lookedUp);
        auto first = view->detailSearch();
        view->didDisplayCalloutWithAnimation(false);
        EXPECT_NE(view->detailSearch(), first) << "a second opening replaces the query";
        EXPECT_FALSE(first->isRunning());
    }
}

TEST_F(SmallPointAnnotation, OnlyASingleFoundPlaceFillsTheCalloutAndShowsTheSavedStar) {
    ZVFavourite saved;
    saved.dataId = "42";
    saved.caption = "收藏";
    ZVFavouritesManager::sharedInstance().addFavourite(saved);

    auto view = std::make_shared<QMSmallPointAnnotationView>(makePoint(""));
    auto star = std::make_shared<ZVCollectView>(ui::Rect{});
    view->setCalloutLeftAccessory(star);

    view->detailSearchDidFinish(resultWith(2));
    view->detailSearchDidFinish(resultWith(0));
    EXPECT_EQ(view->title(), kSmallPointLoadingTitle);
    EXPECT_FALSE(star->isFavoured());
    EXPECT_EQ(view->point()->feature, nullptr);

    view->detailSearchDidFinish(resultWith(1));
    EXPECT_EQ(view->title(), "站0");
    EXPECT_EQ(view->subtitle(), "路0");
    EXPECT_EQ(view->point()->name, "站0");
    EXPECT_EQ(view->point()->address, "路0");
    EXPECT_EQ(std::any_cast<PoiFeaturePtr>(view->data), view->point()->feature);
    EXPECT_TRUE(star->isFavoured());

    // Once the place is known, opening and closing the callout neither asks nor resets.
    view->didDisplayCalloutWithAnimation(false);
    view->didDismissCalloutWithAnimation(false);
    EXPECT_EQ(view->detailSearch(), nullptr);
    EXPECT_EQ(view->title(), "站0");

    // A point bound later with its place already fetched shows it at once.
    auto again = std::make_shared<QMSmallPointAnnotationView>(view->point());
    EXPECT_EQ(again->title(), "站0");
}

TEST_F(SmallPointAnnotation, AFailedLookupSaysSoUntilTheCalloutCloses) {
    auto view = std::make_shared<QMSmallPointAnnotationView>(makePoint(""));
    view->didDisplayCalloutWithAnimation(false);
    view->detailSearchDidFail();
    EXPECT_EQ(view->title(), kSmallPointLoadFailedTitle);
    view->didDismissMergedCallout();
    EXPECT_EQ(view->title(), kSmallPointLoadingTitle);
    EXPECT_EQ(view->subtitle(), "");
}

}  // namespace
