#include "mapengine/data/traffic/DownLoadTranfficTask.h"

#include <memory>

#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/geometry/PointSequence.h"
#include "mapengine/framework/http/CHttpClient.h"
#include "mapengine/framework/io/Stream.h"

namespace VodizIva {

namespace {

void freeRoads(std::vector<Feature*>& roads) {
    for (Feature* f : roads) delete f;
    roads.clear();
}

// Bytes of one road point: two int32 and two bytes.
constexpr unsigned kPointBytes = 10;

}  // namespace

int DownLoadTranfficTask::getTranfficRoad(Stream& s, std::vector<Feature*>& roads) {
    freeRoads(roads);
    s.clearError();
    s.setPosition(0);
    short count = 0;
    if (s.remaining() < 2 || !s.readShort(count) || count < 0) return 0;
    const int level = info.getDataLevel();
    const unsigned offset = TranfficUrlBuilder::getOffset(level);
    for (int i = 0; i < count; ++i) {
        short ignored = 0, points = 0;
        // A negative point count is a corrupt road, not an empty one: the payload is refused.
        if (!s.readShort(ignored) || !s.readShort(points) || points < 0 ||
            unsigned(points) > s.remaining() / kPointBytes) {
            freeRoads(roads);
            return 0;
        }
        auto road = std::make_unique<Feature>();
        auto* a = new Attribute();
        a->id = unsigned(i);
        a->ints[0] = a->ints[1] = a->ints[2] = a->ints[3] = level;
        road->setAttribute(a);
        PointSequence* seq = PointSequence::createDefaultSeq();
        road->geometry = new GeoLine(seq);
        for (int p = 0; p < points; ++p) {
            int x = 0, y = 0;
            unsigned char angle = 0, percent = 0;
            if (!s.readInt(x) || !s.readInt(y) || !s.readByte(angle) || !s.readByte(percent)) {
                freeRoads(roads);
                return 0;
            }
            double px = x * 0.1, py = y * 0.1;
            if (offset != 0) {
                if (angle == 255 && percent == 255) continue;
                const double d = offset * percent * 0.01;
                px += TranfficUrlBuilder::angleCos[angle] * d;
                py += TranfficUrlBuilder::angleSin[angle] * d;
            }
            seq->add(px, py);
        }
        if (seq->size() >= 2) roads.push_back(road.release());
    }
    if (s.hasError()) {
        freeRoads(roads);
        return 0;
    }
    return 1;
}

int DownLoadTranfficTask::getTranfficFlow(Stream& s, std::vector<unsigned char>& flows) {
    flows.clear();
    s.clearError();
    s.setPosition(0);
    short count = 0;
    if (s.remaining() < 2 || !s.readShort(count) || count < 0) return 0;
    if (unsigned(count) > s.remaining()) return 0;
    flows.resize(size_t(count));
    if (count > 0 && s.readBytes(flows.data(), unsigned(count)) != unsigned(count)) {
        flows.clear();
        return 0;
    }
    return 1;
}

void DownLoadTranfficTask::matchRoadFlow(std::vector<Feature*>& roads,
                                         const std::vector<unsigned char>& flows) {
    for (Feature* road : roads) {
        if (road->attribute == nullptr) continue;
        const unsigned id = road->attribute->id;
        const int code = id < flows.size() ? flows[id] : 0;
        road->attribute->name = TranfficUrlBuilder::getLayerCode(code);
    }
}

int DownLoadTranfficTask::real_run() {
    auto* geo = dynamic_cast<GeoDownLoadResult*>(result);
    if (info.getDataLevel() <= 10) {
        if (geo == nullptr) return 0;
        deleteLayers(geo->layers);
        geo->imageBytes.clear();
        return 1;
    }
    GeometryPackage* pkg = package2 != nullptr ? package2 : package;
    UrlConvertor& urls = UrlConvertor::getInstance();
    const std::string url = urls.getGeoUrl(info, 0);
    const std::string key = urls.getGeoSaveKey(info, 0);
    const std::string styleVersion = urls.getStyleVersion(info);
    if (url.empty() || pkg == nullptr) return 0;
    std::string payload;
    if (!readCache(key, payload)) {
        CHttpClient* client = http.load();
        if (client == nullptr) return 0;
        pkg->prepareDownLoad(url);
        if (!readCache(key, payload)) {
            // Road geometry is kept for good under its versioned key: no validators, so a flow
            // record's If-None-Match left on this client cannot turn the reply into a 304.
            client->setRequestLastModified("");
            client->setRequestEtag("");
            VectorStream body;
            if (!doHttpGet(url, body)) {
                pkg->releaseDownLoad(url);
                return 0;
            }
            payload = body.data();
            DBCache::getInstance()->put(key, payload.data(), int(payload.size()));
        }
        pkg->releaseDownLoad(url);
    }
    VectorStream stream;
    stream.setData(payload);
    std::vector<Feature*> roads;
    if (!getTranfficRoad(stream, roads)) {
        freeRoads(roads);
        // Roads are kept for good under their versioned key: one reply that does not decode
        // would fail the tile until the version changes. The next request fetches it anew.
        DBCache::getInstance()->remove(key.data(), int(key.size()));
        return 0;
    }
    if (geo == nullptr) {
        freeRoads(roads);
        return 0;
    }
    deleteLayers(geo->layers);
    geo->imageBytes.clear();
    if (roads.empty()) return 1;
    auto* layer = new GeometryLayer();
    layer->features = roads;
    geo->layers.push_back(layer);

    VectorStream flowPayload;
    std::vector<unsigned char> flows;
    if (!downLoadDataToCache(urls.getGeoUrl(info, 1), urls.getGeoSaveKey(info, 1), flowPayload) ||
        !getTranfficFlow(flowPayload, flows)) {
        deleteLayers(geo->layers);
        return 0;
    }
    matchRoadFlow(layer->features, flows);
    clipAndStyle(pkg, geo->layers, styleVersion);
    return 1;
}

}  // namespace VodizIva
