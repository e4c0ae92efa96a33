#pragma once

#include <string>

#include "mapengine/annot/Annotation.h"
#include "mapengine/annot/font/FontLayoutResult.h"

namespace VodizIva {
class LabelSymbolizer;
}

namespace vodiziva::engine::annot {

class FontHandlerFreeType;
class ZRtree;

// One point feature becoming an icon and a text beside it, at the anchor the map data chose
// for the zone. Candidates are laid out on copies.
class LayoutPoint {
  public:
    LayoutPoint(int level, int anchor, VodizIva::Feature* feature, int tileIndex, bool canBeCovered,
                bool mustShow, VodizIva::ZONE zone);

    // The placed label, or null; `topTree` may be null.
    zedor::core::AutoPtr<annotation::TextAnnotation2D> layout(FontHandlerFreeType* fonts,
                                                              ZRtree* tree, ZRtree* topTree);
    int generatePointLabel(FontHandlerFreeType* fonts);
    int getPointRect(VodizIva::Bound& box, double& offsetX, double& offsetY);
    int allocPointLabelBound(VodizIva::Bound& box, double& offsetX, double& offsetY);
    int getIconRect(VodizIva::Bound& box);
    int pointPopulate(const VodizIva::LabelSymbolizer* style, FontHandlerFreeType* fonts);

    static bool PointComparator(const LayoutPoint& a, const LayoutPoint& b) {
        return a.weight > b.weight;
    }

    int level;
    int anchor;
    VodizIva::Feature* feature;
    int tileIndex;
    bool canBeCovered;
    double weight;
    bool mustShow;
    zedor::core::AutoPtr<annotation::TextureBitmap> icon;
    int iconWidth = 0;
    int iconHeight = 0;
    double iconOffsetX = 0;
    double iconOffsetY = 0;
    std::string name;
    std::string kind;
    zedor::core::AutoPtr<annotation::TextureBitmap> textImage;
    int textWidth = 0;
    int textHeight = 0;
    double gapX = 0;
    double gapY = 0;
    double margin = 0;
    VodizIva::Bound iconBox;
    zedor::core::AutoPtr<annotation::FontLayoutResult> fontLayout;
    VodizIva::ZONE zone;

  private:
    double px_ = 0;
    double py_ = 0;
};

// Decodes encoded image bytes into a power-of-two label image; null when no decoder knows them.
zedor::core::AutoPtr<annotation::TextureBitmap> decodeLabelImage(const std::string& bytes);

}  // namespace vodiziva::engine::annot
