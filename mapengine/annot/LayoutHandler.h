#pragma once

#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/geometry/Geometry.h"

namespace VodizIva {
class Feature;
class Attribute;
class PointSymbolizer;
class LabelSymbolizer;
using ZONE = int;
}  // namespace VodizIva

namespace vodiziva::engine::annot {

// Rules shared by point and line labels.
class LayoutHandler {
  public:
    // rank x 1000000 + style weight x 1000 + attribute weight.
    static double calculateWeight(const VodizIva::Feature* feature, int level);
    // Map units per label pixel at a level; levels above 19 are taken as 19.
    static double getPixelToGeoRatio(int level);
    static VodizIva::ZONE getZoneByAngle(int angle);
    // Turns a box in place about a point by zone x 90 degrees.
    static void rotate(VodizIva::Bound& box, const framework::Point2D<double>& point,
                       VodizIva::ZONE zone);

    // Feature helpers: the styles a label reads, and the point of a point feature.
    static const VodizIva::PointSymbolizer* pointStyle(const VodizIva::Feature* feature);
    static const VodizIva::LabelSymbolizer* labelStyle(const VodizIva::Feature* feature);
    static bool pointOf(const VodizIva::Feature* feature, double& x, double& y);
    // Display level range of the attribute; -1 leaves that end open.
    static bool levelInRange(const VodizIva::Attribute* attribute, int level);
};

}  // namespace vodiziva::engine::annot
