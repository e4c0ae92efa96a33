#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mapsdk/NVMAnnotation.h"
#include "mapsdk/engine/NQEOverPoint.h"

namespace ui {
class Label;
class View;
}  // namespace ui

class QMAnnotationView;
class NVMMapViewInternal;
class NVMAnnotationView;

// Receiver of an engine-drawn annotation's events; every message is optional.
class QMAnnotationViewDelegate {
  public:
    virtual ~QMAnnotationViewDelegate() = default;
    virtual void didSelectAnnotationView(QMAnnotationView&) {}
    virtual void didDeselectAnnotationView(QMAnnotationView&) {}
    virtual void didSelectAnnotationCallout(QMAnnotationView&) {}
    virtual void didDisplayAnnotationCallout(QMAnnotationView&) {}
    virtual void didDisplayAnnotationMergedCallout(QMAnnotationView&) {}
    virtual void didDismissAnnotationCallout(QMAnnotationView&) {}
    virtual void didDismissAnnotationMergedCallout(QMAnnotationView&) {}
    virtual void annotationViewLeftAccessoryControllTapped(QMAnnotationView&, ui::View&) {}
    virtual void annotationViewRightAccessoryControllTapped(QMAnnotationView&, ui::View&) {}
};

// An annotation the engine draws in its GL pass that is also an annotation model: selected, it
// is shown by a callout, or by a row of a merged callout. Its event messages are settable: a
// cleared one sends nothing.
class QMAnnotationView : public NQEOverPoint, public NVMAnnotation {
  public:
    using Selector = void (QMAnnotationViewDelegate::*)(QMAnnotationView&);
    using AccessorySelector = void (QMAnnotationViewDelegate::*)(QMAnnotationView&, ui::View&);

    QMAnnotationView(NQEMapPoint mapPoint, std::string reuseIdentifier);
    // The frame is not used.
    explicit QMAnnotationView(const ui::Rect& frame);
    ~QMAnnotationView() override;

    NVMMapViewInternal* mapView() const { return mapView_; }
    void setMapView(NVMMapViewInternal* mapView) { mapView_ = mapView; }
    int32_t tag = 0;
    ui::Point calloutOffset = {};
    bool enabled = true;
    bool canShowCallout = true;
    std::any data;

    // The point of the image on the map point always follows from the size and centre offset,
    // so it cannot be set.
    ui::Point anchor() const;
    void setAnchor(ui::Point) = delete;
    ui::Point centerOffset() const { return centerOffset_; }
    void setCenterOffset(ui::Point offset);
    void setSize(ui::Size size);
    // A marker without a size takes its image's.
    void setImage(std::shared_ptr<gfx::Image> image);
    double imageAlpha() const { return imageAlpha_; }
    void setImageAlpha(double alpha) { imageAlpha_ = alpha; }

