#include "mapengine/map/tile/TileCache.h"

#include "mapengine/map/annot/AnnotTypes.h"
#include "mapengine/map/camera/Camera.h"
#include "mapengine/map/render/RenderNode.h"
#include "mapengine/map/render/RenderTask.h"
#include "mapengine/map/view/Overlay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/utility/core/System.h"
#include "mapengine/utility/file/File.h"
#include "mapengine/utility/utils/Logger.h"

namespace mapengine {

using vodiziva::engine::model::Tile;

TileResult* TileResultFactory::createTileResult(int kind, const Tile& tile,
                                                vodiziva::engine::core::OverlayLayer* overlayLayer,
                                                int layerIndex, MemoryManager* memoryManager) {
    switch (kind) {
        case RESULT_ANNOT: {
            auto* r = new AnnotResult();
            r->tile = tile;
            return r;
        }
        case RESULT_RENDER:
            return new RenderResult(tile, layerIndex, memoryManager);
        case RESULT_DATA:
            return VodizIva::DownLoadResultFactory::getDownLoadResult(tile, overlayLayer);
        default:
            return nullptr;
    }
}

TileCache::TileCache(vodiziva::engine::core::OverlayLayer* o, DataReceivedNotify* d,
                     RenderReceivedNotify* r, ReleaseReceivedNotify* rel, LayersDisplay* l,
                     const Tile& t, MemoryManager* m)
    : layersDisplay(l),
      overlayLayer(o),
      dataNotify(d),
      renderNotify(r),
      releaseNotify(rel),
      tile(t),
      memoryManager(m) {}

TileCache::~TileCache() {
    clearResults();
    for (TileResult* r : releasedResults) delete r;
    releasedResults.clear();
}

void TileCache::clearResults() {
    for (ResultMap* m : {&loadResults, &renderResults, &annotResults}) {
        for (auto& [t, r] : *m) delete r;
        m->clear();
    }
}

void TileCache::reUseCache(vodiziva::engine::core::OverlayLayer* o, DataReceivedNotify* d,
                           RenderReceivedNotify* r, ReleaseReceivedNotify* rel, LayersDisplay* l,
                           const Tile& t, MemoryManager* m) {
    overlayLayer = o, dataNotify = d, renderNotify = r, releaseNotify = rel, layersDisplay = l,
    tile = t;
    memoryManager = m;
    inDisplay = false;
    glUseCount = 0;
    clearResults();
}

int TileCache::do_receive(VodizIva::DownLoadResult*) {
    if (dataNotify != nullptr) dataNotify->notifyDataRecived();
    return 1;
}

void TileCache::onRenderResultRecived(RenderResult*) {
    if (renderNotify != nullptr) renderNotify->notifyRenderRecived();
}

void TileCache::onAnnotResultRecived(AnnotResult*) {
    if (renderNotify != nullptr) renderNotify->notifyRenderRecived();
}

TileResult* TileCache::find(const ResultMap& m, const Tile& t) {
    auto it = m.find(t);
    return it == m.end() ? nullptr : it->second;
}

bool TileCache::anyQueued(const ResultMap& m) {
    for (const auto& [t, r] : m)
        for (const TileResult* x = r; x != nullptr; x = x->next)
            if (x->state == TileResult::STATE_QUEUED) return true;
    return false;
}

void TileCache::checkLayerResult(int kind, int layerType, std::map<Tile, TileCache*>& need,
                                 Camera& camera) {
    ResultMap* m = kind == RESULT_DATA     ? &loadResults
                   : kind == RESULT_RENDER ? &renderResults
                   : kind == RESULT_ANNOT  ? &annotResults
                                           : nullptr;
    if (m == nullptr) return;
    if (kind == RESULT_ANNOT && layerType >= 2 && layerType <= 8) return;
    zedor::collection::Array<Tile> tiles;
    if (!TileToolkit::convTileToSubTiles(tile, layerType, tiles)) return;
    const Camera::Layer* current = camera.getCurrentPyramidLayer();
    const int layerIndex = current != nullptr ? current->getLayerIndex() : 0;
    for (int i = 0; i < tiles.size(); ++i) {
        const Tile d = tiles.get(i);
        auto it = m->find(d);
        if (it == m->end()) {
            if (TileResult* r = TileResultFactory::createTileResult(kind, d, overlayLayer,
                                                                    layerIndex, memoryManager))
                (*m)[d] = r;
            need[d] = this;
            continue;
        }
        TileResult* r = it->second;
        if (r->state == TileResult::STATE_DONE) {
            const int64_t expire = r->expireTime;
            if (expire != 0 && zedor::core::System::currentTimeMillis() > expire)
                r->updateFlag = true;
            if (!r->needUpdate(camera)) continue;
        }
        const int s = r->state;
        if (s == TileResult::STATE_NONE || s == TileResult::STATE_CANCELLED) {
            if (r->next != nullptr) {
                TileResult* newer = r->next;
                r->next = nullptr;
                delete r;
                it->second = r = newer;
            }
            r->updateFlag = false;
        }
        if (r->needUpdate(camera) && r->next == nullptr)
            r->next = TileResultFactory::createTileResult(kind, d, overlayLayer, layerIndex,
                                                          memoryManager);
        need[d] = this;
    }
}

void TileCache::swapInNewer(ResultMap::iterator it) {
    TileResult* r = it->second;
    if (r->state != TileResult::STATE_QUEUED && r->next != nullptr &&
        r->next->state == TileResult::STATE_DONE) {
        TileResult* newer = r->next;
        r->next = nullptr;
        releasedResults.push_back(r);
        it->second = newer;
    }
}

int TileCache::getRenderNodes(std::vector<RenderNode*>* out, bool& pending) {
    const int a = getRenderTexture(out, pending);
    const int b = getAnnotTexture(out);
    return a == 1 || b == 1 ? 1 : 0;
}

int TileCache::getRenderTexture(std::vector<RenderNode*>* out, bool& pending) {
    if (out == nullptr || renderResults.empty()) return 0;
    int added = 0;
    const int displayLevel = layersDisplay != nullptr ? layersDisplay->getDisplayLevel() : -1;
    for (auto it = renderResults.begin(); it != renderResults.end(); ++it) {
        swapInNewer(it);
        auto* r = static_cast<RenderResult*>(it->second);
        if (r->updateFlag && it->first.getType() == 7) continue;
        if (r->state != TileResult::STATE_DONE) {
            pending = true;
            continue;
        }
        if (layersDisplay == nullptr || !layersDisplay->isLayerVisable(it->first.getType()))
            continue;
        if (r->texture != nullptr) {
            const int lt = r->texture->getLayerType();
            const bool levelBound = lt == 3 || lt == 4 || lt == 7 || lt == 8;
            if (!levelBound || r->texture->getLevel() == displayLevel) {
                out->push_back(r->texture);
                added = 1;
            }
        }
        if (tile.getLevel() == displayLevel)
            out->insert(out->end(), r->buildingNodes.begin(), r->buildingNodes.end());
    }
    return added;
}

int TileCache::getAnnotTexture(std::vector<RenderNode*>* out) {
    if (out == nullptr || annotResults.empty()) return 0;
    int added = 0;
    for (auto it = annotResults.begin(); it != annotResults.end(); ++it) {
        swapInNewer(it);
        auto* r = static_cast<AnnotResult*>(it->second);
        if (layersDisplay == nullptr || !layersDisplay->isLayerVisable(it->first.getType()))
            continue;
        if (r->state != TileResult::STATE_DONE) continue;
        TileResult* rr = getRenderResult(it->first);
        if (rr == nullptr || rr->state != TileResult::STATE_DONE) continue;
        for (RenderNode* n : r->nodes) {
            out->push_back(n);
            added = 1;
        }
    }
    return added;
}

void TileCache::setResultUpdate(int layerType) {
    for (ResultMap* m : {&loadResults, &renderResults, &annotResults})
        for (auto& [t, r] : *m)
            if (t.getType() == layerType) r->updateFlag = true;
}

void TileCache::setAnnotUpdate(int) {
    for (auto& [t, r] : annotResults) {
        r->updateFlag = true;
        if (r->next != nullptr) r->next->updateFlag = true;
    }
}

void TileCache::releaseUnDisplayResult() {
    if (layersDisplay == nullptr) return;
    for (ResultMap* m : {&renderResults, &annotResults}) {
        for (auto it = m->begin(); it != m->end();) {
            TileResult* r = it->second;
            const bool busy = r->state == TileResult::STATE_QUEUED ||
                              (r->next != nullptr && r->next->state == TileResult::STATE_QUEUED);
            if (!layersDisplay->isLayerVisable(it->first.getType()) && !busy) {
                releasedResults.push_back(r);
                it = m->erase(it);
            } else {
                ++it;
            }
        }
    }
}

bool TileCache::isUsing() const {
    return inDisplay || glUseCount != 0 || isDataLoading() || isRendering() || isAnnoting();
}

bool TileCache::isRendered(int layerType) const {
    if (renderResults.empty()) return false;
    for (const auto& [t, r] : renderResults)
        if (t.getType() == layerType && r->state != TileResult::STATE_DONE) return false;
    return true;
}

bool TileCache::isGoodForDisplay() const {
    if (layersDisplay == nullptr) return false;
    for (int base : {1, 2, 5})
        if (layersDisplay->isLayerVisable(base)) return isRendered(base);
    return false;
}

LevelCache::LevelCache() {
    cache.setVolume(4);
    cache.setCacheListener(this);
    cache.setPriorityComparator(this);
}

LevelCache::~LevelCache() {
    for (auto& [t, c] : entries()) delete c;
    for (TileCache* c : reuseTiles) delete c;
}

std::vector<std::pair<Tile, TileCache*>> LevelCache::entries() {
    std::vector<std::pair<Tile, TileCache*>> out;
    std::vector<Tile> keys;
    cache.keys(&keys);
    for (const Tile& k : keys) out.emplace_back(k, cache.get(k));
    return out;
}

void LevelCache::onCacheNodeRemoved(Tile, TileCache* c) {
    addTileToReUse(c);
}

void LevelCache::ensureVolume(int volume) {
    if (cache.getVolume() >= volume) return;
    zedor::utils::logger::info("LevelCache", "cache volume increase to " + std::to_string(volume));
    cache.setVolume(volume);
}

int LevelCache::compare(const Tile& a, const Tile& b) {
    const auto inView = [this](const Tile& t) {
        return t.getLevel() == refreshLevel && groundQuad.intersect(t.getGeoBound(), false);
    };
    const bool va = inView(a), vb = inView(b);
    if (va != vb) return va ? -1 : 1;
    const auto ready = [this](const Tile& t) {
        auto it = readyMap.find(t);
        return it != readyMap.end() && it->second;
    };
    const bool ra = ready(a), rb = ready(b);
    if (ra != rb) return ra ? -1 : 1;
    const double da = a.getGeoCenter().distanceTo(groundCenter),
                 db = b.getGeoCenter().distanceTo(groundCenter);
    return da < db ? -1 : (da > db ? 1 : 0);
}

void LevelCache::setRefreshCamera(Camera* camera) {
    refreshCamera = camera;
    groundCenter = camera->rayGroundCenterInternal();
    refreshLevel = camera->getLevel();
    groundQuad = camera->rayGroundBoundInternal();
}

int LevelCache::addTile(TileCache* t) {
    if (cache.contains(t->tile) && cache.get(t->tile) == t) return 1;
    if (cache.getFree() < 1) prepareReadyMap();
    cache.put(t->tile, t);
    return 1;
}

TileCache* LevelCache::getReuseTile() {
    for (auto it = reuseTiles.begin(); it != reuseTiles.end(); ++it) {
        if ((*it)->isUsing()) continue;
        TileCache* c = *it;
        reuseTiles.erase(it);
        return c;
    }
    return nullptr;
}

void LevelCache::addTileToReUse(TileCache* t) {
    reuseTiles.insert(t);
}

void LevelCache::releaseCache() {
    for (auto it = reuseTiles.begin();
         it != reuseTiles.end() && int(reuseTiles.size()) > reuseFloor;) {
        if ((*it)->isUsing()) {
            ++it;
            continue;
        }
        delete *it;
        it = reuseTiles.erase(it);
    }
}

void LevelCache::releaseUnDisplayResult() {
    for (auto& [t, c] : entries()) c->releaseUnDisplayResult();
}

void LevelCache::prepareReadyMap() {
    readyMap.clear();
    for (auto& [t, c] : entries()) readyMap[t] = c->isGoodForDisplay();
}

}  // namespace mapengine

