// The map screen's button column, the two empty map screens and the draggable pin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Common/UI/UIKitExtensions.h"
#include "app/Shell/ZVDragAnnotationView.h"
#include "app/Shell/ZVMap3OperateView.h"
#include "app/Shell/ZVNaviMapViewController.h"
#include "app/Shell/ZVRouteMapViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "tests/app/Shell/ShellFixture.h"

namespace {

constexpr const char* kGeocoderPath = "/engine/api/regeocoder/json";

struct Taps : ZVMap3OperateViewDelegate {
    std::vector<std::string> log;
    void map3OperateViewOnLocateButton(ZVMap3OperateView& v, ui::Button&) override {
        log.push_back("locate" + std::to_string(v.mode()));
    }
    void map3OperateViewOnTrafficButton(ZVMap3OperateView&, ui::Button& b) override {
        log.push_back(std::string("traffic") + (b.isSelected() ? "1" : "0"));
    }
    void map3OperateViewOnLayerButton(ZVMap3OperateView&, ui::Button& b) override {
        log.push_back(std::string("layer") + (b.isSelected() ? "1" : "0"));
    }
    void map3OperateViewOnCammeraButton(ZVMap3OperateView&, ui::Button& b) override {
        log.push_back(std::string("camera") + (b.isSelected() ? "1" : "0"));
    }
};

struct Drags : ZVDragAnnotationViewDelegate {
    std::vector<std::string> log;
    void startDragAnnotationView(ZVDragAnnotationView&) override { log.push_back("start"); }
    void endDragAnnotationView(ZVDragAnnotationView&) override { log.push_back("end"); }
    void annotationViewDidChangeDragState(NVMAnnotationView&, uint32_t to, uint32_t from) override {
        log.push_back(std::to_string(from) + ">" + std::to_string(to));
    }
};

using MapOperateViews = shell_test::ShellTest;

void tap(ui::Button& b) {
    b.sendActions(ui::control::kTouchUpInside);
}

}  // namespace

TEST_F(MapOperateViews, TheColumnPlacesItsButtonsByCountAndType) {
    ZVMap3OperateView column({0, 0, 40, 160});
    EXPECT_EQ(column.count(), 3);
    EXPECT_EQ(column.type(), 0);
    EXPECT_EQ(column.mode(), 0);
    EXPECT_EQ(column.backgroundColor(), ui::Color::hex(0xFFFFFF, 0.8));
    EXPECT_EQ(column.layer().cornerRadius(), 20);
    const struct {
        int count, type;
        ui::Rect locate, traffic, last;
        bool layer, camera;
    } layouts[] = {
        {3, 0, {4, 0, 32, 32}, {4, 56, 32, 32}, {4, 109, 32, 32}, true, false},
        {3, 1, {4, 0, 32, 32}, {4, 56, 32, 32}, {4, 109, 32, 32}, false, true},
        {2, 0, {4, 0, 32, 32}, {4, 117, 32, 32}, {}, false, false},
        {1, 0, {4, 64, 32, 32}, {}, {}, false, false},
    };
    for (const auto& l : layouts) {
        column.setType(l.type);
        column.setCount(l.count);
        column.layoutIfNeeded();
        EXPECT_FALSE(column.locateButton().isHidden());
        EXPECT_EQ(column.locateButton().frame(), l.locate) << l.count;
        EXPECT_EQ(column.trafficButton().isHidden(), l.count == 1);
        if (l.count > 1) {
            EXPECT_EQ(column.trafficButton().frame(), l.traffic) << l.count;
        }
        EXPECT_EQ(!column.layerButton().isHidden(), l.layer) << l.count << l.type;
        EXPECT_EQ(!column.cameraButton().isHidden(), l.camera) << l.count << l.type;
        if (l.count == 3) {
            EXPECT_EQ((l.type ? column.cameraButton() : column.layerButton()).frame(), l.last);
        }
    }
}

TEST_F(MapOperateViews, TapsReachTheDelegateWithTheButtonsState) {
    ZVMap3OperateView column({0, 0, 40, 160});
    auto taps = std::make_shared<Taps>();
    column.setDelegate(taps);
    for (int i = 0; i < 3; ++i) tap(column.locateButton());
    tap(column.trafficButton());
    // The layer button is told before it changes.
    tap(column.layerButton());
    tap(column.layerButton());
    column.setType(1);
    tap(column.cameraButton());
    EXPECT_EQ(taps->log, (std::vector<std::string>{"locate1", "locate2", "locate0", "traffic1",
                                                   "layer0", "layer1", "camera1"}));
    column.setMode(7);
    EXPECT_EQ(column.mode(), 0);
    column.setTraffic(false);
    column.setLayers(true);
    column.setCammera(false);
    EXPECT_FALSE(column.trafficButton().isSelected());
    EXPECT_TRUE(column.layerButton().isSelected());
    EXPECT_FALSE(column.cameraButton().isSelected());
}

