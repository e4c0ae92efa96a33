#include <string>
#include <vector>

#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/layer/TilePackage.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    VodizIva::VectorStream s;
    s.setData(std::string(reinterpret_cast<const char*>(data), size));
    VodizIva::TilePackage package;
    std::vector<VodizIva::GeometryLayer*> layers;
    std::string image;
    package.loadData(s, layers, image);
    VodizIva::Bound tile(0, 1000, 0, 1000);
    for (VodizIva::GeometryLayer* l : layers) {
        std::vector<VodizIva::Feature*> out;
        l->getBoundFeatures(out, tile);
        for (VodizIva::Feature* f : out) delete f;
        delete l;
    }
    return 0;
}
