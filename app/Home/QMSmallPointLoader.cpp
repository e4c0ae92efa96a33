#include "app/Home/QMSmallPointLoader.h"

#include <cstdio>
#include <unordered_set>

#include "Common/Util/QMStringExtensions.h"
#include "platform/net/Request.h"

namespace {

bool overlap(const ns::Rect& a, const ns::Rect& b) {
    return !a.intersection(b).isEmpty();
}

std::string batchDocument(const std::string& keyword, const std::optional<std::string>& city,
                          const std::optional<std::string>& qid) {
    if (city && qid) return R"({"label":"0", "m":")" + *city + R"(","qid":")" + *qid + R"("})";
    const std::string kw = keyword == kPetrolOtherKeyword ? kPetrolAllKeyword : keyword;
    return R"({"kw":")" + kw + R"(","cb":"_"})";
}

}  // namespace

QMSmallPointLoader::QMSmallPointLoader() = default;

QMSmallPointLoader::~QMSmallPointLoader() {
    delegate_.reset();
    *alive_ = false;
    removeAllSmallPoints();
}

std::string QMSmallPointLoader::tileURL(const QMTileMetaData& tile,
                                        const std::string& escapedDocument, bool mapStore) {
    if (!mapStore)
        return smallPointServiceHost() + "/seamless1/0/" + escapedDocument + "/" + tile.path() +
               ".JS?";
    const NVMMapRect r = tile.mapRect();
    char bounds[160];
    std::snprintf(bounds, sizeof bounds, "%f,%f,%f,%f", r.origin.x, r.origin.y,
                  r.origin.x + r.size.width, r.origin.y + r.size.height);
    return mapStoreServiceHost() + "/MapstoreServer/qengine?level=" + std::to_string(tile.level()) +
           "&bounds=" + bounds + "&appjson=" + escapedDocument + "&output=json";
}

void QMSmallPointLoader::cancelRequest(Entry& entry) {
    // The callbacks stay: one may be running now, and a request no entry holds is ignored.
    if (entry.request && !entry.finished) entry.request->cancel();
}

void QMSmallPointLoader::loadSmallPointsForTiles(
    const std::vector<std::shared_ptr<QMTileMetaData>>& tiles, const std::string& keyword,
    const std::optional<std::string>& city, const std::optional<std::string>& qid) {
    QMTileMetaDataSet wanted;
    for (const auto& t : tiles)
        if (t) wanted.insert(*t);

    // A running request is asked again rather than trusted to a batch it no longer belongs to.
    std::vector<std::shared_ptr<QMTileMetaData>> stale;
    for (auto& [tile, entry] : entries_)
        if (!entry.finished || !wanted.count(tile)) stale.push_back(entry.tile);
    for (const auto& tile : stale) {
        cancelRequest(entries_.at(*tile));
        removeSmallPointsFromTileMeta(*tile);
    }

    keyword_ = keyword;
    pending_.clear();
    // Points of tiles kept from earlier batches are still on the map: they count for this
    // batch, so it does not report failure while they show.
    batchTotal_ = 0;
    for (const auto& [tile, entry] : entries_)
        if (entry.points) batchTotal_ += int64_t(entry.points->size());

    const bool mapStore = city.has_value() && qid.has_value();
    const std::string document =
        stringByAddingPercentEscapesUsingEncoding(batchDocument(keyword, city, qid));
    bool started = false;
    for (const auto& tile : tiles) {
        if (!tile || entries_.count(*tile)) continue;
        pending_.insert(*tile);
        startRequest(tile, document, mapStore);
        started = true;
    }
    // Every tile was already answered: the batch ends here, and says so once.
    if (!started) tileHandled(QMTileMetaData(), true, std::nullopt);
}

void QMSmallPointLoader::startRequest(const std::shared_ptr<QMTileMetaData>& tile,
                                      const std::string& document, bool mapStore) {
    auto request = net::Request::create(tileURL(*tile, document, mapStore));
    request->setTimeout(kSmallPointTimeoutSeconds);
    request->setDefaultResponseCharset(net::kGb18030);
    std::weak_ptr<bool> alive = alive_;
    request->setFinished([this, alive](net::Request& r) {
        if (alive.lock()) requestFinished(r.shared_from_this());
    });
    request->setFailed([this, alive](net::Request& r) {
        if (alive.lock()) requestFailed(r.shared_from_this());
    });
    entries_[*tile] = Entry{tile, request, false, std::nullopt};
    request->start();
}

QMSmallPointLoader::Entry* QMSmallPointLoader::entryOf(
    const std::shared_ptr<net::Request>& request) {
    for (auto& [tile, entry] : entries_)
        if (entry.request == request) return &entry;
    return nullptr;
}