    // An accessory given by a maker is made the first time it is asked for (most annotations
    // never open their callout); setting the view itself drops the maker.
    using AccessoryMaker = std::function<std::shared_ptr<ui::View>()>;
    const std::shared_ptr<ui::View>& leftCalloutAccessoryView() const;
    void setLeftCalloutAccessoryView(std::shared_ptr<ui::View> view);
    void setLeftCalloutAccessoryMaker(AccessoryMaker make);
    const std::shared_ptr<ui::View>& rightCalloutAccessoryView() const;
    void setRightCalloutAccessoryView(std::shared_ptr<ui::View> view);
    void setRightCalloutAccessoryMaker(AccessoryMaker make);
    // Whether an accessory waits for its first use.
    bool hasPendingCalloutAccessories() const { return leftMaker_ || rightMaker_; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    std::optional<NVMMapPoint> mapPoint() const override;
    NVMCoordinate coordinate() const override;
    void setCoordinate(NVMCoordinate c) override;
    std::optional<std::string> title() const override { return title_; }
    void setTitle(std::optional<std::string> title);
    std::optional<std::string> subtitle() const override { return subtitle_; }
    void setSubtitle(std::optional<std::string> subtitle);

    const std::shared_ptr<ui::Label>& calloutTitleLabel();
    void setCalloutTitleLabel(std::shared_ptr<ui::Label> label) { titleLabel_ = std::move(label); }
    const std::shared_ptr<ui::Label>& calloutSubtitleLabel();
    void setCalloutSubtitleLabel(std::shared_ptr<ui::Label> label) {
        subtitleLabel_ = std::move(label);
    }

    bool canMergeCallout = false;
    const std::shared_ptr<ui::View>& mergedCalloutLeftAccessoryView() const { return mergedLeft_; }
    void setMergedCalloutLeftAccessoryView(std::shared_ptr<ui::View> view);
    const std::shared_ptr<ui::View>& mergedCalloutRightAccessoryView() const {
        return mergedRight_;
    }
    void setMergedCalloutRightAccessoryView(std::shared_ptr<ui::View> view);

    QMAnnotationViewDelegate* delegate() const { return delegate_; }
    void setDelegate(QMAnnotationViewDelegate* delegate) { delegate_ = delegate; }
    Selector annotationSelectedSelector = &QMAnnotationViewDelegate::didSelectAnnotationView;
    Selector annotationDeselectedSelector = &QMAnnotationViewDelegate::didDeselectAnnotationView;
    Selector annotationCalloutSelectedSelector =
        &QMAnnotationViewDelegate::didSelectAnnotationCallout;
    Selector annotationCalloutDisplayedSelector =
        &QMAnnotationViewDelegate::didDisplayAnnotationCallout;
    Selector annotationCalloutDismissedSelector =
        &QMAnnotationViewDelegate::didDismissAnnotationCallout;
    Selector annotationMergedCalloutDisplayedSelector =
        &QMAnnotationViewDelegate::didDisplayAnnotationMergedCallout;
    Selector annotationMergedCalloutDismissedSelector =
        &QMAnnotationViewDelegate::didDismissAnnotationMergedCallout;
    AccessorySelector annotationCalloutLeftAccessoryTappedSelector =
        &QMAnnotationViewDelegate::annotationViewLeftAccessoryControllTapped;
    AccessorySelector annotationCalloutRightAccessoryTappedSelector =
        &QMAnnotationViewDelegate::annotationViewRightAccessoryControllTapped;

    // Sends one of the messages above to the delegate, when there are both.
    void send(Selector selector);
    void send(AccessorySelector selector, ui::View& accessory);

    // Told by the map view; the flags are not consulted. Subclasses override them to act when
    // their callout comes and goes, and call these first.
    virtual void didDisplayCalloutWithAnimation(bool) { send(annotationCalloutDisplayedSelector); }
    virtual void didDismissCalloutWithAnimation(bool) { send(annotationCalloutDismissedSelector); }
    virtual void didShowMergedCalloutWithAnimation(bool) {
        send(annotationMergedCalloutDisplayedSelector);
    }
    virtual void didDismissMergedCallout() { send(annotationMergedCalloutDismissedSelector); }
    // After the annotation was added to a map view; for subclasses.
    virtual void didAddToMapView() {}

  private:
    void syncAnchor();
    NVMAnnotationView* openCalloutView() const;

    NVMMapViewInternal* mapView_ = nullptr;
    ui::Point centerOffset_;
    double imageAlpha_ = 1.0;
    mutable std::shared_ptr<ui::View> left_, right_;
    mutable AccessoryMaker leftMaker_, rightMaker_;
    std::string reuseIdentifier_;
    std::optional<std::string> title_, subtitle_;
    std::shared_ptr<ui::Label> titleLabel_, subtitleLabel_;
    std::shared_ptr<ui::View> mergedLeft_, mergedRight_;
    QMAnnotationViewDelegate* delegate_ = nullptr;
};
