#pragma once

#include <memory>

#include "app/Kit/ZVBaseViewController.h"
#include "app/Shell/CategoryAndSatelliteSelectView.h"

class ZVMapOperaterView;

namespace tools {

// What `zuvo` shows at "Zuvo://map" until the map browse screen is built: the shared map view
// under the bar with the zoom buttons and the layer button of the map screens, and a line
// saying that the screen comes later.
class MapHomeStandIn : public ZVBaseViewController, public CategoryAndSatelliteSelectViewDelegate {
  public:
    static constexpr const char* kNote = "地图浏览页尚未完成：地图预览";

    MapHomeStandIn();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void toggleLayerSelector();
    CategoryAndSatelliteSelectView* layerSelector() const { return selector_.get(); }

    void CategoryAndSatelliteSelectViewTopButtonTouched(CategoryAndSatelliteSelectView&,
                                                        ui::Button& button) override;
    void CategoryAndSatelliteSelectViewCategoryButtonTouched(CategoryAndSatelliteSelectView&,
                                                             ui::Button& button) override;

  private:
    std::shared_ptr<ZVMapOperaterView> zoom_;
    std::shared_ptr<CategoryAndSatelliteSelectView> selector_;
    bool selectorUp_ = false;
};

}  // namespace tools
