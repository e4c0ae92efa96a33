#pragma once

#include <memory>
#include <string>

#include "app/Route/QMBubbleAnnotationView.h"

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
}
class QMCalloutView;
class ZVAnnotationView;

// The share message of the application's bubbles; optional like every annotation message.
class ZVAnnotationViewDelegate : public QMAnnotationViewDelegate {
  public:
    virtual void annotationViewShare(ZVAnnotationView&, ui::View& /*sender*/) {}
    // Whether a share of the bubble reaches someone who acts on it now; a relay without a
    // screen behind it says no, and the bubble then draws no share sign.
    virtual bool annotationViewHearsShare(const ZVAnnotationView&) const { return true; }
};

// The application's bubble drawn by the engine. Its callout keeps room at the top right for a
// small picture, which the screens treat as the share button, and can centre its texts.
class ZVAnnotationView : public QMBubbleAnnotationView {
  public:
    // A plain annotation that stays on the map when its callout closes.
    ZVAnnotationView(NVMMapPoint mapPoint, std::string reuseIdentifier);
    // A bubble on `mapView`: it opens its callout when added and leaves with it.
    ZVAnnotationView(NVMMapViewInternal* mapView, NVMMapPoint mapPoint,
                     std::string reuseIdentifier = "");

    const std::shared_ptr<gfx::Image>& topImage() const { return topImage_; }
    void setTopImage(std::shared_ptr<gfx::Image> image);
    const std::shared_ptr<gfx::Image>& topImageHighlighted() const { return topImageHighlighted_; }
    void setTopImageHighlighted(std::shared_ptr<gfx::Image> image);
    // Made on first use.
    const std::shared_ptr<ui::ImageView>& topAccessoryView();

    bool canShare() const { return canShare_; }
    void setCanShare(bool on) { canShare_ = on; }
    // The share sign is drawn only where a tap on it acts: the bubble can share and has a
    // delegate that hears it (guidance takes the handed-over pins' delegate away).
    bool showsShare() const;
    bool textAligmentCenter() const { return textAligmentCenter_; }
    void setTextAligmentCenter(bool on) { textAligmentCenter_ = on; }

    const std::shared_ptr<gfx::Image>& draggingLocationHintImage() const { return hintImage_; }
    void setDraggingLocationHintImage(std::shared_ptr<gfx::Image> image);
    // Made on first use, showing the hint image.
    const std::shared_ptr<ui::ImageView>& draggingLocationHintView();
    void removeDraggingLocationHintView();
    void addDraggingLocationHintView() {}

    // Runs after the application's own layout of the callout content, so the texts are sized.
    virtual void calloutViewLayoutContentView(QMCalloutView& callout, ui::View& content,
                                              double maxWidth);
    // Tells the delegate, when it takes the share message.
    void share(ui::View& sender);

  private:
    void setUp();

    std::shared_ptr<gfx::Image> topImage_, topImageHighlighted_, hintImage_;
    std::shared_ptr<ui::ImageView> topAccessoryView_, hintView_;
    bool canShare_ = true;
    bool textAligmentCenter_ = false;
};
