#include "mapengine/data/download/GeometryPackage.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "mapengine/data/download/DecodedPayloads.h"
#include "mapengine/data/io/CompoundFile.h"
#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/data/layer/DataPackageFile.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/geometry/Clip.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/http/CHttpClient.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/utility/collection/HashMap.h"
#include "mapengine/utility/core/Thread.h"
#include "mapengine/utility/file/FileOpt.h"
#include "mapengine/utility/utils/Logger.h"

namespace VodizIva {

StylePackage GeometryPackage::netCommonStylePkg;
StylePackageNet GeometryPackage::netSpecialStylePkg;

namespace {

// The two style packages are process-wide, so the lock that serialises their use is too: two
// map views must not style tiles into them at the same time.
std::mutex& styleLock() {
    static std::mutex m;
    return m;
}

void dataLog(const char* message) {
    zedor::utils::logger::log(zedor::utils::logger::LEVEL_DEBUG, "tag",
                              std::string("DataPackage,message:") + message);
}

}  // namespace

GeometryPackage::GeometryPackage() {
    downloadPool_.setThreadSize(2);
    downloadPool_.setMaxTaskSize(255);
    downloadPool_.setThreadFactory(
        zedor::core::AutoPtr<zedor::core::ThreadFactory>(new NetThreadFactory()));
    localPool_.setThreadSize(1);
    localPool_.setMaxTaskSize(255);
}

GeometryPackage::~GeometryPackage() {
    shutDown();
    close();
    for (auto& [k, s] : localSymbolizers_) delete s;
}

void GeometryPackage::shutDown() {
    localPool_.clearTaskQueue();
    downloadPool_.clearTaskRunAndQueue();
    localPool_.shutDown();
    downloadPool_.shutDown();
}

int GeometryPackage::close() {
    delete clipGeometry_;
    clipGeometry_ = nullptr;
    for (DataPackage* p : packages_) delete p;
    packages_.clear();
    std::lock_guard<std::mutex> g(styleLock());
    for (auto& [k, s] : downloadSymbolizers_) delete s;
    downloadSymbolizers_.clear();
    return 1;
}

int GeometryPackage::open(const std::string& folder, const std::string& boundsFile) {
    const std::string bnd = boundsFile.empty() ? folder + "/city.bnd" : boundsFile;
    DBCache::setCachePath(folder + "/cache");
    DBCache::getInstance();
    DataManager::getInstance().setResourcePath(folder);
    if (!openLocalStyleFile()) dataLog("local style file not found!");
    return DataManager::getInstance().refresh(folder, bnd);
}

int GeometryPackage::getPkgMeta(const std::string& path, PkgMetaInfo& meta) {
    if (!FileOpt::isFileExist(path)) return 1;
    if (FileOpt::getFileExt(path) != "vec") return 7;
    CompoundFile file;
    // Only read: a package the process may not write must still report its meta record.
    if (file.open(path, true) != 1) return 2;
    std::unique_ptr<Stream> record(file.openSubFile("city.meta", true));
    if (!record || meta.read(record.get()) != 1) return 2;
    if (meta.uniqueName != FileOpt::getFileName(FileOpt::getFile(path))) return 6;
    if (meta.version < 1) return 3;
    if (meta.version >= 2) return 5;
    return 0;
}

int GeometryPackage::openLocalStyleFile() {
    static const char* const kNames[] = {"style_sh.sym", "style_h.sym", "style_m.sym",
                                         "style_l.sym",  "style_m.sym", "style_h.sym",
                                         "style_sh.sym"};
    const int density = DataManager::getInstance().getDensity();
    if (density < 0 || density > 3) return 0;
    for (int i = density; i < 7; ++i) {
        Stream* s = DataManager::getInstance().getResource(kNames[i], true);
        if (s == nullptr) continue;
        std::lock_guard<std::mutex> g(styleLock());
        return netCommonStylePkg.Open(s);
    }
    return 0;
}

DataTaskHandler GeometryPackage::queryGeometryNet(const vodiziva::engine::model::Tile& tile,
                                                  mapengine::DataReceivedNotify* notify,
                                                  DownLoadResult* result) {
    zedor::core::AutoPtr<DownLoadTask> task(
        DownLoadTaskFactory::getDownLoadTask(tile, this, notify, result));
    DataTaskHandler handler(task);
    zedor::core::AutoPtr<zedor::core::Runnable> runnable(task);
    (task->beLocalTask() == 1 ? localPool_ : downloadPool_).execute(runnable, 0);
    return handler;
}

namespace {

// A tile's bound shrunk by one unit of its level, so that a package it only touches at the
// edge does not count.
Bound tileBound(const NetLayerInfoEx& info) {
    const int level = info.getDataLevel();
    Bound bound;
    BoundUtil::calcBound(bound, info.getImgX(), info.getImgY(), level);
    bound.Reduce(float(std::ldexp(1.0, 19 - level)));
    return bound;
}

}  // namespace

int GeometryPackage::queryGeometry(std::vector<GeometryLayer*>& layers, std::string& image,
                                   const NetLayerInfoEx& info, DownLoadTask* task) {
    return readTile(layers, image, info, task, false);
}

int GeometryPackage::queryGeometryOverlapping(std::vector<GeometryLayer*>& layers,
                                              std::string& image, const NetLayerInfoEx& info,
                                              DownLoadTask* task) {
    return readTile(layers, image, info, task, true);
}

int GeometryPackage::mayHoldTile(const NetLayerInfoEx& info) {
    std::vector<std::string> names;
    return DataManager::getInstance().queryFile(names, tileBound(info), info.getDataLevel());
}

int GeometryPackage::readFromPackages(const zedor::core::AutoPtr<DownLoadTask>& task) {
    zedor::core::AutoPtr<zedor::core::Runnable> runnable(task);
    return localPool_.execute(runnable, 0);
}

int GeometryPackage::readTile(std::vector<GeometryLayer*>& layers, std::string& image,
                              const NetLayerInfoEx& info, DownLoadTask* task, bool overlapping) {
    const int level = info.getDataLevel();
    const int x = info.getImgX(), y = info.getImgY();
    Bound bound = tileBound(info);
    deleteLayers(layers);
    image.clear();
    DataPackage* pkg = getDataPackageInCache(bound, level, true);
    if (pkg == nullptr) {
        std::vector<std::string> names;
        if (DataManager::getInstance().queryFile(names, bound, level) == 1 && !names.empty()) {
            pkg = getDataPackage(names, bound, level, true);
            if (pkg == nullptr && overlapping) pkg = packageOverlapping(names, bound, level);
        }
    }
    if (task != nullptr && task->isCancel()) return 0;
    if (pkg == nullptr) return 0;
    bound.Expand(bound.getWidth() * 0.05f);
    if (pkg->resume() != 1) return 0;
    pkg->getImage(image, level, x, y);
    const bool ok =
        pkg->queryGeometry(layers, bound, level, level, clipGeometry_, localSymbolizers_, task);
    const int suspended = pkg->suspend();
    return ok && suspended ? 1 : 0;
}

DataPackage* GeometryPackage::getDataPackageInCache(const Bound& bound, int level, bool flag) {
    DataManager& dm = DataManager::getInstance();
    if (dm.refreshed.exchange(false)) {
        dataLog("clear datapackage");
        for (DataPackage* p : packages_) delete p;
        packages_.clear();
    }
    for (DataPackage* p : packages_)
        if (p->containBound(bound, level, flag) == 1) return p;
    return nullptr;
}

int GeometryPackage::isPkgOpen(const std::string& name) {
    for (DataPackage* p : packages_)
        if (FileOpt::getFile(p->getFileName()) == name) return 1;
    return 0;
}

DataPackage* GeometryPackage::getDataPackage(const std::vector<std::string>& names,
                                             const Bound& bound, int level, bool flag) {
    const std::string folder = DataManager::getInstance().getPaths()->dataPath;
    const std::string* chosen = nullptr;
    for (const std::string& name : names) {
        if (isPkgOpen(name)) continue;
        if (DataPackageFile::containBound(folder + name, bound, level, flag)) {
            chosen = &name;
            break;
        }
    }
    if (chosen == nullptr) return nullptr;
    return openPackage(folder + *chosen);
}

DataPackage* GeometryPackage::openPackage(const std::string& path) {
    if (int(packages_.size()) < maxPackages_) {
        auto* p = new DataPackageFile();
        if (p->open(path) == 1) {
            packages_.push_back(p);
            return p;
        }
        delete p;
        return nullptr;
    }
    return packages_.front()->open(path) != 0 ? packages_.front() : nullptr;
}

DataPackage* GeometryPackage::packageOverlapping(const std::vector<std::string>& names,
                                                 const Bound& bound, int level) {
    for (DataPackage* p : packages_)
        if (p->overlapsBound(bound, level) == 1) return p;
    const std::string folder = DataManager::getInstance().getPaths()->dataPath;
    for (const std::string& name : names)
        if (!isPkgOpen(name) && DataPackageFile::overlapsBound(folder + name, bound, level))
            return openPackage(folder + name);
    return nullptr;
}

int GeometryPackage::canGetFromPkg(const Bound& b, int level, int, bool flag) {
    Bound bound = b;
    bound.Reduce(float(std::ldexp(1.0, 19 - level)));
    std::vector<std::string> names;
    if (DataManager::getInstance().queryFile(names, bound, level) != 1) return 0;
    const std::string folder = DataManager::getInstance().getPaths()->dataPath;
    for (const std::string& name : names)
        if (DataPackageFile::containBound(folder + name, bound, level, flag) != 0) return 1;
    return 0;
}

void GeometryPackage::lock() {
    styleLock().lock();
}
void GeometryPackage::unLock() {
    styleLock().unlock();
}

int GeometryPackage::prepareDownLoad(const std::string& url) {
    std::unique_lock<std::mutex> g(inFlightLock_);
    while (inFlight_.count(url) != 0 && inFlight_[url] != 0) {
        g.unlock();
        zedor::core::Thread::sleep(10);
        g.lock();
    }
    inFlight_[url] = 1;
    return 1;
}

void GeometryPackage::releaseDownLoad(const std::string& url) {
    std::lock_guard<std::mutex> g(inFlightLock_);
    inFlight_.erase(url);
}

namespace {

// Downloaded layers are clipped to a tile enlarged on every side by a tenth of its width.
Bound clipBound(const Bound& tile) {
    Bound b = tile;
    const float margin = b.getWidth() * 0.1f;
    b.minx -= margin, b.maxx += margin, b.miny -= margin, b.maxy += margin;
    return b;
}

// Clips `f` to `b` (a building is kept whole); whether it still reaches into `b`.
bool clippedInto(Feature& f, const Bound& b) {
    if (f.geometry == nullptr) return false;
    if (!f.isBuilding()) PolygonClip::clipGeometry(*f.geometry, b);
    return !f.geometry->isEmpty() && f.geometry->getBound().intersect(b);
}

}  // namespace

int GeometryPackage::clipFeatures(std::vector<GeometryLayer*>& layers, const Bound& bound) {
    const Bound b = clipBound(bound);
    for (GeometryLayer* layer : layers) {
        if (layer == nullptr) continue;
        // Kept features move down in place: a service tile is much larger than the tile drawn
        // from it, and erasing the many dropped features one by one took quadratic time.
        auto& fs = layer->features;
        size_t kept = 0;
        for (Feature* f : fs) {
            if (f != nullptr && clippedInto(*f, b))
                fs[kept++] = f;
            else
                delete f;
        }
        fs.resize(kept);
    }
    return 1;
}

void GeometryPackage::clipFeaturesFrom(const DecodedPayload& from, const Bound& bound,
                                       std::vector<GeometryLayer*>& layers) {
    deleteLayers(layers);
    const Bound b = clipBound(bound);
    for (const GeometryLayer* source : from.layers) {
        auto* layer = new GeometryLayer();
        layer->layerCode = source->layerCode;
        layers.push_back(layer);
        for (const Feature* f : source->features) {
            // A clipped geometry lies within its whole one: a feature whose whole bound
            // misses the tile is left out uncopied.
            const Geometry* g = f->geometry;
            if (g == nullptr || !g->boundComputed || !g->bound.intersect(b)) continue;
            Feature* copy = f->clone();
            if (clippedInto(*copy, b))
                layer->features.push_back(copy);
            else
                delete copy;
        }
    }
}

int GeometryPackage::getSymbolizerLocalEx(const NetLayerInfoEx& info,
                                          std::vector<GeometryLayer*>& layers,
                                          std::set<Feature*>& missing,
                                          const std::string& styleVersion) {
    const int level = info.getDataLevel();
    for (GeometryLayer* layer : layers) {
        if (layer == nullptr) continue;
        const std::vector<Feature*> features = layer->features;
        for (Feature* f : features) {
            if (f == nullptr || f->attribute == nullptr) continue;
            Attribute* a = f->attribute;
            if (a->textFlag == 1) a->ints[0] = a->ints[1] = level;
            a->ints[2] = a->ints[3] = level;
            const std::string& code = a->name;
            if (code.empty()) continue;
            if (f->isBuilding()) {
                if (f->geometry == nullptr) continue;
                const Bound& b = f->geometry->getBound();
                const double centre[2] = {(double(b.minx) + b.maxx) / 2,
                                          (double(b.miny) + b.maxy) / 2};
                a->id = hash_function(centre, sizeof centre);
                continue;
            }
            if (netCommonStylePkg.containLayerCode(code) == 1) {
                f->labelStyle =
                    netCommonStylePkg.getSymbolizer(downloadSymbolizers_, code, level, 1);
                f->geometryStyle =
                    netCommonStylePkg.getSymbolizer(downloadSymbolizers_, code, level, 0);
                f->companionStyle =
                    netCommonStylePkg.getSymbolizer(downloadSymbolizers_, code + "_b", level, 0);
                f->arrowStyle = dynamic_cast<LabelSymbolizer*>(
                    netCommonStylePkg.getSymbolizer(downloadSymbolizers_, code, level, 2));
            } else if (netSpecialStylePkg.containLayerCode(code, styleVersion) == 1) {
                applyNetStyles(f, level, styleVersion);
            } else {
                missing.insert(f);
            }
        }
    }
    return 1;
}

void GeometryPackage::applyNetStyles(Feature* f, int level, const std::string& v) {
    const std::string& code = f->attribute->name;
    f->labelStyle = netSpecialStylePkg.getSymbolizer(code, level, v, 1);
    f->geometryStyle = netSpecialStylePkg.getSymbolizer(code, level, v, 0);
    f->companionStyle = netSpecialStylePkg.getSymbolizer(code + "_b", level, v, 0);
    f->arrowStyle =
        dynamic_cast<LabelSymbolizer*>(netSpecialStylePkg.getSymbolizer(code, level, v, 2));
}

int GeometryPackage::readStyleReply(VectorStream& body, const std::string& styleVersion) {
    int count = 0;
    if (!readCount(body, count, 4)) return 0;
    for (int i = 0; i < count; ++i) {
        int length = 0;
        if (!body.readInt(length) || length < 0 || unsigned(length) > body.remaining()) return 0;
        std::string bytes(size_t(length), '\0');
        if (length > 0 && body.readBytes(bytes.data(), unsigned(length)) != unsigned(length))
            return 0;
        VectorStream entry;
        entry.setData(bytes);
        entry.setPosition(0);
        netSpecialStylePkg.addSymbolizer(entry, styleVersion);
    }
    return 1;
}

int GeometryPackage::getSymbolizerNetSpeEx(const NetLayerInfoEx& info, std::vector<GeometryLayer*>&,
                                           std::set<Feature*>& missing, const std::string& styleUrl,
                                           const std::string& styleVersion) {
    if (missing.empty()) return 1;
    std::set<std::string> codes;
    for (Feature* f : missing) {
        codes.insert(f->attribute->name);
        codes.insert(f->attribute->name + "_b");
    }
    std::string joined;
    for (const std::string& c : codes) joined += (joined.empty() ? "" : "|") + c;
    VectorStream body;
    if (!doHttpPost(styleUrl, "layercode", joined, body)) return 0;
    body.setPosition(0);
    readStyleReply(body, styleVersion);
    for (Feature* f : missing) applyNetStyles(f, info.getDataLevel(), styleVersion);
    return 1;
}

int GeometryPackage::doHttpPost(const std::string& url, const std::string& key,
                                const std::string& value, VectorStream& out) {
    if (url.empty()) return 0;
    CHttpClient client;
    std::string body;
    // The style service reads the form body as it stands: no URL encoding.
    if (client.Post(url, key + "=" + value, body) != 0) return 0;
    out.setData(body);
    return 1;
}

}  // namespace VodizIva
