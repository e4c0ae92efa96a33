#include "mapengine/data/layer/DataPackageFile.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "mapengine/data/download/DownLoadTask.h"
#include "mapengine/data/index/DPSTRtree.h"
#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/storage/FeatureStorage.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/geometry/Clip.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/geometry/TextMarkLayer.h"
#include "mapengine/utility/file/FileOpt.h"
#include "mapengine/utility/utils/Logger.h"

namespace VodizIva {

namespace {

constexpr int kMethodLz4 = 3;

Bound widened(const Bound& b, double fraction) {
    Bound out = b;
    out.Expand(float(b.getWidth() * fraction));
    return out;
}

}  // namespace

std::string DataPackageFile::symbolizerFile(const CompoundFile& file, int density) {
    static const char* const kOrder[] = {"city.sym_sh", "city.sym_h", "city.sym_m",  "city.sym_l",
                                         "city.sym_m",  "city.sym_h", "city.sym_sh", "city.sym"};
    if (density >= 0 && density <= 3) {
        // Each lower density class starts one further down the list.
        for (int i = density; i < 8; ++i)
            if (file.isFileExists(kOrder[i])) return kOrder[i];
        return "";
    }
    return file.isFileExists("city.sym") ? "city.sym" : "";
}

int DataPackageFile::openStyle(const std::string& path) {
    const std::string ext = FileOpt::getFileExt(path);
    const std::string sibling = path.substr(0, path.size() - ext.size()) + "sym";
    if (!ext.empty() && sibling != path && FileOpt::isFileExist(sibling) && !style_.Open(sibling)) {
        zedor::utils::logger::error("tag", "DataPackage,message:the style file " + sibling +
                                               " does not read; its package is not opened");
        return 0;
    }
    const std::string name = symbolizerFile(container_, DataManager::getInstance().getDensity());
    if (name.empty()) return 0;
    Stream* s = container_.openSubFile(name, true);
    return s != nullptr && style_.Open(s);
}

int DataPackageFile::readLayerIndex(Stream* store) {
    unsigned capacity = 0;
    MemMgr* cache = openPagedStore(store, kMethodLz4, 0, capacity);
    if (cache == nullptr) return 0;
    CacheIO index(cache, capacity);
    int layerCount = 0;
    if (!index.readInt(layerCount) || layerCount < 0 ||
        unsigned(layerCount) > index.remaining() / 4)
        return 0;
    for (int i = 0; i < layerCount; ++i) {
        int hasHeader = 0;
        if (!index.readInt(hasHeader)) return 0;
        // Layers without a header hold nothing a query could use: they are left out.
        if (hasHeader <= 0) continue;
        auto header = std::make_unique<LayerHeader>();
        if (!header->read(index)) return 0;
        headers_.push_back(header.release());
    }
    int entryCount = 0;
    if (!index.readInt(entryCount) || entryCount < 0 ||
        unsigned(entryCount) > index.remaining() / 9)
        return 0;
    for (int i = 0; i < entryCount; ++i) {
        std::string key;
        int a = 0, b = 0;
        if (!index.readStringUTF8(key) || !index.readInt(a) || !index.readInt(b)) return 0;
        entries_[key] = {a, b};
    }
    return !index.hasError();
}

int DataPackageFile::open(const std::string& path) {
    if (!fileName_.empty() && path == fileName_) return 1;
    if (!fileName_.empty()) close();
    // Reading never writes: the package opens read-only, so a read-only medium serves too.
    if (container_.open(path, true) != 1) return 0;
    if (!openStyle(path)) {
        close();
        return 0;
    }
    {
        std::unique_ptr<Stream> bnd(container_.openSubFile("city.bnd", true));
        if (!bnd || !city_.read(*bnd)) {
            close();
            return 0;
        }
    }
    if (container_.isFileExists("city.tmb")) {
        if (textMarks_.loadBytes(container_.openSubFile("city.tmb", true)) != 1)
            zedor::utils::logger::error(
                "tag", "DataPackage,message:the label marks city.tmb of " + path + " do not read");
    } else {
        const std::string anno = DataManager::getInstance().getPaths()->dataPath + "/anno.tmb";
        if (FileOpt::isFileExist(anno)) {
            auto* fs = new FileStream();
            const bool opens = fs->openFile(anno, true) == 1;
            if (!opens) delete fs;
            // The package serves without its label marks; the shared file is named, not skipped
            // in silence.
            if (!opens || textMarks_.loadBytes(fs) != 1)
                zedor::utils::logger::error(
                    "tag", "DataPackage,message:the label marks " + anno + " do not read");
        }
    }
    if (!container_.isFileExists("city.idx")) {
        fileName_ = path;
        return 1;
    }
    // A broken layer index leaves the package without layers; the rest of it still serves.
    if (!readLayerIndex(container_.openSubFile("city.idx", false))) {
        for (LayerHeader* h : headers_) delete h;
        headers_.clear();
        entries_.clear();
    }
    unsigned capacity = 0;
    MemMgr* data =
        openPagedStore(container_.openSubFile("city.dat", false), kMethodLz4, 0, capacity);
    if (data == nullptr) {
        close();
        return 0;
    }
    featureData_.setCache(data, capacity);
    fileName_ = path;
    return 1;
}

int DataPackageFile::close() {
    featureData_.close();
    style_.close();
    container_.close();
    entries_.clear();
    for (LayerHeader* h : headers_) delete h;
    headers_.clear();
    fileName_.clear();
    textMarks_.release();
    // Cached areas point into the layer headers just destroyed (their field descriptors): they
    // go with them.
    areaCache_.clear();
    return 1;
}

void DataPackageFile::fillSymbolizers(Feature* f, SymbolizerCache& symbols, int styleLevel) {
    if (f->attribute == nullptr) return;
    const std::string& name = f->attribute->name;
    f->geometryStyle = style_.getSymbolizer(symbols, name, styleLevel, 0);
    f->labelStyle = style_.getSymbolizer(symbols, name, styleLevel, 1);
    f->companionStyle = style_.getSymbolizer(symbols, name + "_b", styleLevel, 0);
    f->arrowStyle =
        dynamic_cast<LabelSymbolizer*>(style_.getSymbolizer(symbols, name, styleLevel, 2));
}

bool DataPackageFile::queryGeometryKV(std::vector<GeometryLayer*>& out, const Bound& query,
                                      int level, int styleLevel, Geometry*,
                                      SymbolizerCache& symbols) {
    double px = 0, py = 0;
    BoundUtil::geo2Img((double(query.minx) + query.maxx) / 2, (double(query.miny) + query.maxy) / 2,
                       level, px, py);
    char name[64];
    std::snprintf(name, sizeof name, "%d_%d_%d.dat", level, int(px), int(py));
    if (!container_.isFileExists(name)) return false;
    scratch_.setData("");
    if (container_.loadFile(name, scratch_) != 1) return false;
    scratch_.setPosition(0);
    std::string image;
    deleteLayers(out);
    tilePackage_.loadData(scratch_, out, image);
    const int sl = styleLevel == -1 ? level : styleLevel;
    for (GeometryLayer* layer : out) {
        for (Feature* f : layer->features) {
            if (f->attribute != nullptr) {
                Attribute* a = f->attribute;
                if (a->textFlag == 1) a->ints[0] = a->ints[1] = level;
                a->ints[2] = a->ints[3] = level;
            }
            fillSymbolizers(f, symbols, sl);
            f->setTextMark(textMarks_.getAnnotSimulator(f->getUID(), level - 1));
        }
    }
    return true;
}

bool DataPackageFile::queryGeometry(std::vector<GeometryLayer*>& out, const Bound& query, int level,
                                    int styleLevel, Geometry* clip, SymbolizerCache& symbols,
                                    DownLoadTask* task) {
    if (queryGeometryKV(out, query, level, styleLevel, clip, symbols)) return true;
    Bound area = query;
    if (level >= 17) {
        if (areaCache_.getDataFromCache(out, query, level)) return !out.empty();
        int px = 0, py = 0;
        BoundUtil::bound2Point(query, level, px, py);
        const int div = 1 << (level - 16 > 30 ? 30 : level - 16);
        const int bx = px / div, by = py / div;
        area = widened(Bound(float(1000.0 * bx), float(1000.0 * bx + 1000), float(1000.0 * by),
                             float(1000.0 * by + 1000)),
                       0.1);
        clip = nullptr;
    }
    for (LayerHeader* header : headers_) {
        if (task != nullptr && task->isCancel()) return false;
        if (GeometryLayer* l = queryGeometry(area, level, styleLevel, header, clip, symbols, task))
            out.push_back(l);
    }
    if (level >= 17) {
        areaCache_.addToCache(out, area, level, query);
        areaCache_.getDataFromCache(out, query, level);
    }
    return !out.empty();
}

bool DataPackageFile::queryGeometryByBound(std::vector<GeometryLayer*>& out, const Bound& bound,
                                           int level, int styleLevel, Geometry* clip,
                                           SymbolizerCache& symbols) {
    for (LayerHeader* header : headers_)
        if (GeometryLayer* l =
                queryGeometry(bound, level, styleLevel, header, clip, symbols, nullptr))
            out.push_back(l);
    return !out.empty();
}

GeometryLayer* DataPackageFile::queryGeometry(const Bound& query, int level, int styleLevel,
                                              LayerHeader* header, Geometry* clip,
                                              SymbolizerCache& symbols, DownLoadTask* task) {
    if (header == nullptr || header->getRtree() == nullptr || header->getCompressInfo() == nullptr)
        return nullptr;
    std::vector<int> offsets;
    header->getRtree()->query(offsets, query, level);
    if (offsets.empty() || (task != nullptr && task->isCancel())) return nullptr;
    std::vector<Feature*> features;
    getFeatures(offsets, features, query, header, level, styleLevel, clip, symbols);
    if ((task != nullptr && task->isCancel()) || features.empty()) {
        for (Feature* f : features) delete f;
        return nullptr;
    }
    auto* layer = new GeometryLayer();
    layer->layerCode = header->getName();
    layer->features.swap(features);
    layer->fieldInfos = &header->getCompressInfo()->fieldInfos;
    return layer;
}

void DataPackageFile::getFeatures(std::vector<int>& offsets, std::vector<Feature*>& out,
                                  const Bound& query, LayerHeader* header, int level,
                                  int styleLevel, Geometry* clip, SymbolizerCache& symbols) {
    for (Feature* f : out) delete f;
    out.clear();
    FeatureCompressInfo* info = header != nullptr ? header->getCompressInfo() : nullptr;
    if (info == nullptr) return;
    const Bound clipRect = clip != nullptr ? clip->getBound() : widened(query, 0.1);
    const int sl = styleLevel == -1 ? level : styleLevel;
    std::sort(offsets.begin(), offsets.end());
    char id[512];
    for (int offset : offsets) {
        if (offset < 0 || unsigned(offset) + 4 >= featureData_.capacity()) continue;
        featureData_.clearError();
        featureData_.setPosition(unsigned(offset) + 4);
        Feature* f = FeatureStorage::read(featureData_, info, query, level);
        if (f == nullptr) continue;
        f->layerRef = &info->fieldInfos;
        std::vector<Feature*> parts;
        if (!f->subAttributes.empty()) {
            f->getSubFeatures(parts, query);
            delete f;
        } else {
            parts.push_back(f);
        }
        for (Feature* part : parts) {
            Geometry* g = part->geometry;
            if (g != nullptr && !part->isBuilding()) PolygonClip::clipGeometry(*g, clipRect);
            if (g == nullptr || g->isEmpty() || !g->getBound().intersect(query)) {
                delete part;
                continue;
            }
            if (!part->isBuilding()) {
                fillSymbolizers(part, symbols, sl);
                std::snprintf(id, sizeof id, "%s_%d", header->getName().c_str(),
                              part->attribute != nullptr ? int(part->attribute->id) : 0);
                part->setUID(id);
                part->setTextMark(textMarks_.getAnnotSimulator(id, level - 1));
            }
            out.push_back(part);
        }
    }
}

int DataPackageFile::getImage(std::string& out, int level, int x, int y) {
    char name[64];
    for (const char* ext : {"webp", "png"}) {
        std::snprintf(name, sizeof name, "%d_%d_%d.%s", level, x, y, ext);
        if (container_.isFileExists(name) && container_.loadFile(name, out) == 1) return 1;
    }
    return 0;
}

void DataPackageFile::getLayerNames(std::vector<std::string>& out) {
    out.clear();
    for (LayerHeader* h : headers_) out.push_back(h->getName());
}

namespace {

// 1 when one layer's spatial index finds a feature for the bound at the level.
int holdsFeatures(const std::vector<LayerHeader*>& headers, const Bound& bound, int level) {
    std::vector<int> keys;
    for (LayerHeader* h : headers) {
        if (h->getRtree() == nullptr) continue;
        h->getRtree()->query(keys, bound, level);
        if (!keys.empty()) return 1;
    }
    return 0;
}

// The boundary record of the package at `path` into `city`; false when it does not read.
bool readCity(const std::string& path, CityGeos& city) {
    CompoundFile file;
    if (file.open(path, true) != 1) return false;
    std::unique_ptr<Stream> bnd(file.openSubFile("city.bnd", true));
    return bnd && city.read(*bnd);
}

}  // namespace

int DataPackageFile::containBound(const Bound& bound, int level, bool flag) {
    if (city_.isInCity(bound, level, flag) != 1) return 0;
    return holdsFeatures(headers_, bound, level);
}

int DataPackageFile::containBound(const std::string& path, const Bound& bound, int level,
                                  bool flag) {
    if (FileOpt::getFileExt(path) == "db") return 1;
    CityGeos city;
    if (!readCity(path, city)) return 0;
    return city.isInCity(bound, level, flag);
}

int DataPackageFile::overlapsBound(const Bound& bound, int level) {
    if (city_.overlaps(bound, level) != 1) return 0;
    return holdsFeatures(headers_, bound, level);
}

int DataPackageFile::overlapsBound(const std::string& path, const Bound& bound, int level) {
    CityGeos city;
    return readCity(path, city) ? city.overlaps(bound, level) : 0;
}

}  // namespace VodizIva
