#include "mapengine/data/download/UrlBuilder.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/http/CHttpClient.h"
#include "mapengine/framework/md5/MD5.h"

namespace VodizIva {

namespace {
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

std::string requestPart() {
    return AppInfo::getInstance().getRequestPart();
}

std::string cached(const std::string& key) {
    int n = 0;
    char* v = DBCache::getInstance()->get(key, n);
    if (v == nullptr) return "";
    std::string out(v, n);
    std::free(v);
    return out;
}

// A version text is the body up to its first zero byte.
std::string versionText(const std::string& body) {
    return body.substr(0, body.find('\0'));
}
}  // namespace

std::string RequestUrlHelper::getGeoDataUrl(const std::string& base, const std::string& layerType,
                                            int level, int x, int y) {
    const std::string t = base + "/data/" + layerType + "/" + requestPart() + "/0/" + "0";
    return format("%s/%d/%d/%d", t.c_str(), level, x, y);
}

std::string RequestUrlHelper::getDataLatestVersionUrl(const std::string& base,
                                                      const std::string& layerType) {
    return base + "/getLatestVersion/" + layerType + "/" + requestPart() + "/0/" + "0";
}

std::string RequestUrlHelper::getStyleLatestVersionUrl(const std::string& base,
                                                       const std::string& layerType, int styleId) {
    return format("%s/getLatestVersion/%s/%s/0/%s/%d", base.c_str(), layerType.c_str(),
                  requestPart().c_str(), "0", styleId);
}

std::string RequestUrlHelper::getSpecialStyleUrl(const std::string& base,
                                                 const std::string& layerType,
                                                 const std::string& styleVersion,
                                                 const std::string& digest, int styleId) {
    return format("%s/special/%s/%s/0/%s/%d/%s/%s", base.c_str(), layerType.c_str(),
                  requestPart().c_str(), "0", styleId, styleVersion.c_str(), digest.c_str());
}

UrlBuilder::UrlBuilder() : client_(std::make_unique<CHttpClient>()) {}
UrlBuilder::~UrlBuilder() = default;

std::string UrlBuilder::buildGeoURL(const NetLayerInfoEx& info, int part) {
    if (info.getType() != getBuilderType()) return "";
    init();
    return buildGeo(info, part);
}

std::string UrlBuilder::buildGeoSaveKey(const NetLayerInfoEx& info, int part) {
    return buildGeoURL(info, part) + "_" + "2";
}

std::string UrlBuilder::buildStyleURL(const NetLayerInfoEx& info, const Codes& codes) {
    if (info.getType() != getBuilderType()) return "";
    init();
    return buildStyle(codes);
}

// The client appends to what `out` holds: a body reused for the style version would otherwise
// still start with the data version.
namespace {
thread_local CHttpClient* taskClient = nullptr;
}  // namespace

UrlBuilder::TaskClientScope::TaskClientScope(CHttpClient* client) : previous_(taskClient) {
    taskClient = client;
}

UrlBuilder::TaskClientScope::~TaskClientScope() {
    taskClient = previous_;
}

bool UrlBuilder::doHttpGet(const std::string& url, std::string& out) {
    out.clear();
    CHttpClient* client = taskClient != nullptr ? taskClient : client_.get();
    if (client == taskClient) {
        // The task's conditions belong to its tiles, not to a version request.
        client->setRequestEtag("");
        client->setRequestLastModified("");
    }
    return client->Get(url, out) == 0;
}

std::string UrlBuilder::md5Hex(const std::string& text) {
    return framework::MDString(text.c_str());
}

std::string UrlBuilder::joinCodes(const Codes& codes) {
    std::string joined;
    for (const std::string& c : codes) joined += c + "|";
    return joined;
}

std::string UrlBuilder::codesDigest(const Codes& codes) {
    std::string joined = joinCodes(codes);
    joined.resize(joined.size() >= 2 ? joined.size() - 2 : 0);
    return md5Hex(joined);
}

std::string UrlBuilder::getNvMapIndex(const std::string& base, const std::string& ext, int x, int y,
                                      int level) {
    const int z = level == 19 ? 792 : 729 - level;
    const auto block = [](int n) {
        return n >= 0 ? std::to_string(n / 200) : "M" + std::to_string(-(n / 200) + 1);
    };
    const auto tile = [](int n) {
        return n >= 0 ? std::to_string(n) : "M" + std::to_string(-static_cast<long long>(n));
    };
    return base + "/" + std::to_string(z) + "/" + block(x) + "/" + block(y) + "/" + tile(x) + "_" +
           tile(y) + "." + ext;
}

int VersionedUrlBuilder::init() {
    if (ready_.load(std::memory_order_acquire)) return 1;
    std::lock_guard<std::mutex> guard(mutex_);
    if (!geometryVersion_.empty() && !styleVersion_.empty()) return 1;
    const std::string d = dataVersionUrl(), s = styleVersionUrl();
    DBCache* cache = DBCache::getInstance();
    if (cache->exists(d) && cache->exists(s)) {
        geometryVersion_ = cached(d);
        styleVersion_ = cached(s);
    }
    std::string body;
    if (doHttpGet(d, body)) {
        geometryVersion_ = versionText(body);
        cache->put(d, geometryVersion_.data(), static_cast<int>(geometryVersion_.size()));
    }
    if (doHttpGet(s, body)) {
        styleVersion_ = versionText(body);
        cache->put(s, styleVersion_.data(), static_cast<int>(styleVersion_.size()));
    }
    if (!geometryVersion_.empty() && !styleVersion_.empty())
        ready_.store(true, std::memory_order_release);
    return 1;
}

std::string VersionedUrlBuilder::buildGeoSaveKey(const NetLayerInfoEx& info, int part) {
    // The URL first: building it learns the version that the key carries.
    const std::string url = buildGeoURL(info, part);
    return url + "_" + getGeometryVersion();
}

std::string VersionedUrlBuilder::getGeometryVersion() {
    std::lock_guard<std::mutex> guard(mutex_);
    return geometryVersion_;
}

std::string VersionedUrlBuilder::getStyleVersion() {
    std::lock_guard<std::mutex> guard(mutex_);
    return styleVersion_;
}

GeoUrlBuilder::GeoUrlBuilder(std::string geoUrl, std::string styleUrl, std::string layerType,
                             int type)
    : type_(type),
      layerType_(std::move(layerType)),
      geoUrl_(std::move(geoUrl)),
      styleUrl_(std::move(styleUrl)) {}

std::string GeoUrlBuilder::dataVersionUrl() {
    return RequestUrlHelper::getDataLatestVersionUrl(geoUrl_, layerType_);
}
std::string GeoUrlBuilder::styleVersionUrl() {
    return RequestUrlHelper::getStyleLatestVersionUrl(styleUrl_, layerType_, 0);
}

std::string GeoUrlBuilder::buildGeo(const NetLayerInfoEx& info, int) {
    const int level = info.getDataLevel();
    int x = 0, y = 0;
    BoundUtil::calcNetPoint(info.getImgX(), info.getImgY(), level, x, y);
    return RequestUrlHelper::getGeoDataUrl(geoUrl_, layerType_, level, x, y);
}

std::string GeoUrlBuilder::buildStyle(const Codes& codes) {
    if (codes.empty()) return "";
    return RequestUrlHelper::getSpecialStyleUrl(styleUrl_, layerType_, getStyleVersion(),
                                                codesDigest(codes), 0);
}

const unsigned char TranfficUrlBuilder::kServiceZoom[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                            0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
const unsigned char TranfficUrlBuilder::kImageLevel[20] = {0, 0,  0,  0,  0,  0,  0,  0,  0,  0,
                                                           0, 11, 11, 13, 13, 15, 15, 16, 16, 16};

TranfficUrlBuilder::TranfficUrlBuilder(std::string base, std::string versionUrl,
                                       std::string styleUrl, std::string layerType)
    : base_(std::move(base)),
      versionUrl_(std::move(versionUrl)),
      styleUrl_(std::move(styleUrl)),
      layerType_(std::move(layerType)) {}

std::string TranfficUrlBuilder::styleVersionUrl() {
    return RequestUrlHelper::getStyleLatestVersionUrl(styleUrl_, layerType_,
                                                      DataManager::getInstance().trafficStyle);
}

std::string TranfficUrlBuilder::buildGeo(const NetLayerInfoEx& info, int part) {
    const int level = info.getDataLevel();
    if (level < 0 || level > 19) return "";
    const int z = kServiceZoom[level], v = kImageLevel[level];
    const double size = BoundUtil::tileSize(level);
    double ix = 0, iy = 0;
    BoundUtil::geo2Img(info.getImgX() * size, info.getImgY() * size, v, ix, iy);
    const char* path = part == 1 ? "/TrafficDataServer/DataServlet/flow/10000/0/%d/%d_%d_%d"
                                 : "/TrafficDataServer/DataServlet/road/10000/0/%d/%d_%d_%d";
    return base_ + format(path, z, v, static_cast<int>(ix), static_cast<int>(iy));
}

std::string TranfficUrlBuilder::buildStyle(const Codes& codes) {
    if (codes.empty()) return "";
    return RequestUrlHelper::getSpecialStyleUrl(styleUrl_, layerType_, getStyleVersion(),
                                                codesDigest(codes),
                                                DataManager::getInstance().trafficStyle);
}

std::string PictureUrlBuilder::buildGeo(const NetLayerInfoEx& info, int) {
    return getNvMapIndex(base_, ext_, info.getImgX(), info.getImgY(), info.getDataLevel());
}

std::string ECityUrlBuilder::buildGeo(const NetLayerInfoEx& info, int) {
    const std::string base =
        base_ + "/seamless1/" + DataManager::getInstance().getPaths()->ecityName + "/mappic/png";
    return getNvMapIndex(base, "jpg", info.getImgX(), info.getImgY(), info.getDataLevel());
}

std::string ECityUrlBuilder::getNvMapIndex(const std::string& base, const std::string& ext, int x,
                                           int y, int level) {
    const std::string column =
        x >= 0 ? std::to_string(x) : "M" + std::to_string(-static_cast<long long>(x));
    const std::string row =
        y < 0 ? std::to_string(-static_cast<long long>(y) - 1) : "M" + std::to_string(y + 1LL);
    return base + std::to_string(19 - level) + "/" + column + "," + row + "." + ext;
}

std::string ServiceBases::serviceAddress(const char* name) {
    std::shared_ptr<Env> env = Env::installed();
    return env ? env->serviceAddress(name) : std::string();
}

UrlConvertor& UrlConvertor::getInstance() {
    static UrlConvertor instance;
    return instance;
}

UrlConvertor::UrlConvertor(const ServiceBases& b) : builders_(256, nullptr) {
    setDefaultLayer(b.mapData + "/geometry", b.mapData + "/style", "0");
    regConvertor(new TranfficUrlBuilder(b.traffic,
                                        b.traffic + "/TrafficDataServer/DataServlet/version/10000",
                                        b.mapData + "/style", "3"));
    regConvertor(new SatelliteUrlBuilder(b.satellite));
    regConvertor(new SatelliteRoadUrlBuilder(b.imageMap));
    regConvertor(new TranficUrlBuilder(b.traffic + "/ssjt3/lkt"));
    regConvertor(new ECityUrlBuilder(b.ecity));
    regConvertor(new ImageMapUrlBuilder(b.imageMap));
}

UrlConvertor::~UrlConvertor() {
    for (UrlBuilder* b : builders_) delete b;
}

int UrlConvertor::regConvertor(UrlBuilder* builder) {
    if (builder == nullptr) return 0;
    const int type = builder->getBuilderType();
    if (type < 0 || type > 255) {
        delete builder;
        return 0;
    }
    delete builders_[type];
    builders_[type] = builder;
    return 1;
}

int UrlConvertor::setDefaultLayer(const std::string& geoUrl, const std::string& styleUrl,
                                  const std::string& layerType) {
    return regConvertor(new GeoUrlBuilder(geoUrl, styleUrl, layerType, 1));
}

int UrlConvertor::setTranficLayer(const std::string& url) {
    return regConvertor(new TranficUrlBuilder(url));
}

UrlBuilder* UrlConvertor::getBuilder(int type) {
    return type < 0 || type > 255 ? nullptr : builders_[type];
}

std::string UrlConvertor::getGeoUrl(const NetLayerInfoEx& info, int part) {
    UrlBuilder* b = getBuilder(info.getType());
    return b == nullptr ? "" : b->buildGeoURL(info, part);
}

std::string UrlConvertor::getGeoSaveKey(const NetLayerInfoEx& info, int part) {
    UrlBuilder* b = getBuilder(info.getType());
    return b == nullptr ? "" : b->buildGeoSaveKey(info, part);
}

std::string UrlConvertor::getStyleVersion(const NetLayerInfoEx& info) {
    UrlBuilder* b = getBuilder(info.getType());
    return b == nullptr ? "" : b->getStyleVersion();
}

std::string UrlConvertor::getStyleUrl(const NetLayerInfoEx& info, const UrlBuilder::Codes& codes) {
    UrlBuilder* b = getBuilder(info.getType());
    return b == nullptr ? "" : b->buildStyleURL(info, codes);
}

}  // namespace VodizIva
