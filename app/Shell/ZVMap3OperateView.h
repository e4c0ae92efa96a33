#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class Button;
}
class ZVMap3OperateView;

// Every message is optional.
class ZVMap3OperateViewDelegate {
  public:
    virtual ~ZVMap3OperateViewDelegate() = default;
    virtual void map3OperateViewOnLocateButton(ZVMap3OperateView&, ui::Button&) {}
    virtual void map3OperateViewOnTrafficButton(ZVMap3OperateView&, ui::Button&) {}
    virtual void map3OperateViewOnLayerButton(ZVMap3OperateView&, ui::Button&) {}
    virtual void map3OperateViewOnCammeraButton(ZVMap3OperateView&, ui::Button&) {}
};

// The floating column of the map screen's round buttons: locate, always; live traffic; and
// either the layer selector (type 0) or the speed-camera reminder (type 1).
class ZVMap3OperateView : public ui::View {
  public:
    static constexpr double kButtonSide = 32;

    explicit ZVMap3OperateView(const ui::Rect& frame = {});

    int count() const { return count_; }
    // 1, 2 or 3 buttons.
    void setCount(int count);
    int type() const { return type_; }
    // 0 the layer button, 1 the camera button.
    void setType(int type);
    int mode() const { return mode_; }
    // The locate picture: 0 plain, 1 2D, 2 3D; other values change nothing.
    void setMode(int mode);
    bool traffic() const { return traffic_; }
    void setTraffic(bool on);
    bool cammera() const { return cammera_; }
    void setCammera(bool on);
    bool layers() const { return layers_; }
    void setLayers(bool on);
    void setDelegate(std::weak_ptr<ZVMap3OperateViewDelegate> d) { delegate_ = std::move(d); }

    ui::Button& locateButton() { return *locate_; }
    ui::Button& trafficButton() { return *trafficButton_; }
    ui::Button& layerButton() { return *layer_; }
    ui::Button& cameraButton() { return *camera_; }

    void layoutSubviews() override;

  private:
    void onLocate();
    void onTraffic();
    void onLayer();
    void onCamera();

    std::shared_ptr<ui::Button> locate_, trafficButton_, layer_, camera_;
    int count_ = 3;
    int type_ = 0;
    int mode_ = 0;
    bool traffic_ = false;
    bool cammera_ = false;
    bool layers_ = false;
    std::weak_ptr<ZVMap3OperateViewDelegate> delegate_;
};
