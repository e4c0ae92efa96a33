#pragma once

#include <vector>

#include "Common/Model/Coord.h"
#include "mapsdk/NVMGeometry.h"
#include "mapsdk/QMCalloutView.h"

// The application's callout bubble, installed for every callout at launch. There is no
// separate highlighted look: the highlighted pieces are the normal ones.
class ZVCalloutApperance : public QMCalloutApperance {
  public:
    ImagePtr contentImage() override;
    ImagePtr bottomLeftImage() override;
    ImagePtr bottomRightImage() override;
    ImagePtr bottomImage() override;
    ImagePtr arrowImage() override;
    ImagePtr contentHighlightedImage() override { return contentImage(); }
    ImagePtr bottomLeftHighlightedImage() override { return bottomLeftImage(); }
    ImagePtr bottomRightHighlightedImage() override { return bottomRightImage(); }
    ImagePtr bottomHighlightedImage() override { return bottomImage(); }
    ImagePtr arrowHighlightedImage() override { return arrowImage(); }

    double maxWidth() override { return 250; }
    double accessoryPadding() override { return 5; }
    double contentPadding() override { return 10; }
    double arrowImageContentHeight() override { return 22; }
};

// Each coordinate's map point into `points` (room for all of them), in order, and, when `rect`
// is given, the smallest rectangle holding them. An empty list writes nothing.
void QMMapPointsWithCoordiantes(const std::vector<CoordPtr>& coordinates, NVMMapPoint* points,
                                NVMMapRect* rect);
