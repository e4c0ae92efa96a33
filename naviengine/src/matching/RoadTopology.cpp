#include "naviengine/src/matching/RoadTopology.h"

#include <deque>
#include <set>

namespace norvi::map::naviengine {
namespace {

struct SearchLink {
    LineKey key;
    double dist = 0;
};

void setLinkTopo(NaviRoadNet& net, const LineKey& key, bool on) {
    auto it = net.m_links.find(key);
    if (it != net.m_links.end()) it->second.bTopo = on;
}

bool isAncestor(const TopoNode* maybe, const TopoNode* node) {
    for (const TopoNode* p = node; p != nullptr; p = p->pParent) {
        if (p == maybe) return true;
    }
    return false;
}

void clearTree(NaviRoadNet& net) {
    net.m_topoRoot = net.m_topoAnchor = net.m_topoCur = nullptr;
    net.m_topoMiss = 0;
    net.m_topoCount = 0;
}

}  // namespace

TopoNode::~TopoNode() {
    for (int i = 0; i < iChildNum; ++i) delete pChild[i];
}

bool TopoNode::addChild(TopoNode* child) {
    if (iChildNum >= kMaxChildren) return false;
    pChild[iChildNum++] = child;
    child->pParent = this;
    return true;
}

bool TopoNode::removeChild(TopoNode* child) {
    for (int i = 0; i < iChildNum; ++i) {
        if (pChild[i] != child) continue;
        for (int k = i; k + 1 < iChildNum; ++k) pChild[k] = pChild[k + 1];
        pChild[--iChildNum] = nullptr;
        child->pParent = nullptr;
        return true;
    }
    return false;
}

void setTopoRoot(NaviRoadNet& net, const LineKey& key) {
    if (net.m_links.count(key) == 0) return;
    auto* root = new TopoNode(key);
    setLinkTopo(net, key, true);
    net.m_topoRoot = root;
    net.m_topoCur = root;
}

TopoNode* findTopoNode(const LineKey& key, TopoNode* start) {
    if (start == nullptr) return nullptr;
    if (start->key == key) return start;
    for (int i = 0; i < start->iChildNum; ++i) {
        if (TopoNode* n = findTopoNode(key, start->pChild[i])) return n;
    }
    return nullptr;
}

int topoAddNode(NaviRoadNet& net, const LineKey& key, TopoNode* start) {
    if (start == nullptr) return 0;
    if (start->key.to == key.from) {
        if (start->iChildNum >= TopoNode::kMaxChildren) return 0;
        auto* node = new TopoNode(key);
        start->addChild(node);
        ++net.m_topoCount;
        auto it = net.m_links.find(key);
        if (it != net.m_links.end()) {
            it->second.bTopo = true;
            node->dLength = it->second.dLength;
        }
        return 1;
    }
    for (int i = 0; i < start->iChildNum; ++i) {
        if (topoAddNode(net, key, start->pChild[i]) == 1) return 1;
    }
    return 0;
}

void shrinkTopo(NaviRoadNet& net, TopoNode* node) {
    if (node == nullptr) return;
    while (node->iChildNum > 0) {
        TopoNode* child = node->pChild[node->iChildNum - 1];
        node->removeChild(child);
        shrinkTopo(net, child);
    }
    setLinkTopo(net, node->key, false);
    if (net.m_topoCur == node) net.m_topoCur = nullptr;
    if (net.m_topoAnchor == node) net.m_topoAnchor = nullptr;
    if (node->pParent != nullptr) node->pParent->removeChild(node);
    delete node;
}

int countTopoNode(const TopoNode* node) {
    if (node == nullptr) return 0;
    int n = 1;
    for (int i = 0; i < node->iChildNum; ++i) n += countTopoNode(node->pChild[i]);
    return n;
}

void dropTopo(NaviRoadNet& net) {
    shrinkTopo(net, net.m_topoRoot);
    clearTree(net);
}

int addRouteToNet(NaviRoadNet& net, Model* model, bool reset) {
    dropTopo(net);
    return net.AddRoute(model, reset);
}

int resetTopoRoot(NaviRoadNet& net) {
    TopoNode* root = net.m_topoRoot;
    if (root == nullptr) return 0;
    TopoNode* r = nullptr;
    if (net.m_topoAnchor != nullptr && net.m_topoAnchor != root) {
        r = net.m_topoAnchor;
    } else {
        TopoNode* cur = net.m_topoCur;
        if (cur == nullptr || cur == root) {
            r = root;
        } else {
            for (TopoNode* p = cur; p != nullptr && p != root; p = p->pParent) {
                if (r == nullptr || p->iHits > r->iHits) r = p;
            }
        }
        net.m_topoAnchor = r;
    }
    net.m_topoRoot = r;
    if (r->pParent != nullptr) {
        r->pParent->removeChild(r);
        shrinkTopo(net, root);
        net.m_topoCount = countTopoNode(r);
    }
    return 0;
}

int updateTopo(NaviRoadNet& net) {
    if (++net.m_topoMiss >= kTopoMaxMisses) dropTopo(net);
    return 0;
}

int updateTopo(NaviRoadNet& net, const LineKey& key, double weight) {
    if (net.m_topoRoot == nullptr) {
        auto it = net.m_links.find(key);
        if (it == net.m_links.end()) return 0;
        auto* root = new TopoNode(key);
        root->iHits = 1;
        root->dWeight = weight;
        it->second.bTopo = true;
        net.m_topoRoot = net.m_topoAnchor = net.m_topoCur = root;
        return 0;
    }
    TopoNode* n = findTopoNode(key, net.m_topoRoot);
    auto rebuildOnMiss = [&]() {
        if (++net.m_topoMiss < kTopoMaxMisses) return false;
        dropTopo(net);
        setTopoRoot(net, key);
        return true;
    };
    if (n == nullptr) {
        rebuildOnMiss();
        return -1;
    }
    if (weight <= 0.2 && rebuildOnMiss()) return -1;
    net.m_topoMiss = 0;
    ++n->iHits;
    if (n == net.m_topoCur) {
        if (n->iHits >= kTopoAnchorHits) net.m_topoAnchor = n;
        return 0;
    }
    net.m_topoCur = n;
    if (net.m_topoCount >= kTopoMaxNodes) resetTopoRoot(net);
    return 0;
}

int topoRelationship(const NaviRoadNet& net, const LineKey& key) {
    const TopoNode* c = net.m_topoCur;
    if (c == nullptr) return 0;
    if (c->key == key) return 10;
    for (int i = 0; i < c->iChildNum; ++i) {
        const TopoNode* h = c->pChild[i];
        if (h->key == key) return 10;
        for (int j = 0; j < h->iChildNum; ++j) {
            if (h->pChild[j]->key != key) continue;
            if (h->dLength < 5) return 10;
            if (h->dLength < 20) return 8;
            if (h->dLength < 50) return 5;
            if (h->dLength < 70) return 3;
            return 0;
        }
    }
    if (const TopoNode* parent = c->pParent) {
        for (int i = 0; i < parent->iChildNum; ++i) {
            if (parent->pChild[i] != c && parent->pChild[i]->key == key) return 8;
        }
    }
    return 0;
}

int queryLinksTopo(NaviRoadNet& net, std::vector<NaviLink>& out, const _Bound_t& box) {
    std::vector<LineKey> keys;
    net.QueryLinks(keys, box);
    out.clear();
    for (const LineKey& key : keys) {
        auto it = net.m_links.find(key);
        if (it == net.m_links.end()) continue;
        out.push_back(it->second);
        if (!it->second.bTopo) topoAddNode(net, key, net.m_topoRoot);
    }
    return static_cast<int>(out.size());
}

int searchLinksTopo(NaviRoadNet& net, std::vector<NaviLink>& out, const LineKey& start,
                    double maxDist) {
    if (net.m_links.count(start) == 0) return 0;
    if (net.m_topoRoot == nullptr) setTopoRoot(net, start);
    std::deque<SearchLink> queue;
    std::set<LineKey> visited;
    if (auto from = net.m_nodes.find(start.from); from != net.m_nodes.end()) {
        for (const PointKey& t : from->second.pSucc) queue.push_back({{start.from, t}, 0});
    }
    while (!queue.empty()) {
        const SearchLink item = queue.front();
        queue.pop_front();
        visited.insert(item.key);
        if (item.dist > maxDist) continue;
        auto lit = net.m_links.find(item.key);
        if (lit == net.m_links.end()) continue;
        out.push_back(lit->second);
        TopoNode* p = lit->second.bTopo ? findTopoNode(item.key, net.m_topoRoot) : nullptr;
        const double d2 = item.dist + lit->second.dLength;
        auto node = net.m_nodes.find(item.key.to);
        if (node == net.m_nodes.end()) continue;
        for (const PointKey& t : node->second.pSucc) {
            const LineKey next{item.key.to, t};
            if (visited.count(next) != 0) continue;
            auto nit = net.m_links.find(next);
            if (nit != net.m_links.end() && p != nullptr) {
                if (!nit->second.bTopo) {
                    if (p->iChildNum < TopoNode::kMaxChildren) {
                        auto* child = new TopoNode(next);
                        child->dLength = nit->second.dLength;
                        p->addChild(child);
                        nit->second.bTopo = true;
                        ++net.m_topoCount;
                    }
                } else if (p == net.m_topoCur && p->iChildNum < TopoNode::kMaxChildren) {
                    TopoNode* q = findTopoNode(next, net.m_topoRoot);
                    // Never move a node below its own descendant: after a U-turn the reverse
                    // link is an ancestor of the current one and must stay where it is.
                    if (q != nullptr && q->pParent != nullptr && q->pParent != p &&
                        !isAncestor(q, p)) {
                        q->pParent->removeChild(q);
                        p->addChild(q);
                    }
                }
            }
            queue.push_back({next, item.key == start ? 0.0 : d2});
        }
    }
    return static_cast<int>(out.size());
}

}  // namespace norvi::map::naviengine
