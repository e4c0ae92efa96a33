#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "mapsdk/NVMGeometry.h"
#include "mapsdk/QMCalloutView.h"
#include "platform/ui/Animation.h"

namespace gfx {
class Image;
}
namespace ui {
class Label;
}
class NVMAnnotation;
class NVMAnnotationView;

// Receiver of a platform annotation view's events; every message is optional.
class NVMAnnotationViewDelegate {
  public:
    virtual ~NVMAnnotationViewDelegate() = default;
    virtual void didSelectAnnotationView(NVMAnnotationView&) {}
    virtual void didDeselectAnnotationView(NVMAnnotationView&) {}
    virtual void annotationViewDidChangeDragState(NVMAnnotationView&, uint32_t /*newState*/,
                                                  uint32_t /*oldState*/) {}
    virtual void didSelectAnnotationCallout(NVMAnnotationView&) {}
    virtual void didDisplayAnnotationCallout(NVMAnnotationView&) {}
    virtual void didDisplayAnnotationMergedCallout(NVMAnnotationView&) {}
    virtual void didDismissAnnotationCallout(NVMAnnotationView&) {}
    virtual void didDismissAnnotationMergedCallout(NVMAnnotationView&) {}
    virtual void annotationViewLeftAccessoryControllTapped(NVMAnnotationView&, ui::View&) {}
    virtual void annotationViewRightAccessoryControllTapped(NVMAnnotationView&, ui::View&) {}
};

// What an annotation view needs of the map view and annotation container that hold it.
class NVMAnnotationViewHost {
  public:
    virtual ~NVMAnnotationViewHost() = default;
    // The animations a callout is shown and hidden with; none hides at once.
    virtual std::shared_ptr<ui::Animation> calloutDisplayAnimation() const { return nullptr; }
    virtual std::shared_ptr<ui::Animation> calloutDismissAnimation() const { return nullptr; }
    virtual void setMapGestureEnabled(bool) {}
    // The model moved: the view goes over its new position.
    virtual void adjustAnnotationView(NVMAnnotationView&) {}
    virtual void adjustCalloutOfAnnotation(NVMAnnotationView&, bool /*animated*/,
                                           bool /*fitMapView*/) {}
    // The map point under a point of `from`; none without a map.
    virtual std::optional<NVMMapPoint> convertPointToMapPoint(ui::Point, const ui::View*) {
        return std::nullopt;
    }
};

// Fills and lays out the callout of every annotation view in the process in place of the views'
// own title and subtitle content, so that an application restyles all callouts, including
// those of views the SDK makes itself. Views with content of their own (merged callouts) keep
// theirs.
class NVMCalloutContentProvider {
  public:
    virtual ~NVMCalloutContentProvider() = default;
    virtual std::shared_ptr<ui::View> contentViewForCalloutView(NVMAnnotationView& view,
                                                                QMCalloutView& callout) = 0;
    virtual void layoutContentView(NVMAnnotationView& view, QMCalloutView& callout,
                                   ui::View& content, double maxWidth) = 0;
};

// The map view's own show animation: the bubble pops out of its arrow tip in 0.3 s.
std::shared_ptr<ui::Animation> NVMDefaultCalloutDisplayAnimation();

