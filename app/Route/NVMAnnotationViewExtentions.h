#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class Coord;
class NVMAnnotation;
class NVMAnnotationView;
class NVMMapViewInternal;
class QMAnnotationView;
class QMCalloutView;
class ZVCollectView;
struct ZVFavourite;
namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

// The callouts of the application's annotation views: the favourite star at the left, the
// navigate button at the right, an optional share icon for every callout at once, and the pins
// of home, company and favourite places. `install` makes these callouts the content of every
// annotation view in the process, the SDK's own included.
namespace NVMAnnotationViewExtentions {

inline constexpr int kShareIconTag = 9527;

void install();

// Process-wide: callouts built or laid out from now on show the share icon, on every screen.
void setShareable(bool on);
bool isShareable();

// The star is the left callout accessory, the navigate button the right one.
void setFavorable(NVMAnnotationView& view, bool on);
bool isFavorable(const NVMAnnotationView& view);
void setNaviable(NVMAnnotationView& view, bool on);
bool isNaviable(const NVMAnnotationView& view);
// 2 home, 3 company, 4 favourite place; other numbers leave the picture as it is.
void setImageType(NVMAnnotationView& view, int type);
// The share icon of the callout shown; false and nothing without one.
bool isHighlighted(const NVMAnnotationView& view);
void setHighlighted(NVMAnnotationView& view, bool on);

// Lets go of the favourite at `point` off the main thread. Only once the store has removed it
// does the view's star turn white and "取消收藏" show; a cancel that fails leaves the star as it
// was and says nothing. `done` hears the outcome on the main queue.
void cancelFavouriteAtCoordinate(const std::shared_ptr<NVMAnnotationView>& view, const Coord& point,
                                 std::function<void(bool)> done = {});

// A callout's star and navigate buttons take touches well around their small pictures.
void enlargeAccessoryTapAreas(NVMAnnotationView& view);
// When the callout shown is a merged one, it goes, and the place of the touched row opens its
// own callout half a second later; false when the callout shown is not merged.
bool reselectFromMergedCallout(const std::shared_ptr<NVMMapViewInternal>& map,
                               const std::shared_ptr<QMAnnotationView>& tapped);
bool reselectFromMergedCallout(const std::shared_ptr<NVMMapViewInternal>& map,
                               const std::shared_ptr<NVMAnnotation>& tapped);

std::shared_ptr<ui::View> contentViewForCalloutView(NVMAnnotationView& view,
                                                    QMCalloutView& callout);
void calloutViewLayoutContentView(NVMAnnotationView& view, QMCalloutView& callout,
                                  ui::View& content, double maxWidth);

// The pieces, for engine-drawn annotations too.
std::shared_ptr<ZVCollectView> favouriteStar();
std::shared_ptr<ui::Button> navigateButton();
void styleCalloutLabels(ui::Label& title, ui::Label& subtitle);
// Makes room for a 20-point picture at the top right of laid-out callout texts: the content
// grows by 29 points within `maxWidth`, the title ends 2 points before the picture and the
// subtitle takes the whole width. The picture joins the content.
void placeTopRightAccessory(ui::View& content, const std::shared_ptr<ui::View>& accessory,
                            ui::Label& title, ui::Label& subtitle, double maxWidth);

// The callout view of a tapped map label ("mappoicallout"), reused from `map` or made anew with
// its star and navigate button; its star says whether the spot is a favourite.
std::shared_ptr<NVMAnnotationView> placeCalloutView(
    NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& annotation);

}  // namespace NVMAnnotationViewExtentions

// Pin pictures by number: 2 home, 3 company, 4 any other favourite; none for other numbers.
enum ZVPinImageType { kZVPinImageHome = 2, kZVPinImageCompany = 3, kZVPinImageFavourite = 4 };
std::optional<std::string> ZVPinImageName(int type);
// The number of a favourite's pin: home and company by their place type, else a favourite.
ZVPinImageType ZVPinImageTypeForFavourite(const ZVFavourite& favourite);
