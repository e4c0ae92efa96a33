#include "naviengine/src/roadnet/NaviRoadNet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "naviengine/src/NaviLogHook.h"
#include "naviengine/src/guidance/NaviControl.h"
#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/model/Model.h"

namespace norvi::map::naviengine {
namespace {

constexpr int kPageLength = 512;
constexpr int kNaviLogText = 3;

PointKey floorKey(const _Point_t& p) {
    return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))};
}

void keyToInfo(const LineKey& key, unsigned char* info) {
    const int32_t v[4] = {key.from.x, key.from.y, key.to.x, key.to.y};
    std::memcpy(info, v, sizeof v);
}

LineKey infoToKey(const unsigned char* info) {
    int32_t v[4];
    std::memcpy(v, info, sizeof v);
    return {{v[0], v[1]}, {v[2], v[3]}};
}

void ManageQuery(rstree, const typinterval*, unsigned char* info, void* user, bool*, bool*) {
    static_cast<std::vector<LineKey>*>(user)->push_back(infoToKey(info));
}

void reportError(const char* message, int code, int line) {
    NaviLogEntry(kNaviLogText, message);
    std::fprintf(stderr, "%s (code %d)at \"%s\":%d: %s\n", message, code, "NaviRoadNet", line,
                 std::strerror(code));
}

_Point_t* copyPoints(const _Point_t* pts, int n, bool reversed) {
    auto* out = new _Point_t[n];
    for (int i = 0; i < n; ++i) out[i] = pts[reversed ? n - 1 - i : i];
    return out;
}

}  // namespace

NaviRoadNet::NaviRoadNet(const std::string& dataFolder) : m_path(dataFolder + "RD") {
    Alloc();
}

NaviRoadNet::~NaviRoadNet() {
    Release();
}

int NaviRoadNet::Alloc() {
    // A road network is made at every reroute: an index that cannot be made (no room, no
    // descriptor left) is said once while it lasts, and again after one is made.
    static std::atomic<bool> failing{false};
    m_index = nullptr;
    RemoveRST(m_path);
    if (CreateRST(m_path, kPageLength, 0) && OpenRST(&m_index, m_path)) {
        failing = false;
        return 1;
    }
    m_index = nullptr;
    if (!failing.exchange(true)) reportError("Open RST error", kNaviTrackNotOpened, __LINE__);
    return 0;
}

void NaviRoadNet::Release() {
    if (m_index != nullptr) {
        CloseRST(&m_index);
        m_index = nullptr;
    }
    RemoveRST(m_path);
    for (auto& [key, link] : m_links) delete[] link.pPoints;
    m_links.clear();
    m_nodes.clear();
}

LineKey NaviRoadNet::GetKey(const NaviLink& link) {
    const _Point_t& first = link.pPoints[0];
    const _Point_t& last = link.pPoints[link.iPntNum - 1];
    if (link.iDir == 1 || link.iDir == 3) return {floorKey(last), floorKey(first)};
    return {floorKey(first), floorKey(last)};
}

int NaviRoadNet::indexLink(const LineKey& key, const NaviLink& link) {
    if (m_index == nullptr) return 0;
    const _Bound_t b = NaviUtil::Bounds(link.pPoints, link.iPntNum);
    const typinterval rect[2] = {{float(b.minX), float(b.maxX)}, {float(b.minY), float(b.maxY)}};
    unsigned char info[kRSTInfoSize];
    keyToInfo(key, info);
    bool inserted = false;
    if (!InsertRecord(m_index, rect, info, inserted)) return kIndexRefused;
    return inserted ? 1 : 0;
}

void NaviRoadNet::addSuccessor(const PointKey& node, int nodeId, const PointKey* succ) {
    auto [it, fresh] = m_nodes.try_emplace(node);
    if (fresh) it->second.iNodeId = nodeId;
    if (succ != nullptr) {
        it->second.pSucc.push_back(*succ);
        it->second.iSuccNum = static_cast<int>(it->second.pSucc.size());
    }
}

