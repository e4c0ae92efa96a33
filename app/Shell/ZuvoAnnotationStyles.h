#pragma once

#include <memory>
#include <string>

#include "geo/MapGeometry.h"

class QMAnnotationView;
class QMAnnotationViewDelegate;
class QMPositionCalloutAnnotationView;
class QMPositionCalloutAnnotationViewDelegate;
class NVMAnnotationView;
class NVMMapViewInternal;
class ZVPoi;
struct ZVFavourite;

// The application's looks for map annotations: every callout's label style, the favourite star
// on the left and the navigate button on the right, and the pins of favourites. They only
// configure an annotation; taps on the accessories reach the annotation's delegate.

// Engine-drawn annotations.
void ZuvoSetupLabelStyle(QMAnnotationView& view);
void ZuvoNormalTitleStyle(QMAnnotationView& view);
// The label style; the annotation may join merged callouts.
void ZuvoNormalStyleWithoutButtons(QMAnnotationView& view);
void ZuvoNormalStyle(QMAnnotationView& view);
// With a place: its name, address and coordinate, and the place as the annotation's data.
void ZuvoNormalStyleForData(QMAnnotationView& view, const std::shared_ptr<ZVPoi>& place);
void addCollectionAndNavButtons(QMAnnotationView& view);
// The named image with its bottom edge on the point.
void setStyleWithImageName(QMAnnotationView& view, const std::string& imageName);
// A saved favourite: its pin, caption and address, the star favoured at once.
void ZuvoFavoriteStyle(QMAnnotationView& view, const ZVFavourite& favourite);
// The pin of a favourite: home, company, or any other place.
std::string ZuvoFavoritePinImageName(const ZVFavourite& favourite);

// The user-location annotation: the label style, mergeable, and the star without the navigate
// button.
void ZuvoUserLocationStyle(NVMAnnotationView& view);

// The pin a long press on the map leaves: an unnamed marked place ("标记点") at the point, with
// the label style and the share picture on top, its address looked up by the pin. The screen's
// earlier pin, if any, is taken off the map and told to reach the screen no more. The caller
// keeps the new pin and puts it on the map.
std::shared_ptr<QMPositionCalloutAnnotationView> ZuvoMakeLongPressPin(
    NVMMapViewInternal& map, const std::shared_ptr<QMPositionCalloutAnnotationView>& earlier,
    NVMMapPoint point, QMAnnotationViewDelegate* delegate,
    std::weak_ptr<QMPositionCalloutAnnotationViewDelegate> retriveDelegate);
