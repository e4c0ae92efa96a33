#pragma once

#include <string>
#include <vector>

#include "mapengine/annot/Annotation.h"
#include "mapengine/annot/LayoutLine.h"
#include "mapengine/annot/LayoutPoint.h"
#include "mapengine/annot/ZRtree.h"

namespace mapengine {
class AnnotControlCallback;
class PackedTexture;
class TextureRenderInfo;
class RenderNode;
class AnnotResult;
struct AnnotInfo;
}  // namespace mapengine

namespace vodiziva::engine::annot {

class FontHandlerFreeType;

// Places the labels of one batch of tiles of one level against the labels already placed on
// their neighbours, then packs them into atlases. One handler per run; stages run in order and
// the earlier ones claim screen space first.
class AnnotHandler {
  public:
    static constexpr int kAtlasSize = 128;

    AnnotHandler(std::vector<mapengine::AnnotInfo>& infos, float heading, VodizIva::ZONE zone,
                 mapengine::AnnotControlCallback* callback);
    ~AnnotHandler();
    AnnotHandler(const AnnotHandler&) = delete;
    AnnotHandler& operator=(const AnnotHandler&) = delete;

    void occupy(const zedor::core::AutoPtr<annotation::Annotations>& set);
    void initAnnots();
    void classifyData();
    void layoutOldLines();
    void layoutPointsAlwaysOnTop();
    void layoutPointsCanBeCovered();
    void layoutPointsMustShow();
    void layoutNewLines();
    void writeTmpToAnnots();
    void writeAnnotsToTiles();

    // `tile` stands in for the result's own tile when that one was never set.
    void adapterResult(mapengine::AnnotResult* result,
                       const zedor::core::AutoPtr<annotation::Annotations>& set,
                       const vodiziva::engine::model::Tile* tile = nullptr);
    void addBmp2Texture(const zedor::core::AutoPtr<annotation::TextureBitmap>& image,
                        mapengine::TextureRenderInfo& info,
                        const vodiziva::engine::model::Tile& tile,
                        std::vector<mapengine::RenderNode*>& nodes,
                        mapengine::PackedTexture*& current);
    void allocResultTexture(const vodiziva::engine::model::Tile& tile,
                            std::vector<mapengine::RenderNode*>& nodes,
                            mapengine::PackedTexture*& current);

    const std::vector<zedor::core::AutoPtr<annotation::Annotations>>& getResult() const {
        return results;
    }
    static bool isAnnotFeature(const VodizIva::Feature* feature, int level);
    void setSaturation(float s) { saturation = s; }

    float saturation = 1.0f;
    std::vector<mapengine::AnnotInfo>& infos;
    FontHandlerFreeType* fontHandler;
    std::vector<LayoutPoint> canBeCovered;
    std::vector<LayoutPoint> alwaysOnTop;
    std::vector<LayoutPoint> mustShow;
    std::vector<LayoutLine> lines;
    RoadNameRegister roadNames;
    VodizIva::ZONE zone;
    float heading;
    std::vector<zedor::core::AutoPtr<annotation::TextAnnotation2D>> onTop;
    std::vector<zedor::core::AutoPtr<annotation::Annotations>> results;
    ZRtree tree;
    ZRtree topTree;
    int atlasSize = kAtlasSize;
    std::vector<zedor::core::AutoPtr<annotation::TextAnnotation2D>> oldLines;
    mapengine::AnnotControlCallback* callback;

  private:
    void pauseCheck();
    // Lays out one point candidate against the placed labels (and `top`, when given); a label
    // that finds no room is recorded as unplaced for its tile.
    zedor::core::AutoPtr<annotation::TextAnnotation2D> placePoint(const LayoutPoint& candidate,
                                                                  ZRtree* top);
    void registerRoadName(const annotation::TextAnnotation2D& label);
};

}  // namespace vodiziva::engine::annot
