#include "mapengine/data/layer/GeometryLayer.h"

#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/geometry/Clip.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/io/Stream.h"

namespace VodizIva {

FieldInfos::~FieldInfos() {
    for (FieldInfoBase* i : infos_) delete i;
}

FieldInfoBase* FieldInfos::get(unsigned index) const {
    if (!FW_CHECK(index < infos_.size(), "index<fieldInfos.size()", "data/src/layer/FieldInfos"))
        return nullptr;
    return infos_[index];
}

void deleteLayers(std::vector<GeometryLayer*>& layers) {
    for (GeometryLayer* l : layers) delete l;
    layers.clear();
}

GeometryLayer::~GeometryLayer() {
    for (Feature* f : features) delete f;
}

int GeometryLayer::read(Stream& s) {
    if (!s.readStringUTF8(layerCode)) return 0;
    int count = 0;
    if (!s.readInt(count)) return 0;
    // A feature record takes at least four bytes (uid length, type byte, a body, kind byte).
    if (count > 0 && static_cast<unsigned>(count) > s.remaining() / 4) return 0;
    for (int i = 0; i < count; ++i) {
        auto* f = new Feature();
        if (!f->read(s)) {
            delete f;
            return 0;
        }
        features.push_back(f);
    }
    return 1;
}

void GeometryLayer::getBoundFeatures(std::vector<Feature*>& out, const Bound& bound) const {
    for (Feature* f : out) delete f;
    out.clear();
    for (const Feature* f : features) {
        Geometry* g = f->geometry;
        if (g == nullptr || g->isEmpty()) continue;
        if (!g->boundComputed) g->boundComputed = g->computeBound();
        if (!g->boundComputed || !g->bound.intersect(bound)) continue;
        Feature* copy = f->clone();
        if (!copy->isBuilding()) PolygonClip::clipGeometry(*copy->geometry, bound);
        out.push_back(copy);
    }
}

}  // namespace VodizIva
