#include "mapengine/data/manager/DataManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <utility>

#include "mapengine/data/io/CompoundFile.h"
#include "mapengine/data/style/StylePackage.h"
#include "mapengine/framework/geometry/Clip.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/utility/utils/Logger.h"

namespace VodizIva {

namespace {
constexpr int kMaxWkbDepth = 8;
// The smallest WKB geometry: byte order, type and a zero count.
constexpr unsigned kMinWkbBytes = 9;

bool readCount(Stream& s, unsigned minEach, int& n) {
    if (s.readInt(n) && n >= 0 && static_cast<unsigned>(n) <= s.remaining() / minEach) return true;
    s.markError();
    return false;
}

PointSequence* readPoints(Stream& s) {
    int n = 0;
    if (!readCount(s, 16, n)) return nullptr;
    auto* seq = new PointArraySequence();
    for (int i = 0; i < n; ++i) {
        double x = 0, y = 0;
        if (!s.readDouble(x) || !s.readDouble(y)) {
            delete seq;
            return nullptr;
        }
        seq->add(static_cast<float>(x), static_cast<float>(y));
    }
    return seq;
}

Geometry* readWkb(Stream& s, int depth) {
    unsigned char order = 0;
    if (depth > kMaxWkbDepth || s.remaining() < 5 || !s.readByte(order)) {
        // Malformed, unlike an unknown type: the record it sits in is refused.
        s.markError();
        return nullptr;
    }
    s.byteOrder = order == 0;
    int type = 0;
    if (!s.readInt(type)) return nullptr;
    if (type & 0x20000000) {
        int srid = 0;
        if (!s.readInt(srid)) return nullptr;
    }
    switch (type & 0xFF) {
        case 1: {
            double x = 0, y = 0;
            if (!s.readDouble(x) || !s.readDouble(y)) return nullptr;
            return new GeoPoint(static_cast<float>(x), static_cast<float>(y));
        }
        case 2: {
            PointSequence* seq = readPoints(s);
            return seq == nullptr ? nullptr : new GeoLine(seq);
        }
        case 3: {
            int rings = 0;
            if (!readCount(s, 4, rings)) return nullptr;
            auto* polygon = new GeoPolygon();
            for (int i = 0; i < rings; ++i) {
                PointSequence* seq = readPoints(s);
                if (seq == nullptr) {
                    delete polygon;
                    return nullptr;
                }
                if (i == 0) {
                    polygon->getPointSequence()->setArrayDouble(seq->getArrayDouble());
                    delete seq;
                } else {
                    polygon->addHole(seq);
                }
            }
            return polygon;
        }
        case 4:
        case 5:
        case 6:
        case 7: {
            int n = 0;
            if (!readCount(s, kMinWkbBytes, n)) return nullptr;
            auto* multi = static_cast<MultiGeometry*>(GeoFactory::createGeometry(type & 0xFF));
            for (int i = 0; i < n; ++i) {
                Geometry* part = readWkb(s, depth + 1);
                if (part == nullptr || s.hasError()) {
                    delete part;
                    delete multi;
                    return nullptr;
                }
                if (!multi->addGeometry(part)) delete part;
            }
            return multi;
        }
        default:
            return nullptr;
    }
}

void printLine(const std::string& message) {
    zedor::utils::logger::log(zedor::utils::logger::LEVEL_DEBUG, "tag",
                              "DataPackage,message:" + message);
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void refuse(const std::string& message) {
    zedor::utils::logger::error("tag", "DataPackage,message:" + message);
}

// What a package entry is when it is not a regular file, else empty. Looked at without opening
// it, since opening a FIFO to read waits for a writer.
std::string notAFile(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::string("unreadable: ") + std::strerror(errno);
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "a FIFO, not a file";
    return "not a regular file";
}

// Why a package that did not read cannot be opened at all (no permission, too many open files,
// an I/O error): a passing condition, not the package's damage. Empty when it opens.
std::string cannotOpen(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "";
}

// What a scan says of a package that did not read.
std::string notRead(const std::string& path) {
    if (const std::string why = cannotOpen(path); !why.empty())
        return "the package " + path + " cannot be opened (" + why + ")";
    return "the package " + path + " does not read (cut or damaged)";
}
}  // namespace

Geometry* WKBReader::readGeometry(Stream& s) {
    return readWkb(s, 0);
}

int CityBound::read(Stream& s) {
    if (!s.readStringUTF8(name)) return 0;
    float minx = 0, maxx = 0, miny = 0, maxy = 0;
    if (!s.readFloat(minx) || !s.readFloat(maxx) || !s.readFloat(miny) || !s.readFloat(maxy))
        return 0;
    bound = Bound(minx, maxx, miny, maxy);
    return s.remaining() >= 2 && s.readByte(minLevel) && s.readByte(maxLevel);
}

void CityGeos::clear() {
    for (Geometry* g : geometries) delete g;
    geometries.clear();
    minLevel = 100;
    maxLevel = -1;
    bound = Bound();
}

int CityGeos::read(Stream& s) {
    clear();
    s.setPosition(0);
    unsigned char count = 0;
    if (s.remaining() < 1 || !s.readByte(count)) return 0;
    for (int i = 0; i < count; ++i) {
        unsigned char level = 0;
        if (s.remaining() < 1 || !s.readByte(level)) {
            clear();
            return 0;
        }
        minLevel = std::min<int>(minLevel, level);
        maxLevel = std::max<int>(maxLevel, level);
        Geometry* g = WKBReader::readGeometry(s);
        geometries.push_back(g);
        if (g != nullptr && g->computeBound()) {
            g->boundComputed = true;
            bound.merge(g->bound);
        }
        if (s.hasError()) {
            clear();
            return 0;
        }
    }
    return 1;
}

Geometry* CityGeos::atLevel(int level) {
    if (geometries.empty()) return nullptr;
    level = std::clamp(level, minLevel, maxLevel);
    const size_t index = static_cast<size_t>(level - minLevel);
    // A level whose geometry the reader did not know covers nothing.
    return index < geometries.size() ? geometries[index] : nullptr;
}

int CityGeos::overlaps(const Bound& b, int level) {
    Geometry* g = atLevel(level);
    return g != nullptr && PolygonClip::geometryIntersect(*g, b) ? 1 : 0;
}

int CityGeos::isInCity(const Bound& b, int level, bool centreOnly) {
    Geometry* g = atLevel(level);
    if (g == nullptr) return 0;
    const GeoPoint centre((b.minx + b.maxx) / 2, (b.miny + b.maxy) / 2);
    if (centreOnly) return PolygonClip::geometryContains(*g, centre);
    if (!PolygonClip::geometryIntersect(*g, b)) return 0;
    if (!g->boundComputed) g->boundComputed = g->computeBound();
    if (g->boundComputed && b.contain(g->bound)) return 1;
    return PolygonClip::geometryContains(*g, centre);
}

AppInfo& AppInfo::getInstance() {
    static AppInfo instance;
    return instance;
}
AppInfo& appInfo = AppInfo::getInstance();

std::string AppInfo::getRequestPart() const {
    return platform + "-" + device + "/" + appName + "/" +
           DataManager::getInstance().getPaths()->densityName;
}

DataManager& DataManager::getInstance() {
    static DataManager instance;
    return instance;
}
DataManager& datamanager = DataManager::getInstance();

std::shared_ptr<const DataPaths> DataManager::getPaths() const {
    std::lock_guard<std::mutex> guard(pathsLock_);
    return paths_;
}

template <class Change>
void DataManager::publish(Change change) {
    std::lock_guard<std::mutex> guard(publishLock_);
    auto next = std::make_shared<DataPaths>(*getPaths());
    change(*next);
    std::shared_ptr<const DataPaths> old;
    {
        // The old snapshot is released after unlocking: its last holder may be this thread.
        std::lock_guard<std::mutex> swap(pathsLock_);
        old = std::exchange(paths_, std::move(next));
    }
}

void DataManager::setDensity(int d) {
    static const char* const names[] = {"shigh", "high", "middle", "low"};
    density = d;
    publish([&](DataPaths& p) { p.densityName = d >= 0 && d <= 3 ? names[d] : "high"; });
}

void DataManager::setEcityName(const std::string& name) {
    publish([&](DataPaths& p) { p.ecityName = name; });
}

void DataManager::clearResourcePath() {
    publish([](DataPaths& p) { p.resourcePath.clear(); });
}

int DataManager::setResourcePath(const std::string& folder) {
    if (!fileExists(folder + "/" + kResourceFile)) return 0;
    publish([&](DataPaths& p) { p.resourcePath = folder; });
    printLine("set resource path:" + folder);
    return 1;
}

Stream* DataManager::getResource(const std::string& name, bool inMemory) {
    const std::string folder = getPaths()->resourcePath;
    const std::string path = folder + "/" + kResourceFile;
    if (folder.empty() || !fileExists(path)) return nullptr;
    CompoundFile file;
    if (!file.open(path, true)) return nullptr;
    // A window would outlive the container closed below: hand out a copy either way.
    (void)inMemory;
    return file.openSubFile(name, true);
}

int DataManager::refresh(const std::string& folder, const std::string& unused) {
    return folder.empty() ? 0 : scanFolder(folder, unused);
}

int DataManager::scanFolder(const std::string& folder, const std::string&) {
    std::unique_ptr<Stream> list(getResource("city.bnd", true));
    const auto noList = [&] {
        const std::string resources = getPaths()->resourcePath;
        if (!resources.empty())
            refuse("the city list in " + resources + "/" + kResourceFile +
                   " does not read; the packages stay as they were");
        return 0;
    };
    if (!list) return noList();
    int count = 0;
    // A city record is at least 19 bytes.
    if (!list->readInt(count) || count < 0 || static_cast<unsigned>(count) > list->remaining() / 19)
        return noList();
    std::vector<CityBound> cities(count);
    std::unordered_map<std::string, int> byName;
    for (int i = 0; i < count; ++i) {
        if (!cities[i].read(*list)) return noList();
        byName[cities[i].name] = i;
    }
    std::vector<std::string> entries;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        entries.push_back(e.path().filename());
    std::sort(entries.begin(), entries.end());
    std::vector<PackageInfo> found;
    std::vector<std::string> supported, unsupported;
    for (const std::string& entry : entries) {
        const size_t dot = entry.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string ext = entry.substr(dot + 1), base = entry.substr(0, dot);
        if (ext != "vec" && ext != "idx") continue;
        auto city = byName.find(base);
        const std::string path = folder + "/" + entry;
        // One package that is not a file is named once and left out; the others still serve.
        if (const std::string why = notAFile(path); !why.empty()) {
            refuse("the package " + path + " is " + why + "; set aside");
            if (city != byName.end()) unsupported.push_back(entry);
            continue;
        }
        // Only read here: a package is opened read-only.
        CompoundFile file;
        const bool opens = file.open(path, true) == 1;
        if (city != byName.end()) {
            // A listed package that does not read stays catalogued, as every listed file does;
            // its tiles are simply not drawn from it, and it is named here so that is not silent.
            if (!opens) refuse(notRead(path));
            const CityBound& c = cities[city->second];
            found.push_back({c.minLevel, c.maxLevel, c.bound, entry});
            supported.push_back(entry);
            continue;
        }
        std::unique_ptr<Stream> bnd(opens ? file.openSubFile("city.bnd", true) : nullptr);
        std::unique_ptr<Stream> meta(opens ? file.openSubFile("city.meta", true) : nullptr);
        CityGeos geos;
        PkgMetaInfo info;
        if (!bnd || !meta || !geos.read(*bnd) || !info.read(meta.get())) {
            refuse(notRead(path) + "; set aside");
            continue;
        }
        if (byName.count(info.uniqueName) != 0) continue;
        const bool low = geos.minLevel <= 9 && geos.maxLevel <= 9;
        found.push_back({low ? 1 : 10, low ? 9 : 19, geos.bound, entry});
        supported.push_back(entry);
    }
    {
        // The new folder is published before the catalogue is unlocked: a loader that found a new
        // package name always builds its path on the new folder.
        std::lock_guard<std::recursive_mutex> guard(mutex);
        packageIndex.clear();
        packages = std::move(found);
        supportedFiles = std::move(supported);
        unsupportedFiles = std::move(unsupported);
        buildIndex();
        publish([&](DataPaths& p) { p.dataPath = folder + "/"; });
    }
    // Only now: the package cache, seeing the flag, reopens its packages under the new paths.
    refreshed = true;
    {
        std::lock_guard<std::mutex> guard(observersLock_);
        for (CatalogueObserver* o : observers_) o->catalogueChanged();
    }
    printLine("datapackage refresh data folder:" + folder);
    return 1;
}

void DataManager::addObserver(CatalogueObserver* observer) {
    std::lock_guard<std::mutex> guard(observersLock_);
    observers_.push_back(observer);
}

void DataManager::removeObserver(CatalogueObserver* observer) {
    std::lock_guard<std::mutex> guard(observersLock_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void DataManager::clear() {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    packageIndex.clear();
    packages.clear();
    publish([](DataPaths& p) { p.dataPath.clear(); });
    supportedFiles.clear();
    unsupportedFiles.clear();
}

void DataManager::buildIndex() {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    for (size_t i = 0; i < packages.size(); ++i)
        packageIndex.insert(packages[i].bound, packages[i].minLevel, packages[i].maxLevel,
                            static_cast<int>(i));
    packageIndex.build();
}

int DataManager::queryFile(std::vector<std::string>& out, const Bound& bound, int level) {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    out.clear();
    std::vector<int> ids;
    packageIndex.query(ids, bound, level);
    for (int id : ids)
        if (id >= 0 && static_cast<size_t>(id) < packages.size())
            out.push_back(packages[id].fileName);
    return out.empty() ? 0 : 1;
}

}  // namespace VodizIva
