#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMGeometry.h"
#include "platform/ui/View.h"

class NVMAnnotation;
class NVMMapViewInternal;

// The transparent layer over the map that holds the platform annotation views. It keeps every
// model it was given but makes views only for models on or near the screen, recycles views by
// reuse identifier, keeps at most one model selected and fits the selected view's callout into
// the visible area. Touches fall through to the map except on callouts. Main thread only.
class NVMAnnotationContainerView : public ui::View,
                                   public NVMAnnotationViewHost,
                                   public QMCalloutMapHost {
  public:
    // Views exist for models whose point lies strictly within this many points of the bounds.
    static constexpr double kNearMarginPoints = 20;
    static constexpr double kDropSeconds = 0.5;

    explicit NVMAnnotationContainerView(const ui::Rect& frame,
                                        std::weak_ptr<NVMMapViewInternal> mapView = {});
    ~NVMAnnotationContainerView() override;
    std::shared_ptr<NVMMapViewInternal> mapView() const { return mapView_.lock(); }

    void setFrame(const ui::Rect& frame) override;
    void setBounds(const ui::Rect& bounds) override;

    // Models.
    void addAnnotation(const std::shared_ptr<NVMAnnotation>& a, bool forceCreation = false);
    void addAnnotations(const std::vector<std::shared_ptr<NVMAnnotation>>& list);
    void insertAnnotation(const std::shared_ptr<NVMAnnotation>& a);
    void insertAnnotations(const std::vector<std::shared_ptr<NVMAnnotation>>& list);
    void removeAnnotation(const std::shared_ptr<NVMAnnotation>& a);
    void bringAnnotationToFront(const std::shared_ptr<NVMAnnotation>& a);
    std::vector<std::shared_ptr<NVMAnnotation>> annotations() const { return list_; }
    size_t annotationCount() const { return list_.size(); }
    bool containsAnnotation(const NVMAnnotation* a) const { return set_.count(a) != 0; }
    std::shared_ptr<NVMAnnotationView> displayedAnnotationViewForAnnotation(
        const NVMAnnotation* a) const;

    // Views.
    std::shared_ptr<NVMAnnotationView> dequeueReusableAnnotationViewWithIdentifier(
        const std::string& identifier);
    void enqueueAnnotationView(const std::shared_ptr<NVMAnnotationView>& view);
    void didAddSubview(ui::View* view) override;
    void willRemoveSubview(ui::View* view) override;
    ui::View* hitTest(ui::Point p) override;

    // Selection.
    const std::shared_ptr<NVMAnnotation>& selectedAnnotation() const { return selected_; }
    void selectAnnotation(const std::shared_ptr<NVMAnnotation>& a, bool animated);
    void deselectAnnotation(const std::shared_ptr<NVMAnnotation>& a, bool animated);
    void selectAnnotationView(NVMAnnotationView* view, bool animated, bool fitMapView = true);
    void deselectAnnotationView(NVMAnnotationView* view, bool animated);

    // Positioning.
    void adjustAnnotationView(NVMAnnotationView& view) override;
    void adjustCalloutOfAnnotation(NVMAnnotationView& view, bool animated,
                                   bool fitMapView) override;
    std::shared_ptr<NVMAnnotationView> addAnnotationViewForAnnotation(
        const std::shared_ptr<NVMAnnotation>& a, bool force, bool fromAdd, bool* added = nullptr);
    void layoutSubviews() override;
    // The map's camera animation has ended: a callout laid out while the map was moving had its
    // arrow chosen for where the map was heading, not for its annotation, and is fitted again
    // now that the annotation stands still.
    void mapDidComeToRest();

    // What the views ask of the map beneath.
    std::shared_ptr<ui::Animation> calloutDisplayAnimation() const override;
    std::shared_ptr<ui::Animation> calloutDismissAnimation() const override;
    void setMapGestureEnabled(bool on) override;
    std::optional<NVMMapPoint> convertPointToMapPoint(ui::Point p, const ui::View* from) override;
    bool isAnimating() const override;
    void recentreOnContainerPoint(ui::Point point, double seconds) override;

  private:
    // Makes views for the models of a list that are not held yet (each once) and marks them
    // held; answers them in list order for the caller to place in the list.
    std::vector<std::shared_ptr<NVMAnnotation>> addViewsForFresh(
        const std::vector<std::shared_ptr<NVMAnnotation>>& list);
    // The model's rounded point in the container; (0, 0) without a map view.
    ui::Point roundedPointOf(const NVMAnnotation& a) const;
    std::shared_ptr<NVMAnnotationView> placeView(const std::shared_ptr<NVMAnnotation>& a,
                                                 bool force, bool fromAdd, bool* added,
                                                 const NVMMapRect* near);
    void dropView(NVMAnnotationView& view, ui::Point p);
    void selectIfCallout(const std::shared_ptr<NVMAnnotation>& a);

    std::weak_ptr<NVMMapViewInternal> mapView_;
    std::vector<std::shared_ptr<NVMAnnotation>> list_;
    std::unordered_set<const NVMAnnotation*> set_;
    std::unordered_map<const NVMAnnotation*, std::shared_ptr<NVMAnnotationView>> views_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<NVMAnnotationView>>> reuse_;
    std::shared_ptr<NVMAnnotation> selected_;
    // The selected callout was last laid out while the map moved, and whether that lay-out was
    // to move the map to fit it.
    bool laidOutWhileMoving_ = false;
    bool fitWhenAtRest_ = false;
};
