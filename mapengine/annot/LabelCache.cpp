#include "mapengine/annot/LabelCache.h"

namespace vodiziva::engine::annot {

LabelCache& LabelCache::instance() {
    static LabelCache* cache = new LabelCache();  // lives as long as the process
    return *cache;
}

zedor::core::AutoPtr<annotation::Annotations> LabelCache::get(
    const vodiziva::engine::model::Tile& tile) {
    std::lock_guard<std::mutex> lock(mutex_);
    return sets_.get(tile);
}

size_t LabelCache::size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sets_.size();
}

void LabelCache::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    sets_.clear();
}

}  // namespace vodiziva::engine::annot