namespace mapengine {

std::string TileCache::getDataDescription(const std::vector<VodizIva::GeometryLayer*>& layers) {
    std::ostringstream out;
    out << "TileData { tile:\n";
    for (const VodizIva::GeometryLayer* layer : layers) {
        if (layer == nullptr) continue;
        out << "  Layer { code:" << layer->layerCode << "\n";
        for (const VodizIva::Feature* f : layer->features) {
            if (f == nullptr) continue;
            out << "    Feature { id:" << f->getUID() << "\n";
            const int type = f->geometry != nullptr ? f->geometry->getType() : 0;
            out << (type == 2 || type == 5 ? "      Type: Line;\n" : "      Type: Point;\n");
            if (f->geometryStyle != nullptr)
                out << "      Symbolizer: order " << f->geometryStyle->index << " type "
                    << f->geometryStyle->getType() << ";\n";
            if (f->geometry != nullptr)
                out << "      Points: " << f->geometry->getPointNum() << ";\n";
            if (f->attribute != nullptr)
                out << "      LabelFrom: " << f->attribute->ints[0]
                    << "; LabelTo: " << f->attribute->ints[1] << "; Code: " << f->attribute->name
                    << "; Name: " << f->attribute->labelText << ";\n";
            out << "    }\n";
        }
        out << "  }\n";
    }
    out << "}\n";
    return out.str();
}

void TileCache::dump(const char* path) {
    zedor::utils::logger::info("dumpTile", path);
    std::string out = "hello debug info\n";
    for (auto& [d, r] : loadResults) {
        if (d.getType() != 1 || r->state != TileResult::STATE_DONE) continue;
        if (auto* geo = dynamic_cast<VodizIva::GeoDownLoadResult*>(r))
            out += getDataDescription(geo->layers);
    }
    // Opened without waiting: a FIFO under the dump's name would otherwise hold the caller until
    // a reader came. Only a regular file is written.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        zedor::utils::logger::error("dumpTile", std::string("cannot write ") + path);
        return;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0;
    for (size_t done = 0; ok && done < out.size();) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ::close(fd);
    if (!ok) zedor::utils::logger::error("dumpTile", std::string("cannot write ") + path);
}

void LevelCache::dump(const char* dir) {
    zedor::utils::logger::info("DumpTag", std::string("mkdirs => ") + dir);
    zedor::core::File::mkdirs(dir);
    for (auto& [t, c] : entries()) {
        const std::string path = std::string(dir) + "/" + t.getId();
        zedor::utils::logger::info("DumpTag", "dump tile data => " + path);
        c->dump(path.c_str());
    }
}

}  // namespace mapengine
