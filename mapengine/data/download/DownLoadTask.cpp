#include "mapengine/data/download/DownLoadTask.h"

#include <cstdlib>
#include <set>

#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/layer/TilePackage.h"
#include "mapengine/data/traffic/DownLoadTranfficTask.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/http/CHttpClient.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/utility/core/System.h"
#include "mapengine/utility/core/Thread.h"
#include "mapengine/utility/core/TimeCheck.h"
#include "mapengine/utility/utils/StringOpt.h"

namespace VodizIva {

namespace {

std::atomic<int> nextTaskId{1};

}  // namespace

void release_data(void* client) {
    delete static_cast<CHttpClient*>(client);
}

zedor::core::AutoPtr<zedor::core::Thread> NetThreadFactory::createThread() {
    zedor::core::AutoPtr<zedor::core::Thread> t(new zedor::core::Thread());
    t->threadData = new CHttpClient();
    t->threadDataRelease = &release_data;
    return t;
}

DownLoadTask::DownLoadTask(mapengine::DataReceivedNotify* n, DownLoadResult* r)
    : taskId(nextTaskId.fetch_add(1)), notify(n), result(r) {}

DownLoadTask::~DownLoadTask() = default;

int DownLoadTask::cancel() {
    cancelled = true;
    if (CHttpClient* c = http.load()) c->cancel(taskId);
    return 1;
}

void DownLoadTask::finish(int state) {
    if (result != nullptr) result->state = state;
    // Before the notice, so that the pass it wakes sees this task out of flight.
    finished = true;
    if (notify != nullptr) notify->notifyDataRecived();
}

void DownLoadTask::run(zedor::core::Thread* thread) {
    if (cancelled) {
        finish(mapengine::TileResult::STATE_CANCELLED);
        return;
    }
    framework::TimeCheck check("DownloadTask");
    if (http.load() == nullptr && thread != nullptr && thread->threadData != nullptr)
        http = static_cast<CHttpClient*>(thread->threadData);
    CHttpClient* client = http.load();
    if (client != nullptr) {
        client->cancelMark = 0;
        client->setRunningTaskId(taskId);
        // A cancel that came while the client was being taken still stops this transfer.
        if (cancelled) client->cancel(taskId);
    }
    const auto disarm = [&] {
        if (client != nullptr) {
            client->cancelMark = 0;
            client->runningTaskId = 0;
            client->cancelCheck = false;
        }
    };
    const UrlBuilder::TaskClientScope versionRequests(client);
    if (before_run() == 0) {
        disarm();
        finish(mapengine::TileResult::STATE_CANCELLED);
        return;
    }
    const int outcome = real_run();
    disarm();
    if (outcome == 1) {
        finish(mapengine::TileResult::STATE_DONE);
        after_run();
    } else if (outcome == kReadFromPackages && !cancelled) {
        http = nullptr;
        // The local-load worker may run it at once: nothing of the task is touched after this.
        if (package->readFromPackages(zedor::core::AutoPtr<DownLoadTask>(this)) == 1) return;
        finish(mapengine::TileResult::STATE_CANCELLED);
    } else {
        finish(mapengine::TileResult::STATE_CANCELLED);
    }
    http = nullptr;
}

int DownLoadTask::doHttpGet(const std::string& url, VectorStream& out) {
    CHttpClient* client = http.load();
    if (client == nullptr || url.empty()) return 0;
    std::string body;
    if (client->Get(url, body) != 0) return 0;
    out.setData(body);
    return 1;
}

int DownLoadTask::downLoadDataToCache(const std::string& url, const std::string& key,
                                      VectorStream& out) {
    std::string record;
    const bool found = readCache(key, record);
    if (result != nullptr) {
        result->changed = result->expireTime != 0;
        result->expireTime = 0;
    }
    const int type = info.getType();
    if (found && !record.empty()) {
        VectorStream s;
        s.setData(record);
        s.setPosition(0);
        int length = 0;
        std::string payload;
        if (s.readInt(length) && length >= 0 && unsigned(length) <= s.remaining()) {
            payload.resize(size_t(length));
            if (length > 0) s.readBytes(payload.data(), unsigned(length));
            long long e = 0;
            std::string lm, et;
            if (s.readLong(e) && s.readStringUTF8(lm) && s.readStringUTF8(et)) {
                out.setData(payload);
                expiry = e, lastModified = lm, etag = et;
                const long long now = zedor::core::System::currentTimeMillis();
                const bool traffic = type == 4 || type == 8;
                if (e > now && (!traffic || e - now <= 299999)) {
                    if (result != nullptr) {
                        result->changed = result->expireTime != e;
                        result->expireTime = e;
                    }
                    return 1;
                }
            }
        }
    }
    CHttpClient* client = http.load();
    if (client == nullptr) return 0;
    client->setRequestLastModified(lastModified);
    client->setRequestEtag(etag);
    const int ok = doHttpGet(url, out);
    if (!ok && client->statusCode != 304) return 0;
    saveToDB(key, out.data());
    if (result != nullptr) {
        result->changed = result->expireTime != expiry;
        result->expireTime = expiry;
    }
    return 1;
}

void DownLoadTask::saveToDB(const std::string& key, const std::string& payload) {
    CHttpClient* client = http.load();
    const long long now = zedor::core::System::currentTimeMillis();
    long long e = now + 30000;
    if (client != nullptr) {
        const std::string expires = client->getResponseExpires();
        if (expires.empty()) {
            const long long maxAge = client->getResponseMaxAge();
            e = maxAge == 0 ? now + 30000 : now + maxAge * 1000;
        } else {
            e = StringOpt::conv_httptime_to_local(expires);
        }
        lastModified = client->getResponseLastModified();
        etag = client->getResponseEtag();
    }
    expiry = StringOpt::get_suitable_expires(info.getType(), e);
    VectorStream s;
    s.writeInt(int(payload.size()));
    s.writeBytes(payload.data(), unsigned(payload.size()));
    s.writeLong(expiry);
    s.writeStringUTF8(lastModified);
    s.writeStringUTF8(etag);
    DBCache::getInstance()->put(key, s.data().data(), int(s.data().size()));
}

bool DownLoadTask::readCache(const std::string& key, std::string& out) {
    int n = 0;
    char* v = DBCache::getInstance()->get(key, n);
    if (v == nullptr) return false;
    out.assign(v, size_t(n));
    std::free(v);
    return true;
}

void DownLoadTask::clipAndStyle(GeometryPackage* pkg, std::vector<GeometryLayer*>& layers,
                                const std::string& styleVersion) {
    pkg->clipFeatures(layers, tileBound());
    style(pkg, layers, styleVersion);
}

Bound DownLoadTask::tileBound() const {
    Bound bound;
    BoundUtil::calcBound(bound, info.getImgX(), info.getImgY(), info.getDataLevel());
    return bound;
}

void DownLoadTask::style(GeometryPackage* pkg, std::vector<GeometryLayer*>& layers,
                         const std::string& styleVersion) {
    pkg->lock();
    std::set<Feature*> missing;
    pkg->getSymbolizerLocalEx(info, layers, missing, styleVersion);
    if (!missing.empty()) {
        UrlBuilder::Codes codes;
        for (Feature* f : missing) {
            codes.insert(f->attribute->name);
            codes.insert(f->attribute->name + "_b");
        }
        pkg->getSymbolizerNetSpeEx(info, layers, missing,
                                   UrlConvertor::getInstance().getStyleUrl(info, codes),
                                   styleVersion);
    }
    pkg->unLock();
}

int DownLoadGeoTask::real_run() {
    if (!fromPackages_) return download();
    auto* geo = dynamic_cast<GeoDownLoadResult*>(result);
    if (geo == nullptr || package == nullptr) return 0;
    if (package->queryGeometryOverlapping(geo->layers, geo->imageBytes, info, this) == 1) return 1;
    deleteLayers(geo->layers);
    return 0;
}

int DownLoadGeoTask::download() {
    UrlConvertor& urls = UrlConvertor::getInstance();
    const std::string url = urls.getGeoUrl(info, 0);
    const std::string key = urls.getGeoSaveKey(info, 0);
    const std::string styleVersion = urls.getStyleVersion(info);
    if (url.empty() || package == nullptr) return 0;
    std::string payload;
    bool have = readCache(key, payload);
    if (!have) {
        package->prepareDownLoad(url);
        have = readCache(key, payload);
        if (!have) {
            std::unique_ptr<CHttpClient> own;
            if (http.load() == nullptr) {
                own = std::make_unique<CHttpClient>();
                http = own.get();
            }
            CHttpClient* client = http.load();
            // Vector data carries no validators: a record's If-None-Match left on this worker's
            // client would turn the reply into a 304.
            client->setRequestLastModified("");
            client->setRequestEtag("");
            VectorStream body;
            const int ok = doHttpGet(url, body);
            const long status = client->statusCode;
            if (own) http = nullptr;
            if (!ok && status != 404) {
                package->releaseDownLoad(url);
                // No answer from the service (a 404 is one: it has nothing there).
                if (info.getType() != 1 || isCancel() || package->mayHoldTile(info) != 1) return 0;
                fromPackages_ = true;
                return kReadFromPackages;
            }
            if (ok) {
                payload = body.data();
            } else {
                VectorStream empty;
                TileInfo().write(empty);
                payload = empty.data();
            }
            DBCache::getInstance()->put(key, payload.data(), int(payload.size()));
            have = true;
        }
        // Released whether this task downloaded or found the data after waiting, so that a
        // later task for the same URL does not wait for ever.
        package->releaseDownLoad(url);
    }
    auto* geo = dynamic_cast<GeoDownLoadResult*>(result);
    if (geo == nullptr) return 0;
    deleteLayers(geo->layers);
    geo->imageBytes.clear();
    if (!decode(payload, key, *geo)) {
        deleteLayers(geo->layers);
        geo->imageBytes.clear();
        // A payload that does not decode is not kept for good: the next request fetches it anew.
        DBCache::getInstance()->remove(key.data(), int(key.size()));
        return 0;
    }
    style(package, geo->layers, styleVersion);
    return 1;
}

bool DownLoadGeoTask::decode(const std::string& payload, const std::string& key,
                             GeoDownLoadResult& geo) {
    // The tiles drawn from one service tile decode it once between them.
    if (BoundUtil::netShift(info.getDataLevel()) > 0) {
        const auto decoded = package->decodedPayloads().get(key, payload);
        if (!decoded) return false;
        package->clipFeaturesFrom(*decoded, tileBound(), geo.layers);
        geo.imageBytes = decoded->image;
        // Kept while more tiles wait: once a view has its tiles, the memory goes back.
        if (package->downloadsWaiting() == 0) package->decodedPayloads().clear();
        return true;
    }
    if (TilePackage::loadPayload(payload, geo.layers, geo.imageBytes) != 1) return false;
    package->clipFeatures(geo.layers, tileBound());
    return true;
}

int DownLoadImageTask::real_run() {
    UrlConvertor& urls = UrlConvertor::getInstance();
    const std::string url = urls.getGeoUrl(info, 0);
    const std::string key = urls.getGeoSaveKey(info, 0);
    lastModified.clear();
    etag.clear();
    expiry = 0;
    VectorStream payload;
    if (!downLoadDataToCache(url, key, payload)) return 0;
    if (result == nullptr) return 0;
    if (auto* image = dynamic_cast<ImageDownLoadResult*>(result))
        image->imageBytes = payload.data();
    else if (auto* geo = dynamic_cast<GeoDownLoadResult*>(result))
        geo->imageBytes = payload.data();
    return 1;
}

int LoadLocalDataTask::real_run() {
    auto* geo = dynamic_cast<GeoDownLoadResult*>(result);
    if (geo == nullptr || package == nullptr) return 0;
    if (package->queryGeometry(geo->layers, geo->imageBytes, info, this) == 1) return 1;
    deleteLayers(geo->layers);
    return 0;
}

DownLoadTask* DownLoadTaskFactory::getDownLoadTask(const vodiziva::engine::model::Tile& tile,
                                                   GeometryPackage* package,
                                                   mapengine::DataReceivedNotify* notify,
                                                   DownLoadResult* result) {
    DownLoadTask* task = nullptr;
    const int type = tile.getType();
    if (type >= 2 && type <= 6) {
        task = new DownLoadImageTask(notify, result);
    } else if (type == 8) {
        auto* traffic = new DownLoadTranfficTask(notify, result);
        traffic->package2 = package;
        task = traffic;
    } else if (type == 1 && package != nullptr) {
        const int level = tile.getLevel();
        const double s = BoundUtil::tileSize(level + 1);
        Bound b(float(tile.getImageX() * s), float(tile.getImageX() * s + s),
                float(tile.getImageY() * s), float(tile.getImageY() * s + s));
        if (package->canGetFromPkg(b, level + 1, level + 1, true) == 1)
            task = new LoadLocalDataTask(notify, result);
    }
    if (task == nullptr) task = new DownLoadGeoTask(notify, result);
    task->package = package;
    task->info = tile;
    return task;
}

}  // namespace VodizIva
