#include "tools/zuvo/MapHomeStandIn.h"

#include "app/Shell/ZVMapOperaterView.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace tools {

namespace {
const ui::Rect kLayerButtonFrame{270, 10, 44, 44};
const ui::Rect kSelectorFrame{70, 60, 240, 250};
}  // namespace

MapHomeStandIn::MapHomeStandIn() {
    setCaption("地图");
}

void MapHomeStandIn::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    auto app = ZuvoAppDelegate::shared();
    const ui::Rect bounds = view()->bounds();
    if (app) {
        auto map = app->mapView();
        map->setFrame(bounds);
        map->setAutoresizingMask(ui::autoresizing::kFlexibleWidth |
                                 ui::autoresizing::kFlexibleHeight);
        view()->addSubview(map);
        zoom_ = std::make_shared<ZVMapOperaterView>(map);
        zoom_->setFrame({bounds.width - 54, bounds.height - 140, 44, 90});
        zoom_->setAutoresizingMask(ui::autoresizing::kFlexibleLeftMargin |
                                   ui::autoresizing::kFlexibleTopMargin);
        view()->addSubview(zoom_);
        selector_ = CategoryAndSatelliteSelectView::initWithFrame(kSelectorFrame, map.get());
        selector_->setDelegate(
            std::dynamic_pointer_cast<CategoryAndSatelliteSelectViewDelegate>(shared_from_this()));
    }
    auto layers = std::make_shared<ui::Button>(kLayerButtonFrame);
    layers->setBackgroundColor(ui::Color::hex(0xFFFFFF, 0.9));
    layers->layer().setCornerRadius(8);
    layers->setTitle("图层", ui::control::kNormal);
    layers->setTitleColor(ui::Color::hex(0x333333), ui::control::kNormal);
    layers->titleLabel().setFont(gfx::Font::system(13));
    layers->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) { toggleLayerSelector(); });
    view()->addSubview(layers);
    auto note = std::make_shared<ui::Label>(ui::Rect{10, bounds.height - 60, 170, 20});
    note->setBackgroundColor(ui::Color::hex(0xFFFFFF, 0.85));
    note->setFont(gfx::Font::system(12));
    note->setText(kNote);
    note->setAutoresizingMask(ui::autoresizing::kFlexibleTopMargin);
    view()->addSubview(note);
}

void MapHomeStandIn::viewWillAppear(bool animated) {
    ZVBaseViewController::viewWillAppear(animated);
    if (auto app = ZuvoAppDelegate::shared()) app->setIsHomePageForeground(true);
}

void MapHomeStandIn::toggleLayerSelector() {
    if (!selector_) return;
    if (selectorUp_)
        selector_->popDown();
    else
        selector_->popUpInView(*view());
    selectorUp_ = !selectorUp_;
}

void MapHomeStandIn::CategoryAndSatelliteSelectViewTopButtonTouched(
    CategoryAndSatelliteSelectView& panel, ui::Button& button) {
    auto app = ZuvoAppDelegate::shared();
    if (!app) return;
    // The satellite button shows satellite with roads; the map button the street map.
    const bool satellite = &button == &panel.satelliteButton();
    app->mapView()->setMapType(satellite ? 2 : 0);
    panel.setShowSatellite(satellite);
}

void MapHomeStandIn::CategoryAndSatelliteSelectViewCategoryButtonTouched(
    CategoryAndSatelliteSelectView& panel, ui::Button& button) {
    panel.updateCategoryButtonsWithSelectedButton(&button);
}

}  // namespace tools
