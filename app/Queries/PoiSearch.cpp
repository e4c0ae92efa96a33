#include "app/Queries/PoiSearch.h"

#include <algorithm>
#include <cstdio>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Query/CMEngineQuery.h"
#include "Common/Query/NetworkActivity.h"
#include "Common/Query/QMEngineError.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/ReplyValues.h"

using namespace replyvalue;

namespace {

std::string format(const char* fmt, auto... args) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    return std::string(buf, size_t(std::max(0, std::min(n, int(sizeof buf) - 1))));
}

}  // namespace

PoiSearch::~PoiSearch() {
    cancel();
}

void PoiSearch::startQuery() {
    moblog_ = false;
    queryWithMoveSearch(false);
}

void PoiSearch::startQueryHasMoblog(bool moblog) {
    moblog_ = moblog;
    queryWithMoveSearch(false);
}

void PoiSearch::startMoveQuery() {
    moblog_ = false;
    queryWithMoveSearch(true);
}

std::string PoiSearch::urlWithMoveSearch(bool move) const {
    std::optional<std::string> what, range;
    switch (type) {
        case 0:
            what = "keyword:" + escape(keyword);
            if (bound) {
                range = format("bound:%f,%f,%f,%f:%d", bound->minX(), bound->minY(), bound->maxX(),
                               bound->maxY(), boundFlag);
            } else if (!city.empty()) {
                range = "city:" + escape(city);
            }
            break;
        case 1:
            what = "keyword:" + escape(keyword);
            if (center) {
                range = format("center:%f,%f:2000", center->x(), center->y());
            } else if (!dataId.empty()) {
                range = "id:" + dataId + ":2000";
            }
            break;
        case 2:
            what = "id:" + dataId;
            break;
        default:
            throw ns::Exception("NSInvalidArgumentException",
                                "Not a valid type: " + std::to_string(type));
    }
    std::string url = ServerHosts::apiEngineHost() + "/engine/api/search/json?";
    if (range) url += "range=" + *range + "&";
    if (what) url += "what=" + *what + "&";
    if (level > 0) url += "level=" + std::to_string(level) + "&";
    url += "choicely=" + std::to_string(choicely) + "&";
    url += "locationsort=" + std::to_string(location_sort) + "&";
    url += format("pageinfo=%u,%u&submittime=%d", pageNum, numPerPage, move ? 1 : 0);
    if (moblog_) {
        url += "&moblog=d:" + UIDeviceExtension::keychainUDID() +
               ",u:" + UIApplicationExtension::UVID() + ",pd:" +
               QMJsonText(QMJsonMember(UIApplicationExtension::environments(), "_product.id"))
                   .value_or("");
    }
    return stringByAddingPercentEscapesUsingEncoding(url);
}

void PoiSearch::queryWithMoveSearch(bool move) {
    move_ = move;
    cancel();
    request_ = net::Request::create(urlWithMoveSearch(move));
    request_->setTimeout(20);
    request_->setDefaultResponseCharset(net::kUtf8);
    request_->setFinished([this](net::Request& r) { didFinishRequest(r); });
    request_->setFailed([this](net::Request& r) { didFailRequest(r); });
    request_->start();
    NetworkActivity::show();
    indicatorShown_ = true;
}

void PoiSearch::cancel() {
    if (request_) {
        request_->setFinished({});
        request_->setFailed({});
        request_->cancel();
        request_.reset();
    }
    hideIndicator();
}

void PoiSearch::hideIndicator() {
    if (!indicatorShown_) return;
    indicatorShown_ = false;
    NetworkActivity::hide();
}

void PoiSearch::didFinishRequest(net::Request& request) {
    hideIndicator();
    if (&request != request_.get()) return;
    // The delegate may start again from inside its message: the finished request is let go
    // first, and kept alive only until this returns.
    const auto keep = std::move(request_);
    if (request.status() != 200) {
        handleError(ns::Error(kCMHttpErrorDomain, request.status()));
        return;
    }
    const auto body = request.responseString();
    handleJson(body ? JSONObject(*body) : std::nullopt);
}

void PoiSearch::didFailRequest(net::Request& request) {
    hideIndicator();
    if (&request != request_.get()) return;
    const auto keep = std::move(request_);
    handleError(request.error().value_or(ns::Error(kCMQueryErrorDomain, 0)));
}

void PoiSearch::handleError(const ns::Error& error) {
    if (auto d = delegate.lock(); d && d->answersError()) d->poiSearchWithError(*this, error, {});
}