int NaviRoadNet::AddLink(NaviLink link, int firstNodeId, int lastNodeId) {
    if (link.pPoints == nullptr || link.iPntNum < 2) return kNotALink;
    const int dirIn = link.iDir;
    // The duplicate test comes before anything touches the caller's points: a refused link
    // goes back to its caller exactly as it came.
    link.iDir = dirIn == 1 ? 1 : 0;
    const LineKey key = GetKey(link);
    if (m_links.count(key) != 0) return kDuplicateLink;

    link.iDir = 0;
    if (dirIn == 1) {
        std::reverse(link.pPoints, link.pPoints + link.iPntNum);
        std::swap(firstNodeId, lastNodeId);
    }
    link.dLength = NaviUtil::Length(link.pPoints, link.iPntNum);
    link.bTopo = false;
    const PointKey a = key.from;
    const PointKey b = key.to;
    const bool twoWay = dirIn == 2;
    addSuccessor(a, firstNodeId, &b);
    addSuccessor(b, lastNodeId, twoWay ? &a : nullptr);

    m_links.emplace(key, link);
    int result = indexLink(key, link);
    if (result == kIndexRefused || !twoWay) return result;

    const LineKey back{b, a};
    if (m_links.count(back) != 0) return result;  // a loop whose ends share one node
    NaviLink opposite = link;
    opposite.pPoints = copyPoints(link.pPoints, link.iPntNum, true);
    m_links.emplace(back, opposite);
    return indexLink(back, opposite);
}

int NaviRoadNet::AddRoute(Model* model, bool reset) {
    if (model == nullptr) return 1;
    // The topology tree is rebuilt around the new route (its nodes are not owned here yet).
    m_topoRoot = m_topoAnchor = m_topoCur = nullptr;
    m_topoMiss = 0;
    m_topoCount = 0;
    if (reset) {
        Release();
        Alloc();
    }
    const auto& links = model->routeLinks;
    const auto& pts = model->routePoints;
    int taken = 0;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const RouteLink& rl = links[i];
        if (rl.lastPoint >= static_cast<int>(pts.size())) return taken;
        const int n = rl.lastPoint - rl.firstPoint + 1;
        if (rl.firstPoint < 0 || n < 2) {  // not a link: count it, add nothing
            ++taken;
            continue;
        }
        NaviLink link;
        link.pPoints = copyPoints(&pts[rl.firstPoint], n, false);
        link.iPntNum = n;
        if (i == 0) link.pPoints[0] = {double(model->startPoint.x), double(model->startPoint.y)};
        if (i + 1 == links.size()) {
            link.pPoints[n - 1] = {double(model->endPoint.x), double(model->endPoint.y)};
        }
        if (i == 0) m_curRouteLink = GetKey(link);
        if (i == 1) m_nextRouteLink = GetKey(link);
        const int added = AddLink(link, rl.startNodeId, rl.endNodeId);
        if (added == kDuplicateLink || added == kNotALink) delete[] link.pPoints;
        ++taken;
    }
    if (model->extraLink && model->extraNaviLink.pPoints != nullptr &&
        model->extraNaviLink.iPntNum >= 2) {
        NaviLink extra = model->extraNaviLink;
        extra.pPoints = copyPoints(extra.pPoints, extra.iPntNum, false);
        const int added = AddLink(extra, model->extraLinkFirstNodeId, model->extraLinkLastNodeId);
        if (added == kDuplicateLink || added == kNotALink) {
            delete[] extra.pPoints;  // refused: nobody else holds these points
        }
    }
    return taken;
}

int NaviRoadNet::QueryLinks(std::vector<LineKey>& out, _Bound_t box) {
    if (m_index == nullptr) return 0;
    const typinterval rect[2] = {{float(box.minX), float(box.maxX)},
                                 {float(box.minY), float(box.maxY)}};
    return RegionQuery(m_index, rect, nullptr, Intersects, Intersects, ManageQuery, &out);
}

}  // namespace norvi::map::naviengine
