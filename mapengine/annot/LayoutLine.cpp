#include "mapengine/annot/LayoutLine.h"

#include <algorithm>
#include <cmath>

#include "mapengine/annot/LayoutHandler.h"
#include "mapengine/annot/ZRtree.h"
#include "mapengine/annot/font/FontHandler.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/PointSequence.h"
#include "mapengine/utility/core/Math.h"

namespace vodiziva::engine::annot {

using annotation::TextAnnotation2D;
using zedor::core::AutoPtr;
using zedor::core::Math;

LayoutLine::LayoutLine(int level, VodizIva::Feature* feature, int tileIndex, float heading,
                       const vodiziva::engine::model::Tile& tile)
    : heading(heading),
      level(level),
      feature(feature),
      tileIndex(tileIndex),
      weight(LayoutHandler::calculateWeight(feature, level)),
      tile(tile),
      tileBound(tile.getGeoBound()) {}

void LayoutLine::layout2D(FontHandlerFreeType* fonts, ZRtree* tree, RoadNameRegister* names,
                          std::vector<AutoPtr<TextAnnotation2D>>& out) {
    if (generateLineLabel(fonts) != 0) return;
    ratio = LayoutHandler::getPixelToGeoRatio(level);
    std::vector<AutoPtr<AnnotItem>> items;
    if (tranverse(tree, names, items) != 0 || items.empty()) return;
    if (linePopulate(LayoutHandler::labelStyle(feature), fonts) != 0) return;
    generateAnnotation(items, tree, out);
}

int LayoutLine::generateLineLabel(FontHandlerFreeType* fonts) {
    if (feature == nullptr || feature->attribute == nullptr ||
        feature->attribute->labelText.empty())
        return 1;
    name = feature->attribute->labelText;
    kind = feature->attribute->name;
    const VodizIva::LabelSymbolizer* style = LayoutHandler::labelStyle(feature);
    if (style == nullptr || style->getLabelCreator() == nullptr) return 2;
    const VodizIva::LabelCreator* creator = style->getLabelCreator();
    double extra = 0;
    if (creator->getCreatorType() == VodizIva::LabelCreator::ROTATE) {
        auto* rotate = static_cast<const VodizIva::LabelCreatorRotate*>(creator);
        if (rotate->layoutMode == "normal") {
            mode = 0;
        } else if (rotate->layoutMode == "restrained") {
            mode = 1;
        } else if (rotate->layoutMode == "free") {
            mode = 2;
        } else {
            return 4;
        }
        firstNumber = rotate->number, extra = rotate->labelMargin;
        sameNameDistance = rotate->repeatDistance, startOffset = rotate->startOffset;
        upright = false;
    } else if (creator->getCreatorType() == VodizIva::LabelCreator::ERECT) {
        auto* erect = static_cast<const VodizIva::LabelCreatorErect*>(creator);
        mode = 3;
        firstNumber = erect->number, extra = erect->labelMargin;
        sameNameDistance = erect->repeatDistance, startOffset = erect->startOffset;
        upright = erect->wholeBlock;
    } else {
        return 3;  // points are not labelled along lines
    }
    double size = 0;
    if (upright) {
        fontLayout = fonts->layout(name, kind, style);
        if (fontLayout.isNull()) return 5;
        charCount = 1;
        size = fontLayout->width;
    } else {
        units_ = utf8ToUnits(name);
        if (units_.empty()) return 6;
        for (uint16_t code : units_) {
            int w = 0, h = 0;
            fonts->getCharDim(code, style, w, h);
            size = std::max(size, double(w));
        }
        charCount = int(units_.size());
    }
    charSize = extra + size;
    return 0;
}

AutoPtr<AnnotItem> LayoutLine::getPointOnLineByDistance(const VodizIva::PointSequence* points,
                                                        double d, double hw, double hh) const {
    if (points == nullptr) return nullptr;
    unsigned n = points->size();
    double previous = 0;
    for (unsigned i = 0; i + 1 < n; ++i) {
        double x0 = points->getPointX(i), y0 = points->getPointY(i);
        double x1 = points->getPointX(i + 1), y1 = points->getPointY(i + 1);
        float length = std::sqrt(float((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)));
        double running = int(previous + length);
        if (running <= d) {
            previous = running;
            continue;
        }
        double t = (d - previous) / (running - previous);
        AutoPtr<AnnotItem> item(new AnnotItem());
        item->position = framework::Point2D<double>(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
        if (y1 == y0) {
            item->angle = x1 < x0 ? -90 : 90;
        } else {
            double a = std::atan((x1 - x0) / (y1 - y0)) * 180.0 / Math::PI;
            if (y0 < y1) a += 180;
            item->angle = int(-a);
        }
        const double px = item->position.x, py = item->position.y;
        item->box = VodizIva::Bound(float(px - ratio * hw), float(px + ratio * hw),
                                    float(py - ratio * hh), float(py + ratio * hh));
        item->halfWidth = int(hw);
        item->halfHeight = int(hh);
        return item;
    }
    return nullptr;
}

double LayoutLine::minDistance(const std::vector<VodizIva::Bound>* boxes,
                               const VodizIva::Bound& box) {
    if (boxes == nullptr || boxes->empty()) return -1.0;
    double best = -1.0;
    for (const VodizIva::Bound& b : *boxes) {
        double d = box.distance(b);
        if (best < 0 || d < best) best = d;
    }
    return best;
}

bool LayoutLine::accepted(const AnnotItem& item, ZRtree* tree,
                          const std::vector<VodizIva::Bound>* boxes) const {
    if (tree != nullptr && tree->search(item.box)) return false;
    if (!tileBound.contain(item.box)) return false;
    double dist = minDistance(boxes, item.box);
    return dist < 0 || dist >= ratio * sameNameDistance;
}

int LayoutLine::tranverse(ZRtree* tree, RoadNameRegister* names,
                          std::vector<AutoPtr<AnnotItem>>& items) {
    auto* line = dynamic_cast<const VodizIva::GeoLine*>(feature->geometry);
    const VodizIva::PointSequence* points = line != nullptr ? line->getPointSequence() : nullptr;
    if (points == nullptr || points->size() < 2) return 1;
    int n = upright ? 1 : int(units_.size());
    if (n == 0) return 2;
    std::vector<VodizIva::Bound>* boxes = names != nullptr ? names->get(name) : nullptr;
    if (boxes == nullptr && names != nullptr) {
        boxes = new std::vector<VodizIva::Bound>();
        names->put(name, boxes);
    }
    const double c = charSize;
    double start = ratio * std::max(startOffset, c / 2);
    if (upright) {
        double w = fontLayout->width + fontLayout->extraSpace,
               h = fontLayout->height + fontLayout->extraSpace;
        double span = w + h, half = w / 2;
        for (int attempts = 0;;) {
            AutoPtr<AnnotItem> item = getPointOnLineByDistance(points, start, half, half);
            if (item.isNull()) return 3;
            if (accepted(*item, tree, boxes)) {
                items.push_back(item);
                break;
            }
            start += ratio * span;
            if (++attempts > 10) break;
        }
    } else {
        const double step = ratio * c, half = c * 0.707;
        for (int i = 0; i < n;) {
            AutoPtr<AnnotItem> item =
                getPointOnLineByDistance(points, start + step * i, half, half);
            if (item.isNull()) return 3;
            if (accepted(*item, tree, boxes)) {
                items.push_back(item);
                ++i;
            } else {
                items.clear();
                start = start + step * i + step;
                i = 0;
            }
        }
    }
    if (boxes != nullptr)
        for (auto& item : items) boxes->push_back(item->box);
    if (upright) return 0;

    double sx = 0, sy = 0;
    for (auto& item : items)
        sx += std::cos(Math::radian(item->angle)), sy += std::sin(Math::radian(item->angle));
    if (sx * sx + sy * sy <= 1.0) return 4;  // characters pointing every way: not readable
    double phi = std::atan(sy / sx) - Math::radian(heading);
    if (sx < 0) phi += Math::PI;
    double s = std::fabs(std::sin(phi)), t = std::fabs(std::sin(Math::PI / 4));
    if ((std::cos(phi) <= 0 && s < t) || (s >= t && std::sin(phi) < 0))
        std::reverse(items.begin(), items.end());
    return 0;
}

int LayoutLine::linePopulate(const VodizIva::LabelSymbolizer* style, FontHandlerFreeType* fonts) {
    images.clear();
    if (upright) {
        images.push_back(fonts->draw2DText(name, kind, style, fontLayout));
        return 0;
    }
    if (units_.empty()) return 1;
    // A character the font lacks gets no image and is left out; the rest of the name draws.
    for (uint16_t code : units_) images.push_back(fonts->getCharBitmap(code, style));
    return 0;
}

void LayoutLine::generateAnnotation(const std::vector<AutoPtr<AnnotItem>>& items, ZRtree* tree,
                                    std::vector<AutoPtr<TextAnnotation2D>>& out) {
    if (items.empty()) return;
    const int a0 = int(items.front()->angle - heading);
    const double s = std::fabs(std::sin(Math::radian(a0))), t = std::fabs(std::sin(Math::PI / 4));
    int flip = 0;
    if (s >= t) {
        flip = std::sin(Math::radian(a0)) < 0 ? 90 : -90;
    } else {
        flip = std::cos(Math::radian(a0)) <= 0 ? 180 : 0;
    }
    const int zoneRotation = LayoutHandler::getZoneByAngle(int(heading)) * 90;
    for (size_t i = 0; i < items.size() && i < images.size(); ++i) {
        const AutoPtr<annotation::TextureBitmap>& image = images[i];
        if (image.isNull() || image->image.isNull()) continue;
        const AnnotItem& item = *items[i];
        double w = image->usedWidth(), h = image->usedHeight();
        AutoPtr<TextAnnotation2D> label(new TextAnnotation2D(
            feature->clone(), feature->getUID(), name, "", 0, item.position,
            framework::Point2D<double>(0, 0), nullptr, framework::Point2D<double>(-w / 2, -h / 2),
            image, false, 0.0, 0.0, 0, false, upright ? zoneRotation : item.angle + flip));
        label->key = feature->getUID();
        label->pointFlag = 0;
        label->box = item.box;
        out.push_back(label);
        if (tree != nullptr) tree->insert(item.box, nullptr);
    }
}

}  // namespace vodiziva::engine::annot