void PoiSearch::handleJson(const std::optional<Json::Value>& json) {
    auto d = delegate.lock();
    if (!d || !d->answersResult()) return;
    auto page = parseResultFromJson(json);
    if (json && text(*json, "status") == "error") {
        // A reply that says "error" without saying which still fails: it gets an error of its
        // own rather than reaching the delegate as nothing.
        const QMEngineError engineError = engineErrorFromJSON(json).value_or(
            QMEngineError(kPoiSearchUnknownEngineErrorId, std::nullopt));
        ns::Dictionary info(Json::objectValue);
        const Json::Value& response = QMJsonMember(*json, "response");
        info[kPoiSearchErrorUserInfoResultKey] =
            page && response.isObject() ? response : Json::Value(Json::objectValue);
        if (d->answersError())
            d->poiSearchWithError(*this, engineError.errorWithUserInfo(info), std::move(page));
        return;
    }
    d->poiSearchWithResult(*this, std::move(page));
}

std::shared_ptr<PoiQueryResult> PoiSearch::parseResultFromJson(
    const std::optional<Json::Value>& json) {
    if (!json) return nullptr;
    const Json::Value& r = QMJsonMember(*json, "response");
    if (!r.isObject()) return nullptr;
    auto page = std::make_shared<PoiQueryResult>();
    page->search = weak_from_this().lock();
    page->status = text(*json, "status");
    if (const Json::Value& opt = QMJsonMember(r, "categoryopt"); !opt.isNull()) {
        page->cityalias = text(opt, "cityalias");
        page->cityqid = text(opt, "qid");
        page->isCategoryOpt = flag(opt, "iscategory");
    }
    if (const Json::Value& xy = QMJsonMember(r, "centerxy"); xy.isObject()) {
        page->category_search_center = std::make_shared<Coord>(real(xy, "x"), real(xy, "y"));
    } else {
        const std::string txt = text(QMJsonMember(QMJsonMember(r, "centerpoint"), "point"), "txt");
        const auto parts = split(txt, ',');
        if (parts.size() >= 3)
            page->category_search_center =
                std::make_shared<Coord>(doubleOf(parts[0]), doubleOf(parts[1]));
    }
    const Json::Value& data = QMJsonMember(r, "data");
    page->chosen = flag(data, "chosen");
    page->resultId = integer(data, "id");
    page->currentPage = integer32(data, "curpage");
    page->pageCount = integer32(data, "pagecount");
    page->resultCount = integer32(data, "resultcount");
    if (page->currentPage > page->pageCount) page->currentPage = page->pageCount;
    const auto items = elements(QMJsonMember(data, "feature"));
    // A page lists a handful of places; a reply with more is cut to what a page can show.
    const size_t kept = std::min(items.size(), kMaxPoiFeaturesPerPage);
    page->features.reserve(kept);
    for (size_t i = 0; i < kept; ++i)
        page->features.push_back(std::make_shared<PoiFeature>(*items[i]));
    if (const Json::Value& through = QMJsonMember(r, "through"); !through.isNull()) {
        page->throughCity = text(through, "city");
        page->throughLevel = integer32(through, "level");
        const std::string xy = text(through, "centerxy");
        if (const auto parts = split(xy, ','); parts.size() == 2)
            page->throughCityCenter =
                std::make_shared<Coord>(doubleOf(parts[0]), doubleOf(parts[1]));
    }
    if (const Json::Value& t = QMJsonMember(r, "traffic"); !t.isNull()) {
        page->trafficStart = text(QMJsonMember(t, "start"), "name");
        page->trafficEnd = text(QMJsonMember(t, "end"), "name");
        page->trafficBusCity = text(QMJsonMember(t, "bus"), "city");
        page->trafficNavCity = text(QMJsonMember(t, "nav"), "city");
    }
    if (const Json::Value& pi = QMJsonMember(r, "pointinfo"); !pi.isNull()) {
        auto info = std::make_shared<PoiSearchPointInfo>();
        info->level = integer32(pi, "level");
        info->count = integer32(pi, "countincity");
        info->smallPoint = flag(pi, "smallpoint");
        info->category = flag(pi, "iscategory");
        page->pointInfo = std::move(info);
    }
    if (!keyword.empty()) {
        page->keyword = keyword;
    } else if (!page->features.empty()) {
        page->keyword = page->features.front()->caption;
    }
    return page;
}

std::string PoiDetailQuery::url() const {
    const auto id = feature ? feature->fullDataId() : std::nullopt;
    if (!feature) return {};
    return ServerHosts::searchEngineHost() + "/service/detailinfo/json?id=" + id.value_or("") +
           "&cb=_";
}

void PoiDetailQuery::engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                                     const std::optional<Json::Value>& json) {
    if (auto d = detailQueryDelegate.lock(); d && d->answersDetail())
        d->poiDetailQuery(*this, json, feature);
}

void PoiDetailQuery::engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error&) {
    if (auto d = detailQueryDelegate.lock(); d && d->answersDetail())
        d->poiDetailQuery(*this, std::nullopt, feature);
}
