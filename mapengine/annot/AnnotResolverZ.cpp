#include "mapengine/annot/AnnotResolverZ.h"

#include "mapengine/annot/AnnotHandler.h"
#include "mapengine/annot/LabelCache.h"
#include "mapengine/annot/LayoutHandler.h"

namespace mapengine {

using vodiziva::engine::annot::AnnotHandler;
using vodiziva::engine::annot::LabelCache;
using vodiziva::engine::annot::LayoutHandler;

namespace {

class LabelEngine final : public AnnotProvider {
  public:
    std::unique_ptr<AnnotResolver> makeResolver(AnnotControlCallback* callback) override {
        return std::make_unique<AnnotResolverZ>(callback);
    }
    int getZoneByAngle(int angle) override { return LayoutHandler::getZoneByAngle(angle); }
    void forgetAll() override { AnnotResolverZ::forgetAll(); }
};

}  // namespace

void AnnotResolverZ::forgetAll() {
    LabelCache::instance().clear();
}

void AnnotResolverZ::install() {
    static LabelEngine engine;
    AnnotProvider::install(&engine);
}

int AnnotResolverZ::resolve(const AnnotParam& param, std::vector<AnnotInfo>& infos) {
    if (infos.empty()) return 1;  // nothing to label, and no level to compare against
    LabelCache& labelCache = LabelCache::instance();
    const int zone = LayoutHandler::getZoneByAngle(int(param.heading));
    AnnotHandler handler(infos, param.heading, zone, callback_);
    {
        // Held only while the cache is read or changed, never across a pause of the job.
        std::lock_guard<std::mutex> lock(labelCache.mutex());
        LabelCache::Sets& cache = labelCache.sets();
        std::vector<vodiziva::engine::model::Tile> keys;
        cache.keys(&keys);
        for (vodiziva::engine::model::Tile key : keys) {
            key.setType(1);
            if (param.tiles.find(key) == param.tiles.end()) cache.remove(key);
        }
        for (const AnnotInfo& info : infos) cache.remove(info.tile);
        const int level = infos.front().tile.getLevel();
        for (auto& [tile, set] : cache) {
            if (tile.getLevel() == level) handler.occupy(set);
        }
    }
    handler.setSaturation(param.scale);
    handler.initAnnots();
    handler.classifyData();
    handler.layoutOldLines();
    handler.layoutPointsAlwaysOnTop();
    handler.layoutPointsCanBeCovered();
    handler.layoutPointsMustShow();
    handler.layoutNewLines();
    handler.writeTmpToAnnots();
    handler.writeAnnotsToTiles();
    std::lock_guard<std::mutex> lock(labelCache.mutex());
    for (size_t i = 0; i < infos.size(); ++i)
        labelCache.sets().put(infos[i].tile, handler.getResult()[i]);
    return 1;
}

}  // namespace mapengine
