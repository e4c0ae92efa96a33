#include "mapengine/map/annot/AnnotTypes.h"

#include <cmath>

#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/map/camera/Camera.h"
#include "mapengine/map/render/RenderNode.h"

namespace mapengine {

TextureRenderInfo& TextureRenderInfo::operator=(const TextureRenderInfo& other) {
    if (this == &other) return *this;
    position = other.position;
    offset = other.offset;
    rotation = other.rotation;
    pixelGeoLength = other.pixelGeoLength;
    further1 = other.further1;
    further2 = other.further2;
    delete feature;
    feature = other.feature != nullptr ? other.feature->clone() : nullptr;
    return *this;
}

TextureRenderInfo::~TextureRenderInfo() {
    delete feature;
}

AnnotResult::~AnnotResult() {
    for (RenderNode*& n : nodes) {
        delete n;
        n = nullptr;
    }
}

bool AnnotResult::needUpdate(Camera& camera) const {
    if (updateFlag) return true;
    return state == STATE_DONE &&
           headingApart(heading, camera.getRotateZ()) > kLabelHeadingSlackDegrees;
}

double headingApart(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

}  // namespace mapengine
