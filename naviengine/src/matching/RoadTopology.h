#pragma once

// The topology tree of the local road network: which links the vehicle can have reached from
// the link it was last matched on, in the direction of travel. The root is a matched link; the
// children of a node are links leaving its `to` point. Local matching hangs candidates into it,
// grows it along continuation searches and scores candidates by their relation to the current
// node. The tree lives in the road network's m_topo* members; these functions are its only
// writers and run under NaviControl_t::dataMutex like the rest of the road network.

#include <vector>

#include "naviengine/src/guidance/NaviTypes.h"
#include "naviengine/src/roadnet/NaviRoadNet.h"

namespace norvi::map::naviengine {

struct TopoNode {
    static constexpr int kMaxChildren = 8;

    explicit TopoNode(const LineKey& k) : key(k) {}
    virtual ~TopoNode();
    TopoNode(const TopoNode&) = delete;
    TopoNode& operator=(const TopoNode&) = delete;

    // False when all eight slots are taken: a ninth child is refused, never written past them.
    bool addChild(TopoNode* child);
    // Takes `child` out of the slots (later children move down); false when it is not a child.
    bool removeChild(TopoNode* child);

    LineKey key;
    double dLength = 0;
    TopoNode* pParent = nullptr;
    TopoNode* pChild[kMaxChildren] = {};
    int iChildNum = 0;
    double dWeight = 0;
    unsigned int iHits = 0;
};

// Misses in a row after which the tree is dropped, hits after which the current node anchors it,
// and the node count from which a change of the current node cuts the tree down.
constexpr int kTopoMaxMisses = 6;
constexpr unsigned int kTopoAnchorHits = 20;
constexpr int kTopoMaxNodes = 61;

void setTopoRoot(NaviRoadNet& net, const LineKey& key);
TopoNode* findTopoNode(const LineKey& key, TopoNode* start);
int topoAddNode(NaviRoadNet& net, const LineKey& key, TopoNode* start);
void shrinkTopo(NaviRoadNet& net, TopoNode* node);
int countTopoNode(const TopoNode* node);
int resetTopoRoot(NaviRoadNet& net);
int updateTopo(NaviRoadNet& net);
int updateTopo(NaviRoadNet& net, const LineKey& key, double weight);
int topoRelationship(const NaviRoadNet& net, const LineKey& key);
int queryLinksTopo(NaviRoadNet& net, std::vector<NaviLink>& out, const _Bound_t& box);
int searchLinksTopo(NaviRoadNet& net, std::vector<NaviLink>& out, const LineKey& start,
                    double maxDist);

// Frees the whole tree and clears the five tree members. The road network drops its pointers
// without freeing when it takes a route, so the session calls this first.
void dropTopo(NaviRoadNet& net);
// AddRoute with the tree freed beforehand (the road network forgets it without freeing it).
int addRouteToNet(NaviRoadNet& net, Model* model, bool reset);

}  // namespace norvi::map::naviengine
