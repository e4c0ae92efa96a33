#pragma once

#include <memory>
#include <mutex>

#include "mapsdk/NVMOverlayView.h"

class QMOverlayView;

// The model a map-rectangle view makes for itself: it covers the view's rectangle.
class QMDelegationOverlay : public NVMOverlay {
  public:
    explicit QMDelegationOverlay(std::weak_ptr<QMOverlayView> view) : view_(std::move(view)) {}

    // Has no position: asking raises the unrecognised-selector exception.
    NVMCoordinate coordinate() const override;
    void setCoordinate(NVMCoordinate);
    // The view's rectangle; the zero rectangle without a view.
    NVMMapRect boundingMapRect() const override;
    bool intersectsMapRect(const NVMMapRect& rect) const override;

    std::shared_ptr<QMOverlayView> overlayView() const { return view_.lock(); }
    void setOverlayView(std::weak_ptr<QMOverlayView> view) { view_ = std::move(view); }

  private:
    std::weak_ptr<QMOverlayView> view_;
};

// An overlay view defined by a map rectangle instead of a model. Drawing receives the tile's
// level with its scale.
class QMOverlayView : public NVMOverlayView {
  public:
    static std::shared_ptr<QMOverlayView> initWithMapRect(const NVMMapRect& rect);
    static std::shared_ptr<QMOverlayView> initWithFrame(const ui::Rect&);
    // Takes the model's rectangle only; the model is not kept.
    static std::shared_ptr<QMOverlayView> initWithOverlay(const NVMOverlay& overlay);

    NVMMapRect mapRect() const;
    NVMMapRect getBound() const { return mapRect(); }
    // A different rectangle asks for a redraw.
    void setMapRect(const NVMMapRect& rect);

    void drawMapRect(const NVMMapRect& mapRect, float zoomScale, gfx::Context& context) final;
    virtual void drawMapRectMapZoomScale(const NVMMapRect&, NVMZoomScale, gfx::Context&) {}

    ~QMOverlayView() override { detachFromEngine(); }

  protected:
    QMOverlayView(std::shared_ptr<QMDelegationOverlay> model, const NVMMapRect& rect);
    // The engine may be drawing this view on its own thread while the main thread lets it go.
    // Each class of the family unlinks the bridge first thing in its destructor, so the engine
    // waits for a draw in progress and never reaches a view whose members are being torn down.
    void detachFromEngine() { nativeOverlay()->setOverlayView(nullptr); }
    // Makes the view with its own model and links the two.
    template <typename T, typename... Args>
    static std::shared_ptr<T> make(const NVMMapRect& rect, Args&&... args) {
        auto model = std::make_shared<QMDelegationOverlay>(std::weak_ptr<QMOverlayView>{});
        std::shared_ptr<T> view(new T(model, rect, std::forward<Args>(args)...));
        model->setOverlayView(view);
        return view;
    }

  private:
    mutable std::mutex rectMutex_;
    NVMMapRect mapRect_;
};