// A view over the map showing one annotation model, with its callout bubble and selection.
class NVMAnnotationView : public ui::View,
                          public QMCalloutViewDelegate,
                          public ui::AnimationDelegate {
  public:
    using Selector = void (NVMAnnotationViewDelegate::*)(NVMAnnotationView&);
    using AccessorySelector = void (NVMAnnotationViewDelegate::*)(NVMAnnotationView&, ui::View&);
    using DragStateSelector = void (NVMAnnotationViewDelegate::*)(NVMAnnotationView&, uint32_t,
                                                                  uint32_t);
    static constexpr double kCalloutAdjustSeconds = 0.2;

    NVMAnnotationView(std::shared_ptr<NVMAnnotation> annotation, std::string reuseIdentifier);
    ~NVMAnnotationView() override;

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<NVMAnnotation>& annotation() const { return annotation_; }
    virtual void setAnnotation(std::shared_ptr<NVMAnnotation> annotation);
    virtual void prepareForReuse() {}
    View* containerView() const { return superview(); }

    const std::shared_ptr<gfx::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<gfx::Image> image);
    double imageAlpha() const { return imageAlpha_; }
    void setImageAlpha(double alpha);
    ui::Point centerOffset() const { return centerOffset_; }
    void setCenterOffset(ui::Point offset);
    ui::Point calloutOffset = {};
    void setBounds(const ui::Rect& bounds) override;
    void setFrame(const ui::Rect& frame) override;
    // The container places the view through this; a dragged view may float above the point.
    virtual void setCenter(ui::Point p) { ui::View::setCenter(p); }
    void draw(gfx::Context& ctx) override;

    bool enabled = true;
    bool canShowCallout = true;
    bool draggable = false;
    bool canMergeCallout = false;
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);

    const std::shared_ptr<ui::View>& leftCalloutAccessoryView() const { return left_; }
    void setLeftCalloutAccessoryView(std::shared_ptr<ui::View> v) { left_ = std::move(v); }
    const std::shared_ptr<ui::View>& rightCalloutAccessoryView() const { return right_; }
    void setRightCalloutAccessoryView(std::shared_ptr<ui::View> v) { right_ = std::move(v); }
    std::shared_ptr<ui::View> mergedCalloutLeftAccessoryView;
    std::shared_ptr<ui::View> mergedCalloutRightAccessoryView;
    const std::shared_ptr<ui::Label>& calloutTitleLabel();
    void setCalloutTitleLabel(std::shared_ptr<ui::Label> label) { titleLabel_ = std::move(label); }
    const std::shared_ptr<ui::Label>& calloutSubtitleLabel();
    void setCalloutSubtitleLabel(std::shared_ptr<ui::Label> label) {
        subtitleLabel_ = std::move(label);
    }

    uint32_t dragState() const { return dragState_; }
    void setDragState(uint32_t state);
    virtual void setDragState(uint32_t state, bool animated);

    NVMAnnotationViewHost* mapView() const { return mapView_; }
    void setMapView(NVMAnnotationViewHost* host) { mapView_ = host; }
    NVMAnnotationViewDelegate* delegate() const { return delegate_; }
    void setDelegate(NVMAnnotationViewDelegate* delegate) { delegate_ = delegate; }

    Selector annotationSelectedSelector = &NVMAnnotationViewDelegate::didSelectAnnotationView;
    Selector annotationDeselectedSelector = &NVMAnnotationViewDelegate::didDeselectAnnotationView;
    DragStateSelector annotationDidChangeDragStateSelector =
        &NVMAnnotationViewDelegate::annotationViewDidChangeDragState;
    Selector annotationCalloutSelectedSelector =
        &NVMAnnotationViewDelegate::didSelectAnnotationCallout;
    Selector annotationCalloutDisplayedSelector =
        &NVMAnnotationViewDelegate::didDisplayAnnotationCallout;
    Selector annotationMergedCalloutDisplayedSelector =
        &NVMAnnotationViewDelegate::didDisplayAnnotationMergedCallout;
    Selector annotationCalloutDismissedSelector =
        &NVMAnnotationViewDelegate::didDismissAnnotationCallout;
    Selector annotationMergedCalloutDismissedSelector =
        &NVMAnnotationViewDelegate::didDismissAnnotationMergedCallout;
    AccessorySelector annotationCalloutLeftAccessoryTappedSelector =
        &NVMAnnotationViewDelegate::annotationViewLeftAccessoryControllTapped;
    AccessorySelector annotationCalloutRightAccessoryTappedSelector =
        &NVMAnnotationViewDelegate::annotationViewRightAccessoryControllTapped;

    // The callout, while one exists.
    QMCalloutView* calloutView() const { return callout_.get(); }
    void displayCalloutWithAnimtation(const std::shared_ptr<ui::Animation>& animation);
    void dismissCalloutWithAnimtation(const std::shared_ptr<ui::Animation>& animation);
    bool isDismissingCallout() const { return dismissing_; }
    void prepareCalloutViewWithFrame(const ui::Rect& rect, ui::Point anchor);
    void adjustCallout();
    void adjustCalloutWithAnimation();

    virtual void didChangeSelectionState() {}
    virtual void willDisplayCalloutWithAnimation(bool) {}
    virtual void didDisplayCalloutWithAnimation(bool animated);
    virtual void didShowMergedCalloutWithAnimation(bool animated);
    virtual void didDismissCalloutWithAnimation(bool animated);
    virtual void didDismissMergedCallout();

    // Process-wide; none restores the default content.
    static void setCalloutContentProvider(std::shared_ptr<NVMCalloutContentProvider> provider);
    static std::shared_ptr<NVMCalloutContentProvider> calloutContentProvider();
    // The SDK's own content: the model's title and subtitle in the callout labels.
    std::shared_ptr<ui::View> defaultContentViewForCalloutView();
    void defaultLayoutContentView(ui::View& content, double maxWidth);

    // QMCalloutViewDelegate: the provider's content when one is set, else the default.
    std::shared_ptr<ui::View> contentViewForCalloutView(QMCalloutView& callout) override;
    void calloutViewLayoutContentView(QMCalloutView&, ui::View& content, double maxWidth) override;
    void calloutViewLeftAccessoryViewTapped(QMCalloutView&, ui::View& accessory) override;
    void calloutViewRightAccessoryViewTapped(QMCalloutView&, ui::View& accessory) override;
    void didTapCalloutView();
    void startTouchCalloutView();
    void finishTouchCalloutView();

    bool pointInside(ui::Point p) const override;
    ui::View* hitTest(ui::Point p) override;

    void animationDidStop(ui::Animation&, bool finished) override;

  protected:
    void send(Selector selector);
    void send(AccessorySelector selector, ui::View& accessory);

  private:
    void updateAnchor();
    void placeCallout();
    void modelChanged(const std::string& key);
    void runAnimation(const std::shared_ptr<ui::Animation>& animation);
    bool accessoryTappable(const std::shared_ptr<ui::View>& accessory, const ui::Rect& frame,
                           ui::Point inCallout) const;

    std::string reuseIdentifier_;
    std::shared_ptr<NVMAnnotation> annotation_;
    std::shared_ptr<gfx::Image> image_;
    ui::Point centerOffset_;
    bool selected_ = false;
    std::shared_ptr<ui::View> left_, right_;
    uint32_t dragState_ = 0;
    NVMAnnotationViewHost* mapView_ = nullptr;
    double imageAlpha_ = 1.0;
    std::shared_ptr<QMCalloutView> callout_;
    bool displaying_ = false;
    bool dismissing_ = false;
    std::shared_ptr<ui::Label> titleLabel_, subtitleLabel_;
    NVMAnnotationViewDelegate* delegate_ = nullptr;
    uint64_t adjustGeneration_ = 0;
};
