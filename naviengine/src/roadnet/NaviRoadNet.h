#pragma once

// The guidance engine's local cache of road links around the route and the vehicle: a directed
// road graph (link table, node table with successors) and a spatial index of the links' boxes
// in the R*-tree file index. No lock of its own: callers hold NaviControl_t::dataMutex.

#include <map>
#include <string>
#include <vector>

#include "naviengine/src/guidance/NaviTypes.h"
#include "naviengine/src/roadnet/RSTree.h"

namespace norvi::map::naviengine {

class Model;
struct TopoNode;

// One road link. pPoints is owned by whoever holds the link: the road network once AddLink
// accepted it, the caller otherwise.
struct NaviLink {
    int iDir = 0;  // 0 along the points, 1 against, 2 both ways
    unsigned char cAttr = 0;
    bool bTopo = false;
    int iPntNum = 0;
    double dLength = 0;
    _Point_t* pPoints = nullptr;
};

struct NaviNode {
    int iNodeId = 0;
    int iSuccNum = 0;
    std::vector<PointKey> pSucc;
};

class NaviRoadNet {
  public:
    // Result codes of AddLink besides the index's inserted flag.
    static constexpr int kDuplicateLink = -1;
    static constexpr int kIndexRefused = -2;
    static constexpr int kNotALink = -3;  // fewer than two points

    explicit NaviRoadNet(const std::string& dataFolder);
    ~NaviRoadNet();
    NaviRoadNet(const NaviRoadNet&) = delete;
    NaviRoadNet& operator=(const NaviRoadNet&) = delete;

    int Alloc();
    void Release();
    static LineKey GetKey(const NaviLink& link);
    // Ownership of link.pPoints passes to the network unless the result is -1 (duplicate, the
    // caller's points are left untouched) or kNotALink.
    int AddLink(NaviLink link, int firstNodeId, int lastNodeId);
    int AddRoute(Model* model, bool reset);
    int QueryLinks(std::vector<LineKey>& out, _Bound_t box);

    std::string m_path;
    std::map<PointKey, NaviNode> m_nodes;
    std::map<LineKey, NaviLink> m_links;
    rstree m_index = nullptr;
    TopoNode* m_topoRoot = nullptr;
    TopoNode* m_topoAnchor = nullptr;
    TopoNode* m_topoCur = nullptr;
    int m_topoMiss = 0;
    int m_topoCount = 0;
    int m_deviceModel = 0;
    int m_lastBearing = 0;
    int m_lastLinkAz = 0;
    double m_turnAccum = 0;
    int m_deviation = 0;
    float m_radiusFactor = 1.5f;
    float m_accRadius = 100.0f;
    LineKey m_curRouteLink;
    LineKey m_nextRouteLink;

  private:
    int indexLink(const LineKey& key, const NaviLink& link);
    void addSuccessor(const PointKey& node, int nodeId, const PointKey* succ);
};

}  // namespace norvi::map::naviengine
