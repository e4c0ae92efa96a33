#pragma once

// What the label engine and the map engine share: a label job's parameters and tiles, the
// pause checkpoint, the drawing information of one packed label, and the label result.

#include <set>
#include <vector>

#include "mapengine/data/download/DownLoadResult.h"
#include "mapengine/data/model/Pyramid.h"
#include "mapengine/framework/geometry/Geometry.h"

namespace VodizIva {
class Feature;
class GeometryLayer;
}  // namespace VodizIva

namespace mapengine {

class RenderNode;
class RenderReceivedNotify;

// Called by the label engine at its checkpoints; blocks while the job is paused.
class AnnotControlCallback {
  public:
    virtual bool isAnnotPause() = 0;

  protected:
    ~AnnotControlCallback() = default;
};

struct AnnotParam {
    float heading = 0;
    float scale = 1.0f;
    std::set<vodiziva::engine::model::Tile> tiles;
};

class AnnotResult;

struct AnnotInfo {
    vodiziva::engine::model::Tile tile;
    std::vector<VodizIva::GeometryLayer*>* layers = nullptr;
    RenderReceivedNotify* notify = nullptr;
    AnnotResult* result = nullptr;
};

// Where and how one packed label is drawn from its atlas.
class TextureRenderInfo {
  public:
    TextureRenderInfo() = default;
    TextureRenderInfo(const TextureRenderInfo& other) { *this = other; }
    TextureRenderInfo& operator=(const TextureRenderInfo& other);
    ~TextureRenderInfo();

    framework::Point3D<double> position;
    framework::Point3D<double> offset;
    float rotation = 0;
    float pixelGeoLength = 0;
    int further1 = 0;
    int further2 = 0;
    VodizIva::Feature* feature = nullptr;
};

// How far the map may turn from the heading its labels were laid for before they are laid again.
// A line label's characters are turned and ordered for that heading; a layout made part way
// through a turn and kept would stand sideways and read backwards once the map comes to rest.
constexpr double kLabelHeadingSlackDegrees = 15.0;

// The label result of one data tile: its packed label atlases, the label zone (0 to 3, the
// map's heading in quarter turns) and the heading (degrees) they were made for.
class AnnotResult : public TileResult {
  public:
    AnnotResult() = default;
    ~AnnotResult() override;
    // Labels in hand go out of date also when the camera has turned away from their heading.
    bool needUpdate(Camera& camera) const override;

    std::vector<RenderNode*> nodes;
    int zone = 0;
    double heading = 0;
};

// The smaller angle between two headings, 0 to 180 degrees.
double headingApart(double a, double b);

}  // namespace mapengine