TEST_F(MapOperateViews, TheEmptyMapScreensOpenByTheirURLs) {
    launch();
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVRouteMapViewController>(
        ui::Navigator::shared().open("Zuvo://routeMap")));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVNaviMapViewController>(
        ui::Navigator::shared().open("Zuvo://naviMap")));
}

TEST_F(MapOperateViews, ADroppedPinNamesItsNewPlace) {
    launch();
    api.script(kGeocoderPath,
               {200, R"({"status":"ok","response":{"data":[{"address":"王府井大街"}]}})"});
    auto model = std::make_shared<ZVDragAnnotation>(NVMMapPoint{12958736, 4825923});
    auto pin = std::make_shared<ZVDragAnnotationView>(model, "drag");
    pin->setBounds({0, 0, 20, 30});
    pin->setCenter({100, 100});
    EXPECT_TRUE(pin->draggable);
    auto drags = std::make_shared<Drags>();
    pin->setDelegate(drags.get());

    pin->setDragState(1, true);
    EXPECT_EQ(pin->centerOffset().y, -10);
    runFor(ZVDragAnnotationView::kDipSeconds + 0.05);
    EXPECT_EQ(pin->dragState(), 2u);
    EXPECT_EQ(pin->center().y, 120);
    ASSERT_EQ(pin->hintView()->superview(), pin.get());
    const ui::Rect hint = pin->hintView()->frame();
    EXPECT_EQ(hint.y, pin->bounds().height + 4);
    EXPECT_EQ(hint.x, (pin->bounds().width - hint.width) / 2);

    // The name is held at the fake until the pin has said it is looking, which a fast reply
    // would otherwise overtake.
    tools::FakeApi::Reply named{
        200, R"({"status":"ok","response":{"data":[{"address":"王府井大街"}]}})"};
    named.hold = true;
    api.unscript(kGeocoderPath);
    api.script(kGeocoderPath, named);
    model->setMapPoint({12960000, 4830000});
    pin->setDragState(4, true);
    EXPECT_EQ(pin->centerOffset().y, 0);
    runFor(ZVDragAnnotationView::kDipSeconds + 0.05);
    EXPECT_EQ(pin->dragState(), 0u);
    EXPECT_FALSE(pin->hintView()->superview());
    EXPECT_EQ(model->subtitle(), "正在获取位置");
    ASSERT_TRUE(runUntil([&] { return api.holding() > 0; }));
    api.release();
    ASSERT_TRUE(runUntil([&] { return model->subtitle() == "王府井大街"; }));
    EXPECT_NE(api.seen(kGeocoderPath).back().target.find("12960000"), std::string::npos);
    EXPECT_EQ(drags->log, (std::vector<std::string>{"0>1", "start", "1>2", "2>4", "end", "4>0"}));

    // A failed look-up says so.
    api.stop();
    pin->startGeoLocate();
    ASSERT_TRUE(runUntil([&] { return model->subtitle() == "没有取得位置"; }));
}

TEST_F(MapOperateViews, APictureOfTheButtonColumnsAndPins) {
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 200, 170});
    window->setBackgroundColor(ui::Color::hex(0xdfe6d8));
    window->makeKeyAndVisible();
    auto plain = std::make_shared<ZVMap3OperateView>(ui::Rect{10, 5, 40, 160});
    auto selected = std::make_shared<ZVMap3OperateView>(ui::Rect{60, 5, 40, 160});
    selected->setType(1);
    selected->setMode(2);
    selected->setTraffic(true);
    selected->setCammera(true);
    auto twoD = std::make_shared<ZVMap3OperateView>(ui::Rect{110, 5, 40, 80});
    twoD->setCount(1);
    twoD->setMode(1);
    for (const auto& v : {plain, selected, twoD}) window->addSubview(v);
    for (const char* name : {"marker_normal.png", "drag_annotation_image"}) {
        auto image = std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName(name));
        ASSERT_TRUE(image->image()) << name;
        image->setCenter({window->subviews().size() == 3 ? 130.0 : 170.0, 130});
        window->addSubview(image);
    }
    window->layoutIfNeeded();
    const char* env = std::getenv("ZUVO_TEST_OUTPUT");
    const std::string dir = env ? env : "test-output";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(window->writeSnapshot(dir + "/mapviews-buttons.png", 2));
}