void QMSmallPointLoader::requestFinished(const std::shared_ptr<net::Request>& request) {
    Entry* entry = entryOf(request);
    if (!entry) return;
    if (request->status() != 200) return requestFailed(request);
    const std::shared_ptr<QMTileMetaData> tile = entry->tile;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->smallPointLoaderShouldAddSmallPointsForTile(*this, *tile)) {
        entries_.erase(*tile);
        return tileHandled(*tile, true, std::nullopt);
    }
    entry->finished = true;
    const SmallPointList parsed = parseSmallPointReply(request->responseString(), tile, true);
    if (delegate)
        for (const auto& p : parsed) delegate->smallPointLoaderDidLoadSmallPoint(*this, p, *tile);
    SmallPointList filtered = filterWithSourcePoints(parsed, *tile);
    batchTotal_ += int64_t(filtered.size());
    if (batchTotal_ > 0 && (delegate = delegate_.lock()))
        delegate->smallPointLoaderDidLoadSmallPoints(*this, filtered, *tile);
    if (Entry* still = entryOf(request)) still->points = std::move(filtered);
    tileHandled(*tile, true, std::nullopt);
}

void QMSmallPointLoader::requestFailed(const std::shared_ptr<net::Request>& request) {
    Entry* entry = entryOf(request);
    if (!entry) return;
    // Kept as finished so that the tile is not asked again while it stays in view.
    entry->finished = true;
    const std::shared_ptr<QMTileMetaData> tile = entry->tile;
    tileHandled(*tile, false, request->error());
}

void QMSmallPointLoader::tileHandled(const QMTileMetaData& tile, bool replied,
                                     const std::optional<ns::Error>& error) {
    pending_.erase(tile);
    if (!pending_.empty()) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // A batch with points on the map ends with the end message, also when its last tile
    // failed: the screen would otherwise never learn that loading is over.
    if (batchTotal_ > 0) return delegate->smallPointLoaderDidEndLoadSmallPoints(*this);
    if (replied)
        delegate->smallPointLoaderDidFailedLoad(
            *this, ns::Error(kSmallPointErrorDomain, kSmallPointNothingFound));
    else
        delegate->smallPointLoaderDidFailedLoad(*this, error);
}

SmallPointList QMSmallPointLoader::filterWithSourcePoints(const SmallPointList& points,
                                                          const QMTileMetaData& tile) {
    SmallPointList brand;
    for (const auto& p : points)
        if (keyword_ != kPetrolOtherKeyword ||
            petrolBrandOfTitle(p->pointTitle) == PetrolBrand::kOther)
            brand.push_back(p);

    // Only a point that stays on the map hides its neighbours: a hidden one leaves room.
    SmallPointList kept;
    auto delegate = delegate_.lock();
    std::vector<bool> hidden(brand.size(), false);
    for (size_t i = 0; i < brand.size(); ++i) {
        if (hidden[i]) continue;
        kept.push_back(brand[i]);
        if (!delegate) continue;
        const ns::Rect mine = delegate->pointsize(*this, *brand[i]);
        for (size_t j = i + 1; j < brand.size(); ++j)
            if (!hidden[j] && overlap(mine, delegate->pointsize(*this, *brand[j])))
                hidden[j] = true;
    }

    SmallPointList saved;
    std::unordered_set<std::string> savedIds;
    for (const auto& s : savedPois_)
        if (s && s->coordinate &&
            NVMMapRectContainsPoint(tile.mapRect(), {s->coordinate->x(), s->coordinate->y()})) {
            saved.push_back(s);
            savedIds.insert(s->dataId);
        }
    SmallPointList result;
    for (const auto& p : kept)
        if (!savedIds.count(p->dataId)) result.push_back(p);
    result.insert(result.end(), saved.begin(), saved.end());
    return result;
}

void QMSmallPointLoader::removeSmallPointsFromTileMeta(const QMTileMetaData& tile) {
    auto it = entries_.find(tile);
    if (it == entries_.end()) return;
    Entry entry = std::move(it->second);
    entries_.erase(it);
    cancelRequest(entry);
    if (auto delegate = delegate_.lock())
        delegate->smallPointLoaderDidRemoveSmallPoints(*this, entry.points, *entry.tile);
}

void QMSmallPointLoader::removeAllSmallPoints() {
    Table entries;
    entries.swap(entries_);
    pending_.clear();
    for (auto& [tile, entry] : entries) {
        cancelRequest(entry);
        if (auto delegate = delegate_.lock())
            delegate->smallPointLoaderDidRemoveSmallPoints(*this, entry.points, *entry.tile);
    }
}

SmallPointList QMSmallPointLoader::createUnionArray(const SmallPointList& a,
                                                    const SmallPointList& b) {
    std::unordered_set<std::string> ids;
    for (const auto& p : b) ids.insert(p->dataId);
    SmallPointList out;
    for (const auto& p : a)
        if (!ids.count(p->dataId)) out.push_back(p);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}
