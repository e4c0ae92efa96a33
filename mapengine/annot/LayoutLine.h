#pragma once

#include <string>
#include <vector>

#include "mapengine/annot/Annotation.h"
#include "mapengine/annot/font/FontLayoutResult.h"
#include "mapengine/data/model/Pyramid.h"
#include "mapengine/utility/collection/Map.h"

namespace VodizIva {
class LabelSymbolizer;
class PointSequence;
}  // namespace VodizIva

namespace vodiziva::engine::annot {

class FontHandlerFreeType;
class ZRtree;

// One candidate position along a line.
class AnnotItem : public zedor::core::AutoRelease {
  public:
    VodizIva::Bound box;
    framework::Point2D<double> position;
    int angle = 0;
    int halfWidth = 0;
    int halfHeight = 0;
};

// Boxes of the line labels already placed, by road name (the neighbours' included).
using RoadNameRegister = zedor::collection::Map<std::string, std::vector<VodizIva::Bound>*>;

// A road name set along its line character by character, or as one upright text.
class LayoutLine {
  public:
    LayoutLine(int level, VodizIva::Feature* feature, int tileIndex, float heading,
               const vodiziva::engine::model::Tile& tile);

    void layout2D(FontHandlerFreeType* fonts, ZRtree* tree, RoadNameRegister* names,
                  std::vector<zedor::core::AutoPtr<annotation::TextAnnotation2D>>& out);
    int generateLineLabel(FontHandlerFreeType* fonts);
    int tranverse(ZRtree* tree, RoadNameRegister* names,
                  std::vector<zedor::core::AutoPtr<AnnotItem>>& items);
    int linePopulate(const VodizIva::LabelSymbolizer* style, FontHandlerFreeType* fonts);
    void generateAnnotation(const std::vector<zedor::core::AutoPtr<AnnotItem>>& items, ZRtree* tree,
                            std::vector<zedor::core::AutoPtr<annotation::TextAnnotation2D>>& out);
    zedor::core::AutoPtr<AnnotItem> getPointOnLineByDistance(const VodizIva::PointSequence* points,
                                                             double distance, double halfWidth,
                                                             double halfHeight) const;
    static double minDistance(const std::vector<VodizIva::Bound>* boxes,
                              const VodizIva::Bound& box);

    static bool LineComparator(const LayoutLine& a, const LayoutLine& b) {
        return a.weight > b.weight;
    }

    float heading;
    int level;
    VodizIva::Feature* feature;
    int tileIndex;
    double weight;
    double ratio = 0;
    vodiziva::engine::model::Tile tile;
    VodizIva::Bound tileBound;
    int mode = 0;
    double sameNameDistance = 0;
    double startOffset = 0;
    double firstNumber = 0;
    bool upright = false;
    std::string kind;
    zedor::core::AutoPtr<annotation::FontLayoutResult> fontLayout;
    int charCount = 0;
    double charSize = 0;
    std::string name;
    std::vector<zedor::core::AutoPtr<annotation::TextureBitmap>> images;

  private:
    bool accepted(const AnnotItem& item, ZRtree* tree,
                  const std::vector<VodizIva::Bound>* boxes) const;

    std::vector<uint16_t> units_;
};

}  // namespace vodiziva::engine::annot
