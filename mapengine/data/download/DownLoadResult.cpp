#include "mapengine/data/download/DownLoadResult.h"

#include <cstdio>

#include "mapengine/data/layer/GeometryLayer.h"

namespace VodizIva {

namespace {
std::string printed(const char* fmt, int a, int b, int c, int d = 0, int e = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d, e);
    return buf;
}
}  // namespace

GeoDownLoadResult::~GeoDownLoadResult() {
    deleteLayers(layers);
}

std::string GeoDownLoadResult::getResultInfo() const {
    return printed("GeoDownLoadTask,result x=%d y=%d lev=%d layers=%d img=%d", tile.getImageX(),
                   tile.getImageY(), tile.getLevel(), int(layers.size()), int(imageBytes.size()));
}

std::string ImageDownLoadResult::getResultInfo() const {
    return printed("ImageDownLoadTask,result x=%d y=%d lev=%d img=%d", tile.getImageX(),
                   tile.getImageY(), tile.getLevel(), int(imageBytes.size()));
}

std::string OverlayResult::getResultInfo() const {
    return printed("OverlayResult for x=%d y=%d lev=%d", tile.getImageX(), tile.getImageY(),
                   tile.getLevel());
}

DownLoadResult* DownLoadResultFactory::getDownLoadResult(
    const vodiziva::engine::model::Tile& tile, mapengine::OverlayLayerRenderCallback* callback) {
    DownLoadResult* r = nullptr;
    const int type = tile.getType();
    if (type >= 2 && type <= 6)
        r = new ImageDownLoadResult();
    else if (type == 7)
        r = new OverlayResult(callback);
    else
        r = new GeoDownLoadResult();
    r->tile = tile;
    return r;
}

}  // namespace VodizIva
