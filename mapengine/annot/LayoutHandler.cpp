#include "mapengine/annot/LayoutHandler.h"

#include <algorithm>
#include <cmath>

#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/framework/geometry/Feature.h"

namespace vodiziva::engine::annot {

double LayoutHandler::calculateWeight(const VodizIva::Feature* feature, int) {
    if (feature == nullptr) return 0;
    double weight = 0;
    if (feature->attribute != nullptr)
        weight +=
            double(feature->attribute->floats[1]) * 1000000 + double(feature->attribute->floats[0]);
    if (const VodizIva::LabelSymbolizer* style = labelStyle(feature))
        weight += double(style->labelWeight) * 1000;
    return weight;
}

double LayoutHandler::getPixelToGeoRatio(int level) {
    // Deeper levels than the pyramid's are drawn with the deepest level's ratio.
    level = std::min(level, 19);
    return std::ldexp(1.0, 19 - level) * 0.244140625;
}

VodizIva::ZONE LayoutHandler::getZoneByAngle(int angle) {
    int m = angle % 360;
    if (m < 0) m += 360;
    if (m >= 45 && m < 135) return 1;
    if (m >= 135 && m < 225) return 2;
    if (m >= 225 && m < 315) return 3;
    return 0;
}

void LayoutHandler::rotate(VodizIva::Bound& box, const framework::Point2D<double>& p,
                           VodizIva::ZONE zone) {
    if (zone < 1 || zone > 3 || !box.isValid()) return;
    auto turn = [&](double x, double y, double& ox, double& oy) {
        if (zone == 1) {
            ox = p.x + (y - p.y), oy = p.y - (x - p.x);
        } else if (zone == 2) {
            ox = 2 * p.x - x, oy = 2 * p.y - y;
        } else {
            ox = p.x - (y - p.y), oy = p.y + (x - p.x);
        }
    };
    double x1, y1, x2, y2;
    turn(box.minx, box.miny, x1, y1);
    turn(box.maxx, box.maxy, x2, y2);
    box = VodizIva::Bound(float(std::min(x1, x2)), float(std::max(x1, x2)), float(std::min(y1, y2)),
                          float(std::max(y1, y2)));
}

const VodizIva::PointSymbolizer* LayoutHandler::pointStyle(const VodizIva::Feature* feature) {
    return feature != nullptr
               ? dynamic_cast<const VodizIva::PointSymbolizer*>(feature->geometryStyle)
               : nullptr;
}

const VodizIva::LabelSymbolizer* LayoutHandler::labelStyle(const VodizIva::Feature* feature) {
    return feature != nullptr ? dynamic_cast<const VodizIva::LabelSymbolizer*>(feature->labelStyle)
                              : nullptr;
}

bool LayoutHandler::pointOf(const VodizIva::Feature* feature, double& x, double& y) {
    if (feature == nullptr || feature->geometry == nullptr) return false;
    if (auto* p = dynamic_cast<const framework::Point2D<float>*>(feature->geometry)) {
        x = p->x, y = p->y;
        return true;
    }
    if (auto* p = dynamic_cast<const framework::Point2D<double>*>(feature->geometry)) {
        x = p->x, y = p->y;
        return true;
    }
    return false;
}

bool LayoutHandler::levelInRange(const VodizIva::Attribute* a, int level) {
    if (a == nullptr) return true;
    return (a->ints[0] < 0 || a->ints[0] <= level) && (a->ints[1] < 0 || level <= a->ints[1]);
}

}  // namespace vodiziva::engine::annot
