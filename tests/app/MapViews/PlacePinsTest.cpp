// Pins that name their place by reverse geocoding and write it into the place they carry.
#include <gtest/gtest.h>

#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Route/QMSetMyPlaceAnnotationView.h"
#include "app/Route/ZuvoPositionAlterAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "tests/app/Shell/ShellFixture.h"

namespace {

constexpr const char* kGeocoderPath = "/engine/api/regeocoder/json";

std::string reply(const std::string& address) {
    return R"({"status":"ok","response":{"data":[{"address":")" + address + R"("}]}})";
}

struct Told : ZuvoPositionAlterAnnotationViewDelegate {
    int times = 0;
    void ZuvoPositionAlterAnnotationViewdidRetrievePosition(
        ZuvoPositionAlterAnnotationView&) override {
        ++times;
    }
};

class PlacePins : public shell_test::ShellTest {
  protected:
    PlacePins() { launch(); }

    size_t lookups() const { return api.seen(kGeocoderPath).size(); }

    // A place favourite at (1, 2) named "旧址".
    static std::shared_ptr<ZVFavourite> placeRow() {
        ZVFavouritePoi poi;
        poi.dataId = "p1";
        poi.caption = "老地方";
        poi.address = "旧址";
        poi.longitude = 1;
        poi.latitude = 2;
        return poi.favourite();
    }

    std::shared_ptr<QMSetMyPlaceAnnotationView> placePin(NVMMapPoint at, std::any data) {
        auto pin = std::make_shared<QMSetMyPlaceAnnotation>(at);
        auto view = std::make_shared<QMSetMyPlaceAnnotationView>(pin, "");
        view->data = std::move(data);
        return view;
    }
};

}  // namespace

TEST_F(PlacePins, ADroppedPinWritesItsNameIntoTheFavouriteAndOnlyTheLastDropCounts) {
    // Each point has its own name, whichever request the server sees first.
    api.setAnswerer([](const tools::FakeApi::Seen& seen) -> std::optional<tools::FakeApi::Reply> {
        const bool second = seen.target.find("12960000") != std::string::npos;
        return tools::FakeApi::Reply{200, reply(second ? "新址" : "旧处")};
    });
    auto row = placeRow();
    auto view = placePin({12958736, 4825923}, row);
    EXPECT_TRUE(view->draggable);
    EXPECT_EQ(view->centerOffset(), (ui::Point{0, -12}));
    EXPECT_TRUE(view->dropHintView);

    view->getPosition();
    EXPECT_EQ(view->annotation()->subtitle(), "正在获取位置");
    EXPECT_EQ(view->caption(), "标记点");
    auto first = view->locator();
    // Dropped again somewhere else before the first name came back.
    std::static_pointer_cast<QMSetMyPlaceAnnotation>(view->annotation())
        ->setMapPoint({12960000, 4830000});
    view->getPosition();
    EXPECT_NE(view->locator(), first);
    ASSERT_TRUE(runUntil([&] { return view->annotation()->subtitle() == "新址"; }));
    EXPECT_EQ(view->caption(), "新址");
    // The first answer, cancelled, never overwrites the second.
    runFor(1);
    EXPECT_EQ(view->caption(), "新址");

    EXPECT_EQ(row->address, "新址");
    // The row's data is the payload archived again.
    auto again =
        std::dynamic_pointer_cast<ZVFavouritePoi>(ns::KeyedUnarchiver::unarchive(row->data));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->address, "新址");
    EXPECT_EQ(again->longitude, 12960000);
    EXPECT_EQ(again->latitude, 4830000);
    EXPECT_EQ(favourite::coordinate(*row)->x(), 12960000);
}

TEST_F(PlacePins, AFailedOrNamelessLookupKeepsWhatThePlaceHad) {
    const struct {
        int status;
        std::string body;
    } failures[] = {{500, ""}, {200, reply("")}, {200, "{"}};
    for (const auto& f : failures) {
        api.script(kGeocoderPath, {f.status, f.body});
        auto row = placeRow();
        const std::string stored = row->data;
        auto pin = placePin({5, 6}, row);
        pin->getPosition();
        ASSERT_TRUE(runUntil([&] { return pin->annotation()->subtitle() != "正在获取位置"; }));
        EXPECT_EQ(pin->annotation()->subtitle(), "获取地址失败") << f.body;
        EXPECT_EQ(pin->caption(), "标记点");
        EXPECT_EQ(row->address, "旧址");
        EXPECT_EQ(row->data, stored);

        auto marker = std::make_shared<ZVFavouriteMarker>();
        marker->caption = "我的标记";
        auto alter = std::make_shared<ZuvoPositionAlterAnnotationView>(NVMMapPoint{5, 6}, "");
        alter->data = marker;
        alter->enabled = false;
        auto told = std::make_shared<Told>();
        alter->setAlterDelegate(told);
        api.script(kGeocoderPath, {f.status, f.body});
        alter->setAlter(true);
        EXPECT_EQ(alter->subtitle(), "正在获取位置");
        ASSERT_TRUE(runUntil([&] { return told->times == 1; }));
        EXPECT_EQ(alter->subtitle(), "没有取得位置");
        EXPECT_TRUE(alter->enabled);
        // The failure text is not the marked point's name.
        EXPECT_EQ(marker->caption, "我的标记");
        EXPECT_EQ(marker->longitude, 0);
    }
}

TEST_F(PlacePins, AnAlteringPinNamesItselfAtEveryCalloutAndUpdatesItsPayload) {
    api.scriptAll(kGeocoderPath, {{200, reply("东单")}, {200, reply("西单")}});
    auto home = std::make_shared<ZVFavouriteMyPlace>();
    home->setAddress("旧家");
    auto view = std::make_shared<ZuvoPositionAlterAnnotationView>(NVMMapPoint{30, 40}, "");
    view->data = home;
    view->setImageName("marker_home.png");
    EXPECT_TRUE(view->image());
    auto told = std::make_shared<Told>();
    view->setAlterDelegate(told);

    // Not altering, a shown callout names nothing.
    view->didDisplayCalloutWithAnimation(false);
    EXPECT_FALSE(view->locator());
    view->setAlter(true);
    ASSERT_TRUE(runUntil([&] { return told->times == 1; }));
    EXPECT_EQ(view->subtitle(), "东单");
    EXPECT_EQ(home->address(), "东单");
    EXPECT_EQ(home->longitude(), 30);
    EXPECT_EQ(home->latitude(), 40);
    view->didDisplayCalloutWithAnimation(false);
    ASSERT_TRUE(runUntil([&] { return told->times == 2; }));
    EXPECT_EQ(home->address(), "西单");
    EXPECT_EQ(lookups(), 2u);

    // Gone before its answer: the look-up ends with it and nobody hears of it.
    api.script(kGeocoderPath, {200, reply("北海")});
    view->didDisplayCalloutWithAnimation(false);
    view.reset();
    runFor(1);
    EXPECT_EQ(told->times, 2);
}
